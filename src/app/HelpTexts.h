#pragma once
#include <QString>

namespace app {

// The rich text of help page 0 to 11, one page per main-window tab.
QString HelpPageHtml(int page);

} // namespace app
