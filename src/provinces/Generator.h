#pragma once
#include <functional>
// The province generator: seeding, growth, pruning and leftover areas of one
// province type, and the growth step on its own.
#include "core/Random.h"
#include "core/Workspace.h"
#include "provinces/Prov.h"

#include <opencv2/core.hpp>

namespace vm {

// Seed radius at a scaling-map value v (0..255).
int SeedRadius(int minSize, int maxSize, int v);

// Growth a province needs to survive the pruning, for its seed radius.
int PruneMinimum(int radius);

// Adds the provinces of the type whose LandMap colour is Mask to Src and to
// ProvinceList: seeding, growth with barriers (ws.ExpandMask), pruning,
// growth without barriers, leftover areas, terrain and urban marks from
// ws.TerrainInput. Draws from ws.random. Always returns 0; throws
// ColourBandExhausted when the type's colour band runs out. progress, when
// given, hears how far it is (0..100) after each stage.
int GenerateProvinces(Workspace& ws, cv::Mat& Src, const cv::Mat& ProvScaler, cv::Vec3b Mask,
                      int minBrightness, int maxBrightness, int minSize, int maxSize,
                      ProvList& ProvinceList, const std::function<void(int)>& progress = {});

// Grows the records' areas in Src, one pixel per frontier entry per pass in a
// random open direction, into black pixels that are 255 in Mask. In boundary
// mode ExpandMask values of 9 or less stop the growth. Each record's Position
// must already hold its colour in Src (a seed or a province pixel).
void ProvinceExpand(cv::Mat& Src, const cv::Mat& Mask, ProvList& Province, bool BoundaryMode,
                    const cv::Mat& ExpandMask, RandomSource& random);

} // namespace vm
