#pragma once
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPointF>

#include <opencv2/core.hpp>

// A map display: shows the map fitted in the displays' frame, and lets the
// modder zoom with the wheel (down to one screen pixel per map pixel and
// beyond) and pan by dragging. A double click goes back to the whole map.
class MapDisplay : public QLabel {
    Q_OBJECT

public:
    explicit MapDisplay(QWidget* parent = nullptr) : QLabel(parent) {}

    // The full map behind the fitted picture (a copy; empty: nothing to zoom).
    void setMap(const cv::Mat& map);
    void setImage(const QImage& rgb);
    // The map as an RGB image, for setImage.
    static QImage ToImage(const cv::Mat& map);
    // Screen pixels per map pixel: 0 when showing the fitted picture.
    double zoom() const { return zoom_; }
    // Zooms by factor around a point of the label (wheel steps call it).
    void zoomAt(QPointF at, double factor);
    void resetZoom();
    // The part of the map shown, to keep other displays in step.
    QPointF centre() const { return centre_; }
    // Shows the same part of the map as another display (no viewChanged).
    void setView(double zoom, QPointF centre);

signals:
    // The user zoomed, panned or went back to the whole map.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double fitScale() const;
    void clampCentre();

    QImage image_;      // the map at full size
    double zoom_ = 0;   // screen pixels per map pixel; 0: the fitted picture
    QPointF centre_;    // map point at the label's centre
    bool dragging_ = false;
    QPoint last_;
};
