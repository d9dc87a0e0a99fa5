/*
 * Paints a terrain colour image in numbered stages, from ocean and grass through base terrain,
 * forests, hills, deserts and urban provinces to farms. The stages share one image, and later ones
 * look for the colours earlier ones left, so their order is part of the result. Random choices all
 * come from ws.Draw(), a single sequence: adding, dropping or reordering one draw shifts the draws
 * after it. The helpers paint discs, pick pixels and count colours for the stages.
 */
#include "support/TerrainMapReference.h"

#include "imaging/Palettes.h"
#include "support/MatCompare.h"
#include "terrainmap/TerrainMap.h"

#include <opencv2/imgproc.hpp>

namespace vm::test {

namespace {

using namespace terrain;

void Disc(cv::Mat& image, cv::Point centre, int radius, const cv::Vec3b& c)
{
    cv::circle(image, centre, radius, S(c), cv::FILLED, cv::LINE_8);
}

// For an even size OpenCV puts the anchor at size / 2, so a 30 pixel kernel reaches 15 pixels one
// way and 14 the other.
cv::Mat Ellipse(int size)
{
    return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size));
}

bool Inside(const cv::Mat& m, cv::Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < m.cols && p.y < m.rows;
}

// Row first, then column, in separate statements: as arguments of one call the order of the two
// draws would be left to the compiler.
cv::Point RandomPixel(Workspace& ws, const cv::Mat& m)
{
    const int y = ws.Draw() % m.rows;
    const int x = ws.Draw() % m.cols;
    return cv::Point(x, y);
}

// Each try costs two draws. At least one pixel of colour c must exist or the loop never ends;
// callers loop on a count of that colour and only add to it.
cv::Point RandomPixelOf(Workspace& ws, const cv::Mat& image, const cv::Vec3b& c)
{
    for (;;) {
        const cv::Point p = RandomPixel(ws, image);
        if (image.at<cv::Vec3b>(p) == c)
            return p;
    }
}

// The result is not clipped to the image, so callers test it with Inside before they read a pixel
// there.
cv::Point Displace(cv::Point p, int angle, int len)
{
    return p + Mat2Point(RotMat(angle, 0) * Point2Mat(cv::Point(0, len)));
}

long CountOf(const cv::Mat& image, const cv::Vec3b& c)
{
    long n = 0;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            n += image.at<cv::Vec3b>(y, x) == c;
    return n;
}

// Is any 4-neighbour of (x, y) inside the image not accepted?
template <class Accept>
bool AnyNeighbourNot(const cv::Mat& image, int x, int y, Accept accept)
{
    const cv::Point n[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const cv::Point& p : n)
        if (Inside(image, p) && !accept(image.at<cv::Vec3b>(p)))
            return true;
    return false;
}

} // namespace

