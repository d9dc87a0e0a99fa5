/*
 * Picks random province colours by rejection: triples are drawn until one fits the brightness band
 * and is free. Because that loop has no end once the band is full, both GenValidColour overloads
 * compare the number of taken colours with ColourBandSize first and throw instead. One overload
 * searches the list for each candidate, the other asks TakenColours, whose bit set and in-band
 * count must change together.
 */
#include "provinces/GenValidColour.h"

#include <unordered_set>

namespace vm {

namespace {
int key(const cv::Vec3b& c)
{
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

// Draws red, green, blue (each one draw mod 255) until the colour's brightness
// lies strictly inside the band and isTaken says it is free.
template <typename IsTaken>
cv::Vec3b drawColour(int minB, int maxB, RandomSource& random, IsTaken isTaken)
{
    for (;;) {
        const int red = random.next() % 255;
        const int green = random.next() % 255;
        const int blue = random.next() % 255;
        const int brightness = red + green + blue;
        // Both bounds are exclusive, so with minB at 0 or above black is never drawn; the
        // generator relies on black meaning unpainted.
        if (brightness <= minB || brightness >= maxB)
            continue;
        const cv::Vec3b c(static_cast<uchar>(blue), static_cast<uchar>(green), static_cast<uchar>(red));
        if (!isTaken(c))
            return c;
    }
}
} // namespace

long long ColourBandSize(int minB, int maxB)
{
    // Count pairs (r, g) by their sum, then add the blues that fit.
    long long count = 0;
    for (int s = 0; s <= 508; ++s) {
        // Number of (r, g) pairs summing to s. For minB 0 and maxB 2, s = 0 gives 1 pair with blue
        // 1 and s = 1 gives 2 pairs with blue 0: 3 colours.
        const long long pairs = s <= 254 ? s + 1 : 509 - s;
        const int lowB = std::max(0, minB + 1 - s);
        const int highB = std::min(254, maxB - 1 - s);
        if (highB >= lowB)
            count += pairs * (highB - lowB + 1);
    }
    return count;
}

cv::Vec3b GenValidColour(const ProvList& Province, int minB, int maxB, RandomSource& random)
{
    const long long bandSize = ColourBandSize(minB, maxB);
    // A list shorter than the band cannot fill it, so the set is built only for long lists.
    if (static_cast<long long>(Province.size()) >= bandSize) {
        std::unordered_set<int> taken;
        for (const Prov& p : Province) {
            const int b = p.Colour[0] + p.Colour[1] + p.Colour[2];
            if (b > minB && b < maxB && p.Colour[0] < 255 && p.Colour[1] < 255 && p.Colour[2] < 255)
                taken.insert(key(p.Colour));
        }
        if (static_cast<long long>(taken.size()) >= bandSize)
            throw ColourBandExhausted();
    }
    return drawColour(minB, maxB, random, [&](const cv::Vec3b& c) {
        for (const Prov& p : Province)
            if (p.Colour == c)
                return true;
        return false;
    });
}

} // namespace vm

namespace vm {

TakenColours::TakenColours(const ProvList& list, int minB, int maxB)
    : bits_((1u << 24) / 64, 0), minB_(minB), maxB_(maxB), bandSize_(ColourBandSize(minB, maxB))
{
    // A repeated colour must be added once, or inBand_ would count it twice.
    for (const Prov& p : list)
        if (!has(p.Colour))
            add(p.Colour);
}

bool TakenColours::inBand(const cv::Vec3b& c) const
{
    const int b = c[0] + c[1] + c[2];
    // A component of 255 is never drawn nor counted in bandSize_, so it must not count here.
    return b > minB_ && b < maxB_ && c[0] < 255 && c[1] < 255 && c[2] < 255;
}

// The colour must not be present yet, since the count rises regardless. Key 258 sets bit 2 of word
// 4.
void TakenColours::add(const cv::Vec3b& c)
{
    const std::uint32_t k = key(c);
    bits_[k >> 6] |= std::uint64_t(1) << (k & 63);
    if (inBand(c))
        ++inBand_;
}

// The colour must be present, since the count falls regardless; afterwards it can be drawn again.
void TakenColours::remove(const cv::Vec3b& c)
{
    const std::uint32_t k = key(c);
    bits_[k >> 6] &= ~(std::uint64_t(1) << (k & 63));
    if (inBand(c))
        --inBand_;
}

cv::Vec3b GenValidColour(TakenColours& taken, RandomSource& random)
{
    if (taken.exhausted())
        throw ColourBandExhausted();
    const cv::Vec3b c = drawColour(taken.minB(), taken.maxB(), random,
                                   [&](const cv::Vec3b& colour) { return taken.has(colour); });
    taken.add(c);
    return c;
}

} // namespace vm
