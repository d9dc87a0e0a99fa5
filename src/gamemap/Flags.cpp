// Flags: a layout of fields (bands, crosses, cantons, quarters, a diagonal)
// with an emblem over it (a star, a disc, a crescent, a hoist triangle or
// chevron, a saltire, a bordure), in the country's colour and colours of a
// small set, chosen by a hash of the country's number so that every two
// touching parts clearly contrast and no two countries share a design and
// colours. Each size is drawn from the same design in integer arithmetic, so
// every platform writes the same bytes.
#include "gamemap/Internal.h"

#include "core/PortableMath.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

namespace vm::gamemap {

using detail::mix;

namespace {

enum Layout { HorizontalBicolour, HorizontalTricolour, VerticalTricolour, VerticalBicolour, NordicCross, CentredCross,
              CantonOverBands, CantonOnField, HoistBand, DiagonalSplit, Quartered, WideCentreBand, kLayouts };
enum Emblem { NoEmblem, Star, Disc, Crescent, HoistTriangle, Chevron, Saltire, Bordure, kEmblems };

// The design's field is 82 x 52 units; positions are kept in 1/256 of a unit.
constexpr long long kUnit = 256;
constexpr long long kW = 82 * kUnit, kH = 52 * kUnit;

bool fits(int layout, int emblem)
{
    switch (emblem) {
    case NoEmblem:
    case Bordure:
        return true;
    case Star:
    case Disc:
    case Crescent:
        return layout != NordicCross && layout != CentredCross && layout != Quartered;
    case HoistTriangle:
    case Chevron:
        return layout == HorizontalBicolour || layout == HorizontalTricolour || layout == WideCentreBand;
    case Saltire:
        return layout == HorizontalBicolour || layout == VerticalBicolour || layout == Quartered ||
               layout == WideCentreBand;
    default:
        return false;
    }
}

int field(int layout, long long u, long long v)
{
    const long long x = u / kUnit, y = v / kUnit; // whole units for the old layouts' edges
    switch (layout) {
    case HorizontalBicolour:
        return 2 * v < kH ? 0 : 1;
    case HorizontalTricolour:
        return 3 * v < kH ? 0 : 3 * v < 2 * kH ? 1 : 2;
    case VerticalTricolour:
        return 3 * u < kW ? 0 : 3 * u < 2 * kW ? 1 : 2;
    case VerticalBicolour:
        return 2 * u < kW ? 1 : 0;
    case NordicCross:
        if ((x >= 25 && x < 31) || (y >= 23 && y < 29))
            return 2;
        return (x >= 21 && x < 35) || (y >= 19 && y < 33) ? 1 : 0;
    case CentredCross:
        return (x >= 35 && x < 47) || (y >= 20 && y < 32) ? 1 : 0;
    case CantonOverBands:
        if (x < 36 && y < 28)
            return 2;
        return static_cast<int>(5 * v / kH) % 2;
    case CantonOnField:
        return x < 41 && y < 26 ? 1 : 0;
    case HoistBand:
        if (3 * u < kW)
            return 1;
        return 2 * v < kH ? 0 : 2;
    case DiagonalSplit:
        return u * kH + v * kW < kW * kH ? 0 : 1;
    case Quartered:
        return (2 * u < kW) == (2 * v < kH) ? 0 : 1;
    case WideCentreBand:
    default:
        return 4 * v < kH || 4 * v >= 3 * kH ? 1 : 0;
    }
}

// Where a star, disc or crescent sits, and its radius.
struct Placement {
    long long x, y, r;
};

Placement placement(int layout)
{
    switch (layout) {
    case CantonOverBands:
        return {18 * kUnit, 14 * kUnit, 9 * kUnit};
    case CantonOnField:
        return {41 * kUnit / 2, 13 * kUnit, 9 * kUnit};
    case HoistBand:
        return {41 * kUnit / 3, 26 * kUnit, 9 * kUnit};
    case HorizontalBicolour:
    case DiagonalSplit:
        return {41 * kUnit, 26 * kUnit, 14 * kUnit};
    default:
        return {41 * kUnit, 26 * kUnit, 11 * kUnit};
    }
}

// A five-pointed star's ten corners, one point straight up.
std::array<cv::Point2d, 10> starCorners(const Placement& p)
{
    std::array<cv::Point2d, 10> corners;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 10; ++k) {
        const double angle = -pi / 2 + k * pi / 5;
        const double r = static_cast<double>(k % 2 ? p.r * 382 / 1000 : p.r);
        corners[k] = {std::floor(static_cast<double>(p.x) + r * PortableCos(angle) + 0.5),
                      std::floor(static_cast<double>(p.y) + r * PortableSin(angle) + 0.5)};
    }
    return corners;
}

bool inStar(const std::array<cv::Point2d, 10>& c, long long u, long long v)
{
    // Even-odd rule; the corners are whole numbers, so the products are exact.
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        const long long xi = static_cast<long long>(c[i].x), yi = static_cast<long long>(c[i].y);
        const long long xj = static_cast<long long>(c[j].x), yj = static_cast<long long>(c[j].y);
        if ((yi > v) == (yj > v))
            continue;
        // u < xi + (v - yi) * (xj - xi) / (yj - yi), kept in integers.
        const long long lhs = (u - xi) * (yj - yi), rhs = (v - yi) * (xj - xi);
        if (yj > yi ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}

bool inDisc(long long u, long long v, long long x, long long y, long long r)
{
    return (u - x) * (u - x) + (v - y) * (v - y) <= r * r;
}

// A triangle on the hoist whose apex lies `apex` units into the flag.
bool inHoistTriangle(long long u, long long v, long long apex)
{
    const long long off = 2 * v - kH;
    return u * kH <= apex * (kH - (off < 0 ? -off : off));
}

struct Drawing {
    int layout, emblem;
    Placement at;
    std::array<cv::Point2d, 10> star;
    explicit Drawing(int l, int e)
        : layout(l), emblem(e), at(placement(l)), star(starCorners({at.x, at.y, at.r * 5 / 4}))
    {
    }

    // 0..2 a field, 3 the emblem.
    int part(long long u, long long v) const
    {
        switch (emblem) {
        case Star:
            if (inStar(star, u, v))
                return 3;
            break;
        case Disc:
            if (inDisc(u, v, at.x, at.y, at.r))
                return 3;
            break;
        case Crescent:
            if (inDisc(u, v, at.x, at.y, at.r) && !inDisc(u, v, at.x + at.r * 35 / 100, at.y, at.r * 80 / 100))
                return 3;
            break;
        case HoistTriangle:
            if (inHoistTriangle(u, v, kW * 2 / 5))
                return 3;
            break;
        case Chevron:
            if (inHoistTriangle(u, v, kW * 2 / 5) && !inHoistTriangle(u + kW / 8, v, kW * 2 / 5))
                return 3;
            break;
        case Saltire: {
            const long long w = 5 * kUnit, a = u * kH - v * kW, b = u * kH + v * kW - kW * kH;
            const long long reach = w * w * (kW * kW + kH * kH);
            if (a * a <= reach || b * b <= reach)
                return 3;
            break;
        }
        case Bordure: {
            const long long b = 4 * kUnit;
            if (u < b || u >= kW - b || v < b || v >= kH - b)
                return 3;
            break;
        }
        default:
            break;
        }
        return field(layout, u, v);
    }
};

// The centre of pixel i of n on a side `side` long, in 1/256 units.
long long centreOf(int i, int n, long long side)
{
    return (2LL * i + 1) * side / (2LL * n);
}

// Which parts a design uses and which touch, on the flags of the three sizes the game reads.
struct Touching {
    int used = 0;  // bit p: part p shows
    int pairs = 0; // bit 4a + b: parts a and b touch
};

const Touching& touching(int layout, int emblem)
{
    static const std::vector<Touching> table = [] {
        std::vector<Touching> t(kLayouts * kEmblems);
        for (int l = 0; l < kLayouts; ++l)
            for (int e = 0; e < kEmblems; ++e) {
                if (!fits(l, e))
                    continue;
                const Drawing d(l, e);
                Touching& r = t[l * kEmblems + e];
                for (const cv::Size size : {cv::Size(82, 52), cv::Size(41, 26), cv::Size(10, 7)}) {
                    cv::Mat parts(size, CV_8UC1);
                    for (int y = 0; y < size.height; ++y)
                        for (int x = 0; x < size.width; ++x)
                            parts.at<uchar>(y, x) = static_cast<uchar>(
                                d.part(centreOf(x, size.width, kW), centreOf(y, size.height, kH)));
                    for (int y = 0; y < size.height; ++y)
                        for (int x = 0; x < size.width; ++x) {
                            const int a = parts.at<uchar>(y, x);
                            r.used |= 1 << a;
                            for (const cv::Point n : {cv::Point(x + 1, y), cv::Point(x, y + 1)}) {
                                if (n.x >= size.width || n.y >= size.height)
                                    continue;
                                const int b = parts.at<uchar>(n);
                                if (a != b)
                                    r.pairs |= 1 << (4 * std::min(a, b) + std::max(a, b));
                            }
                        }
                }
            }
        return t;
    }();
    return table[layout * kEmblems + emblem];
}

int luminance(const cv::Vec3b& c) // blue, green, red
{
    return (299 * c[2] + 587 * c[1] + 114 * c[0]) / 1000;
}

// Two colours a viewer tells apart at once: different in lightness and in colour.
bool contrasts(const cv::Vec3b& a, const cv::Vec3b& b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::abs(luminance(a) - luminance(b)) >= 48 && d >= 100 * 100;
}

// Flag colours: blue, green, red.
const cv::Vec3b kColours[] = {
    {240, 240, 240}, {40, 30, 190}, {140, 50, 30}, {40, 200, 245}, {60, 110, 20},
    {25, 25, 25},    {220, 160, 100}, {40, 20, 120}, {30, 120, 230},
};
constexpr int kColourCount = sizeof kColours / sizeof *kColours;

// The colours of parts 1..3 a design uses, each contrasting with every part
// it touches; false when the set has none for one of them.
bool colour(Flag& f, std::uint64_t h)
{
    const Touching& t = touching(f.layout, f.emblem);
    for (int p = 1; p < 4; ++p) {
        if (!(t.used & (1 << p))) {
            f.colour[p] = f.colour[0];
            continue;
        }
        bool found = false;
        for (int k = 0; k < kColourCount && !found; ++k) {
            const cv::Vec3b c = kColours[(h + static_cast<std::uint64_t>(k)) % kColourCount];
            bool ok = true;
            for (int q = 0; q < p && ok; ++q) {
                if (!(t.used & (1 << q)))
                    continue;
                if (t.pairs & (1 << (4 * q + p)))
                    ok = contrasts(c, f.colour[q]);
                else
                    ok = c != f.colour[q];
            }
            if (ok) {
                f.colour[p] = c;
                found = true;
            }
        }
        if (!found)
            return false;
        h = mix(h);
    }
    return true;
}

// What makes two flags look alike: the design, the set colours, and the
// country's colour to a coarse step.
std::string likeness(const Flag& f)
{
    std::string key{static_cast<char>(f.layout), static_cast<char>(f.emblem)};
    const Touching& t = touching(f.layout, f.emblem);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 3; ++i)
            key += static_cast<char>(t.used & (1 << p) ? f.colour[p][i] / (p == 0 ? 40 : 1) : 0);
    return key;
}

} // namespace

