#pragma once
#include <opencv2/core.hpp>
#include <vector>

namespace vm {

class RandomSource;

// 1-channel mask of Src's size: 255 where Src's colour is in ColourList
// (0 there when Invert), 0 elsewhere (255 when Invert).
cv::Mat MaskFromColour(const cv::Mat& Src, const std::vector<cv::Vec3b>& ColourList, bool Invert = false);

// Distance of every inside (255) pixel from the mask's edge, 8-connected:
// edge pixels 1, capped at maxDist and at 255; 0 outside and for inside areas
// that touch no outside pixel. maxDist below 1 is refused with an empty result.
cv::Mat ContourFromMask(const cv::Mat& Mask, int maxDist = 65535);

// Recolours the 4-connected area of ColourOld around Start (inside Mask when
// Mask is not empty) to ColourNew; returns the number of pixels recoloured.
// Equal colours change nothing and give 0.
int FloodFill(cv::Mat& Src, cv::Point Start, cv::Vec3b ColourOld, cv::Vec3b ColourNew,
              const cv::Mat& Mask = cv::Mat());

// One pass over every 2 x 2 block: where no pixel shares its colour with an
// edge neighbour inside the block, one pixel takes a neighbour's colour,
// chosen by one draw. Returns the number of such crossings found.
int FixXCrossings(cv::Mat& Src, RandomSource& random);

// The same crossing across the left/right seam, where the game joins the
// map's last column to its first: for each 2 x 2 block of the last and the
// first column, a crossing gives the first-column pixel of the lower row the
// colour of the first-column pixel above it. One pass, no draw; returns the
// number of crossings found.
int FixSeamCrossings(cv::Mat& Src);

} // namespace vm
