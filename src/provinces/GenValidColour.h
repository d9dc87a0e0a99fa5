#pragma once
#include "core/Random.h"
#include "provinces/Prov.h"

#include <opencv2/core.hpp>
#include <stdexcept>

namespace vm {

// Thrown by GenValidColour when every colour of the band is already taken,
// where drawing again would never end.
struct ColourBandExhausted : std::runtime_error {
    ColourBandExhausted() : std::runtime_error("every colour of the brightness band is taken") {}
};

// Number of colours (components 0..254) whose brightness r + g + b lies
// strictly between minB and maxB.
long long ColourBandSize(int minB, int maxB);

// A random colour, brightness strictly between minB and maxB, that no record
// of Province has. Draws red, green, blue (each rand() mod 255) until one fits.
cv::Vec3b GenValidColour(const ProvList& Province, int minB, int maxB, RandomSource& random);

} // namespace vm
