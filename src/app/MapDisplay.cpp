/*
 * Keeps one full-size map image and shows it either fitted, where QLabel paints its own picture,
 * or zoomed, where paintEvent draws the visible part around centre_. zoom_ decides between the
 * two: 0 is fitted, and a positive value is screen pixels per map pixel, so code that divides by
 * it must first know it is positive. Mouse events become a zoom, pan, click or rectangle, with
 * mapPixelAt and mapPointAt turning label points into map points. The mouse handlers emit
 * viewChanged; zoomAt, resetZoom and setView leave that to the caller, so displays can follow one
 * another without a loop.
 */
#include "app/MapDisplay.h"

#include "core/DisplayFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxZoom = 8.0; // screen pixels per map pixel

// A label pixel stands for the map point under its middle.
QPointF centreOf(QPoint p)
{
    return QPointF(p.x() + 0.5, p.y() + 0.5);
}

} // namespace

MapDisplay::MapDisplay(QWidget* parent) : QLabel(parent)
{
    setMouseTracking(true);
}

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
    // The QImage only borrows the pixels of rgb, which is freed on return; copy() gives it its
    // own. The step is passed because OpenCV's row length need not match the padding QImage would
    // assume.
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
    overlay_.clear(); // it belonged to the map before
    // A new map of the same size keeps the view: a modder comparing runs
    // stays where they were.
    if (image_.isNull() || (zoom_ > 0 && !sameSize))
        resetZoom();
    update();
    if (hovering_)
        hoverAt(centreOf(hover_));
}

bool MapDisplay::mapPixelAt(QPointF at, QPoint& pixel) const
{
    if (image_.isNull())
        return false;
    if (zoom_ <= 0) {
        cv::Point p;
        if (!vm::FramePointToMap(image_.width(), image_.height(), width(), height(), at.x(), at.y(), p))
            return false;
        pixel = QPoint(p.x, p.y);
        return true;
    }
    // For a label 800 wide at zoom 2 with centre x 100, label x 500.5 gives 100 + 100.5 / 2 =
    // 150.25, so pixel 150. floor matters left of the map: a cast would turn -0.3 into 0 and count
    // it as inside.
    const double x = std::floor(centre_.x() + (at.x() - width() / 2.0) / zoom_);
    const double y = std::floor(centre_.y() + (at.y() - height() / 2.0) / zoom_);
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return false;
    pixel = QPoint(static_cast<int>(x), static_cast<int>(y));
    return true;
}

QPointF MapDisplay::mapPointAt(QPointF at) const
{
    if (image_.isNull())
        return QPointF();
    if (zoom_ <= 0) {
        const vm::FramePlacement place = vm::PlaceInFrame(image_.width(), image_.height());
        return QPointF(at.x() * place.frameCols / std::max(1, width()) - place.x,
                       at.y() * place.frameRows / std::max(1, height()) - place.y);
    }
    return QPointF(centre_.x() + (at.x() - width() / 2.0) / zoom_, centre_.y() + (at.y() - height() / 2.0) / zoom_);
}

void MapDisplay::hoverAt(QPointF at)
{
    QPoint pixel;
    if (mapPixelAt(at, pixel))
        emit hovered(pixel);
    else
        emit leftMap();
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

// Keeps the view inside the map; needs zoom_ above 0. A label 800 wide at zoom 2 shows 400 map
// pixels, so on a map 1000 wide the centre stays within 200 to 800. A map narrower than the view
// is centred instead, which also keeps std::clamp's bounds in order.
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
    // The small tolerance absorbs rounding, so zooming out to the fit lands in the fitted picture
    // and not in a zoomed view that looks much the same.
    if (next <= fit * 1.0001) {
        resetZoom();
        return;
    }
    // Keep the map point under the cursor where it is.
    const QPointF offset(at.x() - width() / 2.0, at.y() - height() / 2.0);
    // Centre x 500, offset 100, zoom 1 to 2: the point under the cursor is 600, the new centre 600
    // - 50 = 550, and (600 - 550) * 2 = 100 again. Near an edge clampCentre may still shift it.
    const QPointF under = centre_ + offset / old;
    zoom_ = next;
    centre_ = under - offset / zoom_;
    clampCentre();
    update();
}

// Call it after setMap or setImage, as both drop the overlay.
void MapDisplay::setOverlay(std::vector<OverlayPiece> pieces)
{
    overlay_ = std::move(pieces);
    update();
}

void MapDisplay::paintOverlay(QPainter& painter)
{
    if (overlay_.empty() || image_.isNull())
        return;
    // Map pixels to the label: the fitted frame (with its bars) or the zoomed view.
    double scaleX, scaleY, offsetX, offsetY;
    if (zoom_ <= 0) {
        const vm::FramePlacement place = vm::PlaceInFrame(image_.width(), image_.height());
        scaleX = width() / static_cast<double>(place.frameCols);
        scaleY = height() / static_cast<double>(place.frameRows);
        offsetX = place.x * scaleX;
        offsetY = place.y * scaleY;
    } else {
        scaleX = scaleY = zoom_;
        offsetX = -(centre_.x() - width() / (2 * zoom_)) * zoom_;
        offsetY = -(centre_.y() - height() / (2 * zoom_)) * zoom_;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ <= 0);
    for (const OverlayPiece& piece : overlay_) {
        const QRectF target(offsetX + piece.place.x() * scaleX, offsetY + piece.place.y() * scaleY,
                            piece.place.width() * scaleX, piece.place.height() * scaleY);
        if (target.intersects(QRectF(rect())))
            painter.drawImage(target, piece.image);
    }
}

