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

// Where a map of cols x rows sits in the displays' 2.75 : 1 frame: the
// frame's size and the map's top-left corner in it.
struct FramePlacement {
    int frameCols, frameRows;
    int x, y;
};
FramePlacement PlaceInFrame(int cols, int rows);

// The map pixel under the point (px, py) of a cols x rows map's frame shown
// at width x height (the label's own coordinates, pixel centres at + 0.5).
// False over a bar or outside the frame.
bool FramePointToMap(int cols, int rows, int width, int height, double px, double py, cv::Point& pixel);

// Fits src into the displays' 2.75 : 1 frame with light-grey bars (grey and
// 4-channel maps shown as 3-channel colour) and scales it to width x height
// with area interpolation. Empty when src is empty.
cv::Mat ComposeDisplayFrame(cv::Mat src, int width, int height);

} // namespace vm
