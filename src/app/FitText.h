#pragma once
// The forms' geometry suits a small dialog font. Where the platform's font is
// larger, a form takes the largest size at which its texts fit their room,
// instead of cutting them off.
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace app {

struct FittedText {
    QString text;
    int room; // pixels
};

bool TextsFit(const QFontMetrics& metrics, const std::vector<FittedText>& texts);

// The largest point size, from base's down to minimum in half points, at
// which fits() holds (minimum when none does). base's own size when it has
// no point size.
qreal FittingPointSize(const QFont& base, qreal minimum, const std::function<bool(const QFontMetrics&)>& fits);

// Sets widget's font to size when that is smaller than its current one.
void ShrinkFont(QWidget* widget, qreal size);

} // namespace app
