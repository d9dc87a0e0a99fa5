/*
 * Checks the colour generator for provinces: colour bands are counted, then filled, with
 * brightness being the sum of the three channels and both limits left out. A RandomSource feeds
 * the generator, and the list it is given holds the colours already taken.
 */
#include "provinces/GenValidColour.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(ColourBand, SizesOfTheProvinceBands)
{
    EXPECT_EQ(ColourBandSize(500, 765), 3031612);
    // Sums 2 to 99 count: 171700 triples sum to at most 99, less the 4 with sum 0 or 1.
    EXPECT_EQ(ColourBandSize(1, 100), 171696);
    EXPECT_EQ(ColourBandSize(100, 150), 396949);
}

TEST(GenValidColour, StaysInsideTheBandAndAvoidsTakenColours)
{
    RandomSource random;
    ProvList list;
    for (int i = 0; i < 500; ++i) {
        const cv::Vec3b c = GenValidColour(list, 1, 100, random);
        const int b = c[0] + c[1] + c[2];
        ASSERT_GT(b, 1);
        ASSERT_LT(b, 100);
        for (const Prov& p : list)
            ASSERT_NE(p.Colour, c);
        Prov p;
        p.Colour = c;
        list.push_back(p);
    }
}

TEST(GenValidColour, AFullBandIsRefusedInsteadOfLoopingForEver)
{
    // Brightness strictly between 0 and 2: only the three colours of sum 1.
    ASSERT_EQ(ColourBandSize(0, 2), 3);
    RandomSource random;
    ProvList list;
    for (int i = 0; i < 3; ++i) {
        Prov p;
        p.Colour = GenValidColour(list, 0, 2, random);
        list.push_back(p);
    }
    EXPECT_THROW(GenValidColour(list, 0, 2, random), ColourBandExhausted);
}

} // namespace
} // namespace vm
