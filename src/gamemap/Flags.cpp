// Flags: simple designs (bands, crosses, a canton) in the country's colour
// and two colours of a small set that stand apart from it, chosen by a hash
// of the country's number. Each size is drawn from the same design in
// integer arithmetic, so every platform writes the same bytes.
#include "gamemap/Internal.h"

namespace vm::gamemap {

namespace {

// The design on an 82 x 52 field; a pixel takes the colour at its centre.
enum Design { HorizontalBicolour, HorizontalTricolour, VerticalTricolour, NordicCross, CentredCross,
              CantonOverBands, CantonOnField, kDesigns };

constexpr int kW = 82, kH = 52;

int distance2(const cv::Vec3b& a, const cv::Vec3b& b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

struct FlagDesign {
    Design design;
    cv::Vec3b colour[3];
};

FlagDesign designOf(const GameMap& map, int country)
{
    // Blue, green, red.
    static const cv::Vec3b kColours[] = {
        {240, 240, 240}, {40, 30, 190}, {140, 50, 30},  {40, 200, 240},
        {60, 110, 20},   {25, 25, 25},  {220, 160, 100}, {40, 20, 120},
    };
    constexpr int n = sizeof kColours / sizeof *kColours;
    std::uint64_t h = detail::mix(0xF1A6ull ^ static_cast<std::uint64_t>(country));
    FlagDesign f;
    f.design = static_cast<Design>(h % kDesigns);
    f.colour[0] = map.countries[country].colour;
    h = detail::mix(h);
    int picked = 1;
    for (int k = 0; k < n && picked < 3; ++k) {
        const cv::Vec3b c = kColours[(h + static_cast<std::uint64_t>(k)) % n];
        bool apart = true;
        for (int i = 0; i < picked; ++i)
            apart = apart && distance2(c, f.colour[i]) >= 110 * 110;
        if (apart)
            f.colour[picked++] = c;
    }
    for (; picked < 3; ++picked) // nothing in the set stands apart: black on a light field, white on a dark one
        f.colour[picked] = f.colour[0][1] > 127 ? kColours[5] : kColours[0];
    return f;
}

// Whether the centre of pixel i of n lies in [a, b) of a side `side` long.
bool within(int i, int n, int side, int a, int b)
{
    const long long centre = (2LL * i + 1) * side; // times 2n
    return centre >= 2LL * n * a && centre < 2LL * n * b;
}

// Which of the three colours the pixel (x, y) of a width x height flag takes.
int colourAt(Design design, int x, int y, int width, int height)
{
    switch (design) {
    case HorizontalBicolour:
        return within(y, height, kH, 0, kH / 2) ? 0 : 1;
    case HorizontalTricolour:
        return within(y, height, 3 * kH, 0, kH) ? 0 : within(y, height, 3 * kH, kH, 2 * kH) ? 1 : 2;
    case VerticalTricolour:
        return within(x, width, 3 * kW, 0, kW) ? 0 : within(x, width, 3 * kW, kW, 2 * kW) ? 1 : 2;
    case NordicCross:
        if (within(x, width, kW, 25, 31) || within(y, height, kH, 23, 29))
            return 2;
        return within(x, width, kW, 21, 35) || within(y, height, kH, 19, 33) ? 1 : 0;
    case CentredCross:
        return within(x, width, kW, 35, 47) || within(y, height, kH, 20, 32) ? 1 : 0;
    case CantonOverBands:
        if (within(x, width, kW, 0, 36) && within(y, height, kH, 0, 28))
            return 2;
        for (int band = 0; band < 5; ++band)
            if (within(y, height, 5 * kH, band * kH, (band + 1) * kH))
                return band % 2;
        return 1;
    case CantonOnField:
    default:
        return within(x, width, kW, 0, 41) && within(y, height, kH, 0, 26) ? 1 : 0;
    }
}

} // namespace

cv::Mat FlagImage(const GameMap& map, int country, int width, int height)
{
    const FlagDesign f = designOf(map, country);
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = f.colour[colourAt(f.design, x, y, width, height)];
    return image;
}

std::string FlagTga(const GameMap& map, int country, int width, int height)
{
    const cv::Mat image = FlagImage(map, country, width, height);
    std::string s(18, '\0');
    s[2] = 2; // uncompressed true colour, no colour map
    s[12] = static_cast<char>(width & 0xFF);
    s[13] = static_cast<char>(width >> 8);
    s[14] = static_cast<char>(height & 0xFF);
    s[15] = static_cast<char>(height >> 8);
    s[16] = 32;
    s[17] = 8; // eight alpha bits; rows from the bottom (the top-left bit clear)
    s.reserve(s.size() + static_cast<std::size_t>(width) * height * 4);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const cv::Vec3b c = image.at<cv::Vec3b>(y, x);
            s += static_cast<char>(c[0]);
            s += static_cast<char>(c[1]);
            s += static_cast<char>(c[2]);
            s += static_cast<char>(0xFF);
        }
    return s;
}

} // namespace vm::gamemap
