#include "app/MapDisplay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxZoom = 8.0; // screen pixels per map pixel

} // namespace

QImage MapDisplay::ToImage(const cv::Mat& map)
{
    if (map.empty())
        return QImage();
    cv::Mat rgb;
    if (map.channels() == 1)
        cv::cvtColor(map, rgb, cv::COLOR_GRAY2RGB);
    else if (map.channels() == 4)
        cv::cvtColor(map, rgb, cv::COLOR_BGRA2RGB);
    else
        cv::cvtColor(map, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), QImage::Format_RGB888).copy();
}

void MapDisplay::setMap(const cv::Mat& map)
{
    setImage(ToImage(map));
}

void MapDisplay::setImage(const QImage& rgb)
{
    const bool sameSize = !image_.isNull() && rgb.size() == image_.size();
    image_ = rgb;
    // A new map of the same size keeps the view: a modder comparing runs
    // stays where they were.
    if (image_.isNull() || (zoom_ > 0 && !sameSize))
        resetZoom();
    update();
}

double MapDisplay::fitScale() const
{
    if (image_.isNull())
        return 1.0;
    return std::min(width() / static_cast<double>(image_.width()), height() / static_cast<double>(image_.height()));
}

void MapDisplay::resetZoom()
{
    zoom_ = 0;
    dragging_ = false;
    unsetCursor();
    update();
}

void MapDisplay::clampCentre()
{
    const double halfW = width() / (2 * zoom_), halfH = height() / (2 * zoom_);
    const double w = image_.width(), h = image_.height();
    centre_.setX(halfW * 2 >= w ? w / 2 : std::clamp(centre_.x(), halfW, w - halfW));
    centre_.setY(halfH * 2 >= h ? h / 2 : std::clamp(centre_.y(), halfH, h - halfH));
}

void MapDisplay::zoomAt(QPointF at, double factor)
{
    if (image_.isNull())
        return;
    const double fit = fitScale();
    const double old = zoom_ > 0 ? zoom_ : fit;
    if (zoom_ <= 0)
        centre_ = QPointF(image_.width() / 2.0, image_.height() / 2.0);
    const double next = std::clamp(old * factor, fit, kMaxZoom);
    if (next <= fit * 1.0001) {
        resetZoom();
        return;
    }
    // Keep the map point under the cursor where it is.
    const QPointF offset(at.x() - width() / 2.0, at.y() - height() / 2.0);
    const QPointF under = centre_ + offset / old;
    zoom_ = next;
    centre_ = under - offset / zoom_;
    clampCentre();
    update();
}

void MapDisplay::paintEvent(QPaintEvent* event)
{
    if (zoom_ <= 0 || image_.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(211, 211, 211));
    const QRectF source(centre_.x() - width() / (2 * zoom_), centre_.y() - height() / (2 * zoom_), width() / zoom_,
                        height() / zoom_);
    const QRectF clipped = source.intersected(QRectF(0, 0, image_.width(), image_.height()));
    const QRectF target((clipped.left() - source.left()) * zoom_, (clipped.top() - source.top()) * zoom_,
                        clipped.width() * zoom_, clipped.height() * zoom_);
    // Nearest pixel: one-pixel provinces and rivers stay sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image_, clipped);
}

void MapDisplay::wheelEvent(QWheelEvent* event)
{
    if (image_.isNull()) {
        QLabel::wheelEvent(event);
        return;
    }
    const double steps = event->angleDelta().y() / 120.0;
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    const QPointF at = event->position();
#else
    const QPointF at = event->posF();
#endif
    zoomAt(at, std::pow(1.25, steps));
    emit viewChanged();
    event->accept();
}

void MapDisplay::mousePressEvent(QMouseEvent* event)
{
    if (zoom_ > 0 && event->button() == Qt::LeftButton) {
        dragging_ = true;
        last_ = event->pos();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void MapDisplay::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        const QPoint delta = event->pos() - last_;
        last_ = event->pos();
        centre_ -= QPointF(delta) / zoom_;
        clampCentre();
        update();
        emit viewChanged();
        event->accept();
        return;
    }
    QLabel::mouseMoveEvent(event);
}

void MapDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_) {
        dragging_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void MapDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    resetZoom();
    emit viewChanged();
    event->accept();
}

void MapDisplay::setView(double zoom, QPointF centre)
{
    if (image_.isNull())
        return;
    if (zoom <= fitScale() * 1.0001) {
        if (zoom_ > 0)
            resetZoom();
        return;
    }
    zoom_ = std::min(zoom, kMaxZoom);
    centre_ = centre;
    clampCentre();
    update();
}
