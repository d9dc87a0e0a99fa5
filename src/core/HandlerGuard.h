#pragma once
// The one place a handler press is run from, in the window, the runner and
// the tests: a handler that runs out of memory (or whose image library gives
// up) is reported to the user instead of ending the program.
#include "core/Workspace.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

// What a handler makes: the tab it belongs to, shown in the report, and the
// flag of its map (null for a handler that only saves or shows).
struct HandlerStep {
    std::string tab;
    bool Workspace::*flag;
};

// The step of a handler, by the handler's name ("GenerateProvinces_Pressed").
// A handler that is not listed gets its own name and no flag.
HandlerStep StepOfHandler(const std::string& handler);

// Runs handler. A cv::Exception or std::bad_alloc escaping it is reported
// ("Memory Error", naming the step and the land map's size) and the step's
// map is left invalid; every other map is kept as it is. False when that
// happened.
bool RunHandler(Workspace& ws, const std::string& handlerName, const std::function<void()>& handler);

// Test seam: when set, called with the handler's name inside the guard just
// before each handler, so a test can make a real press fail as a huge map
// would.
void SetHandlerFaultHook(std::function<void(const std::string& handler)> hook);

// Memory the machine has, in bytes; 0 when it cannot be told.
std::uint64_t MachineMemoryBytes();

// Bytes of memory the whole pipeline needs at its peak for each pixel of the
// land map: 52 measured on the headless runner at 5632 x 2048 (peak resident
// size over the run), with room for the steps after the colour map.
constexpr double kPeakBytesPerPixel = 56.0;

// The warning for a land map of the given size on a machine with
// machineBytes of memory; empty when the map fits or the memory is unknown.
std::string MemoryShortfallText(int cols, int rows, std::uint64_t machineBytes);

} // namespace vm
