#include "colourmap/ColourMap.h"

namespace vm {

void ButtonGenerateColourMapTerrain_Pressed(Workspace&) {}
void ButtonGenerateColourMapImage_Pressed(Workspace&, const std::string&) {}
void ButtonColourMapImageOutputFolder_Pressed(Workspace&) {}

} // namespace vm
