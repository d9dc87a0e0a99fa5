#pragma once
#include "core/Workspace.h"

#include <opencv2/core.hpp>

namespace vm {

// State Output tab.
void ButtonGenerateStates_Pressed(Workspace& ws);
void ButtonStateOpenFile_Pressed(Workspace& ws);

// The stages of the state generator, in the order the button runs them.
// They work on the workspace's StateMap, StateList and LandProvinces.
namespace states {

// Province-sized base of a state disc: LandMinSize + (LandMaxSize - LandMinSize)
// x v / 255 (single precision), truncated; v is the province size map's blue.
int BaseRadius(int landMin, int landMax, int v);

// Size factor from the two sliders and one draw of the random source,
// kept between 1 and 20.
double SizeFactor(int stateSize, int variation, int draw);

// Radius of a state disc centred at p; takes one draw.
int DiscRadius(Workspace& ws, cv::Point p);

// StateMap becomes the region picture: land white, everything else and the
// boundary lines black.
void DrawRegionPicture(Workspace& ws);

// Gives every 4-connected white area of StateMap its own colour and returns
// one record per area (Position = its first pixel in row order), in the
// order the row scan meets them.
ProvList FindRegions(Workspace& ws);

// One state per region, at the region's first pixel, its disc drawn into
// covered (255).
void PlaceRegionCentres(Workspace& ws, const ProvList& regions, cv::Mat& covered);

// Further states, in row order, at every land pixel no disc covers yet.
void PlaceFurtherCentres(Workspace& ws, cv::Mat& covered);

// Moves each land province anchored on a black pixel of StateMap to the
// first pixel of its own colour to the right of or below it.
void MoveProvinceAnchors(Workspace& ws);

// Adds every land province to the nearest state of its own region.
void AssignProvinces(Workspace& ws);

// Drops the states that no province joined.
void RemoveEmptyStates(Workspace& ws);

// StateMap becomes the picture shown to the user.
void DrawStatePicture(Workspace& ws);

} // namespace states
} // namespace vm
