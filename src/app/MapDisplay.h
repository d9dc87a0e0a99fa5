#pragma once
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPointF>

#include <vector>

#include <opencv2/core.hpp>

// A map display: shows the map fitted in the displays' frame, and lets the
// modder zoom with the wheel (down to one screen pixel per map pixel and
// beyond) and pan by dragging. A double click goes back to the whole map.
// It tells which map pixel the cursor is over and which one a click (a press
// and release without dragging) picked.
class QPainter;

class MapDisplay : public QLabel {
    Q_OBJECT

public:
    explicit MapDisplay(QWidget* parent = nullptr);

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

    // The map pixel under a point of the label, in the fitted picture (not
    // on its bars) or the zoomed view; false where no map pixel is.
    bool mapPixelAt(QPointF at, QPoint& pixel) const;
    // The map point under a point of the label, outside the map too
    // (fractional map pixels).
    QPointF mapPointAt(QPointF at) const;

    // What a drag with the left button does besides panning a zoomed map: a
    // rectangle of map pixels (rectangleChosen), with Ctrl held or always.
    enum class RectangleDrag { Off, WithCtrl, Always };
    void setRectangleDrag(RectangleDrag mode) { rectangleDrag_ = mode; }
    // Pictures laid over parts of the map (a selection), each at its place in
    // map pixels; painted with the map, so the map itself is not copied.
    struct OverlayPiece {
        QRect place;
        QImage image; // ARGB: transparent where the map shows through
    };
    void setOverlay(std::vector<OverlayPiece> pieces);
    const std::vector<OverlayPiece>& overlay() const { return overlay_; }

    // The map's size and a pixel's colour as shown (a null size: no map).
    QSize mapSize() const { return image_.size(); }
    QRgb mapColour(QPoint pixel) const { return image_.pixel(pixel); }

signals:
    // The cursor is over this map pixel.
    void hovered(QPoint pixel);
    // The cursor has left the map (a bar, outside the label, no map).
    void leftMap();
    // A click picked this map pixel.
    void clicked(QPoint pixel);
    // The same click with the keys held (Shift adds to a selection).
    void picked(QPoint pixel, Qt::KeyboardModifiers modifiers);
    // A rectangle dragged over the map: the map pixels it covers, inside the map.
    void rectangleChosen(QRect pixels);
    // The user zoomed, panned or went back to the whole map.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double fitScale() const;
    void clampCentre();
    // Tells the pixel now under the last cursor position (the view or the
    // map changed under a still cursor).
    void hoverAt(QPointF at);

    QImage image_;      // the map at full size
    double zoom_ = 0;   // screen pixels per map pixel; 0: the fitted picture
    QPointF centre_;    // map point at the label's centre
    bool dragging_ = false;
    QPoint last_;
    bool pressed_ = false;   // the left button is down since a press here
    bool moved_ = false;     // and it has moved too far for a click
    QPoint pressAt_;
    bool hovering_ = false;  // the cursor is over the label at hover_
    QPoint hover_;
    RectangleDrag rectangleDrag_ = RectangleDrag::Off;
    std::vector<OverlayPiece> overlay_;
    void paintOverlay(QPainter& painter);
    bool banding_ = false;   // a rectangle is being dragged from pressAt_ to bandTo_
    QPoint bandTo_;
};
