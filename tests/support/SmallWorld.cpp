/*
 * Paints a land map and a terrain map from the same fractional positions, so the picture scales
 * with the map size, and copies both into a workspace. The terrain starts from masks of the
 * finished land map; the biome shapes then go on top in a fixed order, later ones covering earlier
 * ones.
 */
#include "support/SmallWorld.h"

#include "imaging/Palettes.h"
#include "support/MatCompare.h"

#include <opencv2/imgproc.hpp>

namespace vm::test {

SmallWorld MakeSmallWorld(int cols, int rows, int variant)
{
    SmallWorld w;
    w.land = cv::Mat(rows, cols, CV_8UC3, S(colour::Sea));
    // Moves the shapes sideways only: variant 1 gives 7 pixels, variant 2 gives 3.
    const int shift = (variant * 7) % 11;
    auto P = [&](double fx, double fy) {
        return cv::Point(static_cast<int>(fx * cols) + shift, static_cast<int>(fy * rows));
    };
    // At least one pixel each way, so no shape vanishes on a small map.
    auto R = [&](double fx, double fy) {
        return cv::Size(std::max(1, static_cast<int>(fx * cols)), std::max(1, static_cast<int>(fy * rows)));
    };
    // Continent, its lake, an island.
    cv::ellipse(w.land, P(0.45, 0.5), R(0.33, 0.38), 10 + variant * 5, 0, 360, S(colour::Land), cv::FILLED);
    cv::ellipse(w.land, P(0.35, 0.62), R(0.06, 0.05), 0, 0, 360, S(colour::Lake), cv::FILLED);
    cv::circle(w.land, P(0.87, 0.2), std::max(2, cols / 20), S(colour::Land), cv::FILLED);

    // Terrain: plains on land, ocean on water, lakes on lakes.
    w.terrain = cv::Mat(rows, cols, CV_8UC3, S(colour::Ocean));
    w.terrain.setTo(S(colour::Plains), [&] {
        cv::Mat m;
        cv::inRange(w.land, S(colour::Land), S(colour::Land), m);
        return m;
    }());
    w.terrain.setTo(S(colour::Lakes), [&] {
        cv::Mat m;
        cv::inRange(w.land, S(colour::Lake), S(colour::Lake), m);
        return m;
    }());
    // Hills around a mountain range that runs out to the coast.
    cv::line(w.terrain, P(0.2, 0.3), P(0.52, 0.12), S(colour::Hills), std::max(3, rows / 6));
    cv::line(w.terrain, P(0.2, 0.3), P(0.52, 0.12), S(colour::Mountain), std::max(2, rows / 10));
    // From here on the shapes are not masked by the land map and cover whatever terrain lies under
    // them.
    cv::rectangle(w.terrain, cv::Rect(P(0.55, 0.45), R(0.2, 0.3)), S(colour::Desert), cv::FILLED);
    cv::circle(w.terrain, P(0.3, 0.75), std::max(2, rows / 8), S(colour::Forest), cv::FILLED);
    cv::circle(w.terrain, P(0.5, 0.8), std::max(2, rows / 10), S(colour::Jungle), cv::FILLED);
    cv::circle(w.terrain, P(0.18, 0.55), std::max(2, rows / 12), S(colour::Marsh), cv::FILLED);
    return w;
}

// Clones keep the world unchanged when a test alters the workspace's maps, so one world can serve
// several workspaces.
void UseWorld(Workspace& ws, const SmallWorld& world)
{
    ws.LandMap = world.land.clone();
    ws.LandMapValid = true;
    ws.TerrainInput = world.terrain.clone();
    ws.TerrainInputValid = true;
}

} // namespace vm::test
