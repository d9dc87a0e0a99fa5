#pragma once
#include "core/Workspace.h"

#include <string>
#include <vector>

namespace vm {

struct DroppedFile {
    std::string fileName;  // last path component, decoded
    std::string localPath; // what the loader opens
};

// The loader a drop on tab calls ("LandMapLoad_Pressed"), empty for a tab
// that loads nothing.
std::string LoaderOfTab(int tab);

// Hands files dropped on the window to the loader of the tab that is open,
// after checking their number and names.
void DropFiles(Workspace& ws, int tab, const std::vector<DroppedFile>& files);

} // namespace vm
