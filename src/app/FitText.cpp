/*
 * Measures texts against the pixel room they have, searches downwards for a point size that a
 * caller's test accepts, and applies such a size to a widget.
 */
#include "app/FitText.h"

#include <QWidget>

namespace app {

bool TextsFit(const QFontMetrics& metrics, const std::vector<FittedText>& texts)
{
    for (const FittedText& t : texts)
        if (metrics.horizontalAdvance(t.text) > t.room)
            return false;
    return true;
}

qreal FittingPointSize(const QFont& base, qreal minimum, const std::function<bool(const QFontMetrics&)>& fits)
{
    QFont font = base;
    qreal size = base.pointSizeF();
    // A font set in pixels reports -1 here, so there is nothing to step down from.
    if (size <= 0)
        return size;
    // From 9 with a minimum of 8, sizes 9 and 8.5 are tested; if both fail, 8 is returned
    // untested.
    while (size > minimum && !fits(QFontMetrics(font))) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    return size;
}

void ShrinkFont(QWidget* widget, qreal size)
{
    QFont font = widget->font();
    if (size <= 0 || font.pointSizeF() <= 0 || size >= font.pointSizeF())
        return;
    font.setPointSizeF(size);
    widget->setFont(font);
}

} // namespace app