void MapDisplay::paintEvent(QPaintEvent* event)
{
    if (zoom_ <= 0 || image_.isNull()) {
        QLabel::paintEvent(event);
        if (!overlay_.empty() && !image_.isNull()) {
            QPainter painter(this);
            paintOverlay(painter);
        }
        if (banding_) {
            QPainter painter(this);
            painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
            painter.drawRect(QRect(pressAt_, bandTo_).normalized());
        }
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(211, 211, 211));
    const QRectF source(centre_.x() - width() / (2 * zoom_), centre_.y() - height() / (2 * zoom_), width() / zoom_,
                        height() / zoom_);
    // The view can reach past the map, so source and target are cut by the same amount and the
    // scale stays zoom_. A map 300 wide at zoom 2 in a label 800 wide gives source -50 to 350,
    // clipped 0 to 300, drawn from 100 with width 600.
    const QRectF clipped = source.intersected(QRectF(0, 0, image_.width(), image_.height()));
    const QRectF target((clipped.left() - source.left()) * zoom_, (clipped.top() - source.top()) * zoom_,
                        clipped.width() * zoom_, clipped.height() * zoom_);
    // Nearest pixel: one-pixel provinces and rivers stay sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image_, clipped);
    paintOverlay(painter);
    if (banding_) {
        painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
        painter.drawRect(QRect(pressAt_, bandTo_).normalized());
    }
}

void MapDisplay::wheelEvent(QWheelEvent* event)
{
    if (image_.isNull()) {
        QLabel::wheelEvent(event);
        return;
    }
    // A usual wheel notch is 120 units; finer devices send less and zoom by a matching fraction.
    // 240 units give 1.25 squared, 1.5625.
    const double steps = event->angleDelta().y() / 120.0;
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    const QPointF at = event->position();
#else
    const QPointF at = event->posF();
#endif
    zoomAt(at, std::pow(1.25, steps));
    emit viewChanged();
    hovering_ = true;
    hover_ = QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    hoverAt(centreOf(hover_));
    event->accept();
}

void MapDisplay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        moved_ = false;
        pressAt_ = event->pos();
        bandTo_ = pressAt_;
        // A rectangle goes before panning: with banding_ set the press returns early and does not
        // start a drag of the map.
        banding_ = !image_.isNull() && (rectangleDrag_ == RectangleDrag::Always ||
                                        (rectangleDrag_ == RectangleDrag::WithCtrl &&
                                         (event->modifiers() & Qt::ControlModifier)));
        if (banding_) {
            event->accept();
            return;
        }
    }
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
    hovering_ = true;
    hover_ = event->pos();
    // Stays set until the next press, so a drag that comes back to its start is no click.
    if (pressed_ && (event->pos() - pressAt_).manhattanLength() >= QApplication::startDragDistance())
        moved_ = true;
    if (banding_) {
        bandTo_ = event->pos();
        update();
        hoverAt(centreOf(event->pos()));
        event->accept();
        return;
    }
    if (dragging_) {
        const QPoint delta = event->pos() - last_;
        last_ = event->pos();
        // The map follows the hand, so the centre moves the other way: 10 label pixels right at
        // zoom 2 move it 5 map pixels left.
        centre_ -= QPointF(delta) / zoom_;
        clampCentre();
        update();
        emit viewChanged();
        hoverAt(centreOf(event->pos()));
        event->accept();
        return;
    }
    hoverAt(centreOf(event->pos()));
    QLabel::mouseMoveEvent(event);
}

void MapDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && !moved_ && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    // A press without a drag picks a pixel even while banding_ or dragging_ is set, so rectangle
    // mode and a zoomed map still take clicks.
    if (click) {
        QPoint pixel;
        if (mapPixelAt(centreOf(event->pos()), pixel)) {
            emit clicked(pixel);
            emit picked(pixel, event->modifiers());
        }
    }
    if (banding_ && event->button() == Qt::LeftButton) {
        banding_ = false;
        update();
        if (!click) {
            const QPointF a = mapPointAt(pressAt_), b = mapPointAt(event->pos());
            const QRect all(QPoint(0, 0), image_.size());
            // Ordering the corners makes the drag direction irrelevant. QRect counts both corner
            // pixels, so 3 to 7 is 5 wide, and a drag wholly outside the map ends up empty and is
            // not reported.
            const QRect band = QRect(QPoint(static_cast<int>(std::floor(std::min(a.x(), b.x()))),
                                            static_cast<int>(std::floor(std::min(a.y(), b.y())))),
                                     QPoint(static_cast<int>(std::floor(std::max(a.x(), b.x()))),
                                            static_cast<int>(std::floor(std::max(a.y(), b.y())))))
                                   .intersected(all);
            if (!band.isEmpty())
                emit rectangleChosen(band);
        }
        event->accept();
        return;
    }
    if (dragging_) {
        dragging_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press. The base class is not called, so pressed_ stays
// false and the release that follows picks nothing; the first click has already done so.
void MapDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    resetZoom();
    emit viewChanged();
    hoverAt(centreOf(event->pos()));
    event->accept();
}

void MapDisplay::leaveEvent(QEvent* event)
{
    hovering_ = false;
    emit leftMap();
    QLabel::leaveEvent(event);
}

void MapDisplay::setView(double zoom, QPointF centre)
{
    if (image_.isNull())
        return;
    // The fit is this display's own, as its size or map may differ from the other's. A zoom of 0,
    // from a fitted display, ends up here too.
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
