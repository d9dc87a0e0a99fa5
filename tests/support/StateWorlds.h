#pragma once
// Worlds for the state generator's tests and benchmarks: small hand-drawn
// ones and larger generated ones with islands, lakes, provinces, a province
// size map and optional boundary lines.
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace vm::test {

// art: one string per row; '.' sea, '~' lake, any other character a land
// province. Provinces are numbered in the order their first pixel appears in
// row order, and anchored there. Sets the land, province and province size
// maps (blue = sizeValue on land) with their flags. lines, when given, has the
// same shape: '#' marks a boundary-line pixel; it becomes a valid boundary map.
void LoadArtWorld(Workspace& ws, const std::vector<std::string>& art, int sizeValue = 0,
                  const std::vector<std::string>& lines = {});

// Land province colour for index k (distinct, never black, white or blue).
cv::Vec3b ProvinceColour(int k);

struct WorldOptions {
    int cols = 256;
    int rows = 128;
    int continents = 3;   // blobs of overlapping discs
    int islands = 40;     // small discs
    int lakes = 10;
    int cell = 12;        // province grid spacing in pixels
    int boundaryLines = 0;
    int skipDraws = 0;    // varies the world
};

// Builds the world into ws: land map, Mercator-like province size map,
// provinces (one per connected piece of a jittered-grid Voronoi cell,
// anchored at the cell's seed when it lies in the piece) and, with
// boundaryLines, a boundary map of straight lines.
void BuildWorld(Workspace& ws, const WorldOptions& options);

// The province size map that grows away from the middle row, as the
// Mercator button makes it: grey on land, blue elsewhere.
void MercatorSizeMap(Workspace& ws);

// Straightforward versions of the generator's centre, anchor and assignment
// stages, pixel by pixel and state by state, to check the fast ones against.
void ReferenceRegionCentres(Workspace& ws, const ProvList& regions, cv::Mat& covered);
void ReferenceMoveProvinceAnchors(Workspace& ws);
void ReferenceAssignProvinces(Workspace& ws);

// The whole state generation (inputs assumed valid) built from the
// straightforward stages.
void ReferenceGenerateStates(Workspace& ws);

} // namespace vm::test
