#pragma once
#include "core/UserInterface.h"

#include <opencv2/core.hpp>
#include <string>

namespace vm {

struct DisplayInfo {
    const char* label;  // object name of the display label
    int number;         // the display's number, counted as the tabs are
    int background;     // blank picture Reference/BG<background>.png
};

DisplayInfo DisplayInfoOf(Display display);

// Fits src into the displays' 2.75 : 1 frame with light-grey bars (grey and
// 4-channel maps shown as 3-channel colour) and scales it to width x height
// with area interpolation. Empty when src is empty.
cv::Mat ComposeDisplayFrame(cv::Mat src, int width, int height);

} // namespace vm
