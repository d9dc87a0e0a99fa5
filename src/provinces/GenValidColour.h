#pragma once
#include "core/Random.h"
#include "provinces/Prov.h"

#include <opencv2/core.hpp>
#include <cstdint>
#include <stdexcept>
#include <vector>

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
// of Province has. Draws red, green, blue (each one draw mod 255) until one fits.
cv::Vec3b GenValidColour(const ProvList& Province, int minB, int maxB, RandomSource& random);

} // namespace vm

namespace vm {

// The colours a province list holds, as a set kept in step with the list by
// its owner, for drawing colours without searching the list. The list's
// colours must be distinct (as GenValidColour keeps them).
class TakenColours {
public:
    TakenColours(const ProvList& list, int minB, int maxB);

    bool has(const cv::Vec3b& c) const { return (bits_[key(c) >> 6] >> (key(c) & 63)) & 1u; }
    void add(const cv::Vec3b& c);
    void remove(const cv::Vec3b& c);
    int minB() const { return minB_; }
    int maxB() const { return maxB_; }
    // True when every colour of the band is taken.
    bool exhausted() const { return inBand_ >= bandSize_; }

private:
    static std::uint32_t key(const cv::Vec3b& c)
    {
        return (static_cast<std::uint32_t>(c[0]) << 16) | (static_cast<std::uint32_t>(c[1]) << 8) | c[2];
    }
    bool inBand(const cv::Vec3b& c) const;

    std::vector<std::uint64_t> bits_;
    int minB_;
    int maxB_;
    long long bandSize_;
    long long inBand_ = 0;
};

// GenValidColour over a list whose colours are in taken: the same draws and
// the same colour, without the list search. Adds the colour to taken.
cv::Vec3b GenValidColour(TakenColours& taken, RandomSource& random);

} // namespace vm
