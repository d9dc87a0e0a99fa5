#pragma once
// Colours the window shows in place of the game's own where the game's two are
// too alike to tell apart. The maps and files keep the game's colours.
#include "imaging/Palettes.h"

#include <opencv2/core.hpp>

namespace app {

// Urban on the terrain map: the game's urban and desert speckle yellows differ
// by a few steps of red.
inline const cv::Vec3b kUrbanShown{255, 230, 0}; // blue, green, red: cyan

// The terrain map as the display shows it: a copy with urban in kUrbanShown.
inline cv::Mat TerrainMapAsShown(const cv::Mat& map)
{
    if (map.empty() || map.type() != CV_8UC3)
        return map;
    cv::Mat shown = map.clone();
    shown.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) {
        if (p == vm::terrain::T13)
            p = kUrbanShown;
    });
    return shown;
}

} // namespace app