namespace detail {

namespace {

// Country c's flag: the first of its tries that fits, colours well and looks
// like no flag in taken (which it joins).
Flag design(const GameMap& gm, std::size_t c, std::set<std::string>& taken)
{
    Flag f;
    for (std::uint64_t attempt = 0; attempt < 512; ++attempt) {
        std::uint64_t h = mix(0xF1A6ull ^ static_cast<std::uint64_t>(c) ^ (attempt << 40));
        f.layout = static_cast<int>(h % kLayouts);
        // Half of the flags carry an emblem.
        f.emblem = static_cast<int>((h >> 16) % (2 * kEmblems));
        if (f.emblem >= kEmblems)
            f.emblem = NoEmblem;
        if (!fits(f.layout, f.emblem))
            continue;
        f.colour[0] = gm.countries[c].colour;
        if (colour(f, mix(h)) && taken.insert(likeness(f)).second)
            return f;
    }
    // A plain bicolour, white or black on the country's colour.
    f.layout = HorizontalBicolour;
    f.emblem = NoEmblem;
    f.colour[0] = gm.countries[c].colour;
    f.colour[1] = luminance(f.colour[0]) > 127 ? kColours[5] : kColours[0];
    f.colour[2] = f.colour[3] = f.colour[0];
    return f;
}

} // namespace

void designFlags(GameMap& gm)
{
    std::set<std::string> taken;
    for (std::size_t c = 0; c < gm.countries.size(); ++c)
        gm.countries[c].flag = design(gm, c, taken);
}

void designFlag(GameMap& gm, int country)
{
    std::set<std::string> taken;
    for (std::size_t c = 0; c < gm.countries.size(); ++c)
        if (static_cast<int>(c) != country)
            taken.insert(likeness(gm.countries[c].flag));
    gm.countries[country].flag = design(gm, static_cast<std::size_t>(country), taken);
}

} // namespace detail

cv::Mat FlagImage(const GameMap& map, int country, int width, int height)
{
    const Flag& f = map.countries[country].flag;
    const Drawing d(f.layout, f.emblem);
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = f.colour[d.part(centreOf(x, width, kW), centreOf(y, height, kH))];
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