cv::Mat ReferenceGenerateTerrainMap(Workspace& ws)
{
    // The land map's size also indexes the terrain input and the height map, so these must cover
    // at least the same area.
    const cv::Mat& land = ws.LandMap;
    const cv::Mat& input = ws.TerrainInput;
    const int rows = land.rows, cols = land.cols;

    // 0. Ocean everywhere.
    cv::Mat image(rows, cols, CV_8UC3, S(T15));

    // 1. Grass.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (land.at<cv::Vec3b>(y, x) != colour::Land)
                continue;
            image.at<cv::Vec3b>(y, x) = T0;
            // The coast is judged on the land map, not on the image, so grass already spilled over
            // the sea does not count as land. The disc carries grass up to five pixels past the
            // coast.
            if (AnyNeighbourNot(land, x, y, [](const cv::Vec3b& c) { return c == colour::Land; }))
                Disc(image, cv::Point(x, y), 5, T0);
        }

    // 2. Base terrain.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            cv::Vec3b& px = image.at<cv::Vec3b>(y, x);
            // The spilled grass beyond the coast takes part too. Input colours that match no case
            // below stay grass.
            if (px != T0)
                continue;
            const cv::Vec3b t = input.at<cv::Vec3b>(y, x);
            if (t == colour::Desert)
                px = T3;
            else if (t == colour::Jungle || t == colour::Forest)
                px = T4;
            else if (t == colour::Hills)
                px = T17;
            else if (t == colour::Marsh)
                px = T9;
            else if (t == colour::Mountain) {
                const int h = ws.HeightMap.at<uchar>(y, x);
                // Height 129 gives T20, 130 to 169 give T11, and 170 upwards gives T16.
                px = h < 130 ? T20 : (h < 170 ? T11 : T16);
            }
        }

    // 3. Forests and jungles.
    cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (image.at<cv::Vec3b>(y, x) == T4)
                mask.at<uchar>(y, x) = 255;
    // Growing by about 15 pixels closes narrow gaps; shrinking by about 30 then leaves a core some
    // 15 pixels inside the original edge. Strips too thin to have a core drop out.
    cv::dilate(mask, mask, Ellipse(30));
    cv::erode(mask, mask, Ellipse(60));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            cv::Vec3b& px = image.at<cv::Vec3b>(y, x);
            // Jungle is read from the input, whatever the image holds there. It was T4 while the
            // mask was made, so forest next to jungle is not treated as a rim. Forest outside the
            // core keeps T4.
            if (input.at<cv::Vec3b>(y, x) == colour::Jungle)
                px = T21;
            else if (mask.at<uchar>(y, x) == 255 && px == T4)
                px = T1;
        }

    // 4. Hills.
    mask = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b px = image.at<cv::Vec3b>(y, x);
            // Mountains join the mask so that hills beside them count as interior, yet only T17
            // pixels are recoloured below.
            if (px == T17 || px == T20 || px == T11 || px == T16)
                mask.at<uchar>(y, x) = 255;
        }
    cv::dilate(mask, mask, Ellipse(30));
    cv::erode(mask, mask, Ellipse(60));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (mask.at<uchar>(y, x) == 255 && image.at<cv::Vec3b>(y, x) == T17)
                image.at<cv::Vec3b>(y, x) = T2;

    // 5.1 Desert boundary discs.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (image.at<cv::Vec3b>(y, x) == T3 &&
                AnyNeighbourNot(image, x, y, [](const cv::Vec3b& c) { return c == T3 || c == T12; }))
                Disc(image, cv::Point(x, y), ws.Draw() % 5, T12);

    // 5.2 Widening into grass, bounded by the failed tries.
    {
        // One placement per ten T12 pixels: 57 give 5, and fewer than ten give none, so no search
        // starts without a T12 pixel.
        const long planned = CountOf(image, T12) / 10;
        long placed = 0, failed = 0;
        while (placed < planned) {
            const cv::Point p = RandomPixelOf(ws, image, T12);
            const int len = ws.Draw() % 30 + 3;
            const int angle = ws.Draw() % 360;
            const cv::Point q = Displace(p, angle, len);
            if (Inside(image, q) && image.at<cv::Vec3b>(q) == T0) {
                // The radius, 0 or 1, is drawn only on a hit; a miss must not consume that draw.
                Disc(image, q, ws.Draw() % 2, T12);
                ++placed;
            } else {
                // Misses add up over the whole loop and are not reset by a hit. At the limit the
                // user is told how many were placed, and the stage ends with those.
                ++failed;
                if (failed == terrainmap::BoundaryFailureLimit) {
                    ws.ui.information(terrainmap::WarningTitle,
                                      terrainmap::BoundaryWarningText(placed, planned));
                    break;
                }
            }
        }
    }

    // 6.1 Desert speckles along a random walk.
    {
        const long speckles = CountOf(image, T3) / 200;
        // This start is drawn even when there are no speckles to place.
        cv::Point at = RandomPixel(ws, image);
        for (long k = 0; k < speckles; ++k) {
            // The search ends because T3 cannot run out: a disc of radius 4 lies within 9 x 9 = 81
            // pixels, and there is one disc per 200 T3 pixels.
            while (image.at<cv::Vec3b>(at) != T3)
                at = RandomPixel(ws, image);
            Disc(image, at, ws.Draw() % 3 + 2, T7);
            const int angle = ws.Draw() % 360;
            const cv::Point q = Displace(at, angle, 10);
            if (Inside(image, q))
                at = q;
            else
                at = RandomPixel(ws, image);
        }
    }

    // 6.2 Small speckles around them.
    {
        // Counted once before the loop, so the discs added below do not lengthen it.
        const long tries = CountOf(image, T7);
        for (long k = 0; k < tries; ++k) {
            const cv::Point p = RandomPixelOf(ws, image, T7);
            const int angle = ws.Draw() % 360;
            const cv::Point q = Displace(p, angle, 10);
            // The test is on the input, so a speckle may also land on desert that an earlier stage
            // has already recoloured.
            if (Inside(image, q) && input.at<cv::Vec3b>(q) == colour::Desert)
                Disc(image, q, ws.Draw() % 2, T7);
        }
    }

    // 7. Forest speckles.
    {
        const long tries = CountOf(image, T4);
        for (long k = 0; k < tries; ++k) {
            // Speckles placed earlier are T4 as well and can be picked as starting points, so they
            // can spread deeper into the T1 core.
            const cv::Point p = RandomPixelOf(ws, image, T4);
            const int len = ws.Draw() % 30 + 3;
            const int angle = ws.Draw() % 360;
            const cv::Point q = Displace(p, angle, len);
            if (Inside(image, q) && image.at<cv::Vec3b>(q) == T1)
                Disc(image, q, ws.Draw() % 2, T4);
        }
    }

    // 8. Urban provinces.
    {
        // The fill gets a copy, shared by all urban provinces, so the workspace's own province map
        // is not touched.
        cv::Mat provinces = ws.ProvinceMap.clone();
        for (const Prov& p : ws.LandProvinces)
            if (p.TerrainColour == colour::Urban)
                TerrainFloodFill(provinces, image, p.Position, T13);
    }

    // 9. Farms.
    {
        mask = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(0));
        long grass = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (image.at<cv::Vec3b>(y, x) == T0) {
                    mask.at<uchar>(y, x) = 255;
                    ++grass;
                }
        // Shrinks more than it grows back, which removes thin strips and keeps farms off the edge
        // of the grass.
        cv::erode(mask, mask, Ellipse(10));
        cv::dilate(mask, mask, Ellipse(5));
        // One hole per 500 grass pixels, so 1499 give 2. Each takes three draws: row, column, then
        // a radius of 10 to 39.
        for (long k = 0; k < grass / 500; ++k) {
            const int y = ws.Draw() % rows;
            const int x = ws.Draw() % cols;
            mask.at<uchar>(y, x) = 0;
            cv::circle(mask, cv::Point(x, y), ws.Draw() % 30 + 10, cv::Scalar(0), cv::FILLED, cv::LINE_8);
        }
        // Widens the holes and drops fields narrower than about 30 pixels; the smaller dilation
        // restores only part of what is left.
        cv::erode(mask, mask, Ellipse(30));
        cv::dilate(mask, mask, Ellipse(20));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (mask.at<uchar>(y, x) == 255)
                    image.at<cv::Vec3b>(y, x) = T5;
    }
    return image;
}

} // namespace vm::test
