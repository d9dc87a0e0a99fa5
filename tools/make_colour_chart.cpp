// Draws Reference/ColourChart.bmp, the colour map generator's lookup table:
// 256 x 256, the row is the height (row 255 the lowest land, row 6 the
// highest, rows 0..5 never used), the column the moisture (0 dry to 255 wet).
// Dry lowlands are tan and ochre, wet lowlands green, the wettest darker
// forest green; higher up the colours turn to bare rock grey and finally to
// snow. Deterministic, so the file can be made again byte for byte.
//
//   make_colour_chart OUTFILE
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smooth step between edges, for soft bands.
double smooth(double e0, double e1, double v)
{
    const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Colour across moisture at a height band, through control points at
// moistures 0, 0.2, 0.45, 0.7 and 1.
Rgb across(const Rgb (&points)[5], double m)
{
    static const double at[5] = {0.0, 0.2, 0.45, 0.7, 1.0};
    for (int i = 0; i < 4; ++i)
        if (m <= at[i + 1])
            return mix(points[i], points[i + 1], smooth(at[i], at[i + 1], m) * 0.5 + (m - at[i]) / (at[i + 1] - at[i]) * 0.5);
    return points[4];
}

// Height bands (0 = lowest land, 1 = highest), each a row of colours from dry
// to wet.
const Rgb Lowland[5] = {{214, 190, 140}, {196, 164, 100}, {150, 156, 86}, {92, 132, 64}, {52, 94, 46}};
const Rgb Upland[5] = {{186, 160, 118}, {168, 140, 92}, {128, 134, 80}, {78, 112, 58}, {44, 80, 42}};
const Rgb Highland[5] = {{150, 132, 108}, {138, 122, 98}, {112, 114, 90}, {84, 98, 74}, {66, 84, 62}};
const Rgb Rock[5] = {{132, 126, 120}, {126, 122, 118}, {118, 118, 114}, {110, 114, 108}, {104, 110, 104}};
const Rgb Snow{238, 240, 246};

Rgb chartColour(double h, double m)
{
    const Rgb low = across(Lowland, m);
    const Rgb up = across(Upland, m);
    const Rgb high = across(Highland, m);
    const Rgb rock = across(Rock, m);
    Rgb c = mix(low, up, smooth(0.15, 0.45, h));
    c = mix(c, high, smooth(0.40, 0.62, h));
    c = mix(c, rock, smooth(0.58, 0.78, h));
    // Wetter mountains hold snow a little lower.
    const double snowLine = 0.90 - 0.05 * m;
    return mix(c, Snow, smooth(snowLine - 0.04, snowLine + 0.03, h));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_colour_chart OUTFILE\n");
        return 1;
    }
    cv::Mat chart(256, 256, CV_8UC3);
    for (int row = 0; row < 256; ++row) {
        // Row 255 is height 0, row 6 height 1; rows above 6 stay snow.
        const double h = std::clamp((255 - row) / 249.0, 0.0, 1.0);
        for (int col = 0; col < 256; ++col) {
            const Rgb c = chartColour(h, col / 255.0);
            chart.at<cv::Vec3b>(row, col) = cv::Vec3b(cv::saturate_cast<uchar>(c.b), cv::saturate_cast<uchar>(c.g),
                                                      cv::saturate_cast<uchar>(c.r));
        }
    }
    if (!cv::imwrite(argv[1], chart)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
