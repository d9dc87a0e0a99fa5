#pragma once
// What projects and the undo history keep of a workspace: its maps by name,
// and everything else the later steps and the export read (lists, flags,
// form, random state, noise seed, once-per-run flags and the pipeline's
// ages), captured and put back as one.
#include "core/Workspace.h"
#include "pipeline/Pipeline.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vm::project {

// One map of the workspace: its name in a project file, the name the user
// knows it by, and the pipeline slot whose presses write it.
struct MapField {
    const char* name;
    const char* title;
    cv::Mat Workspace::*map;
    pipeline::MapSlot slot;
    bool Workspace::*flag; // the flag that says the map is there, if any
};
const std::vector<MapField>& MapFields();

struct FlagField {
    const char* name;
    bool Workspace::*flag;
};
const std::vector<FlagField>& FlagFields();

// Everything of a workspace but its maps and its folders.
struct WorkState {
    ProvList landProvinces, seaProvinces, lakeProvinces;
    std::vector<State> states;
    std::vector<bool> flags; // FlagFields() order
    FormValues form;
    std::uint32_t random = 1;
    bool noiseSeeded = false;
    double noiseSeed = 0.0;
    bool loadResolutionWarned = false;
    bool exportResolutionWarned = false;
    pipeline::Pipeline::Ages ages;
};

WorkState CaptureState(const Workspace& ws, const pipeline::Pipeline& p);
// Never throws: moves the lists out of state.
void ApplyState(WorkState&& state, Workspace& ws, pipeline::Pipeline& p);

// The maps of every field whose slot is among mapSlots, in MapFields() order.
std::vector<int> FieldsOfSlots(const std::vector<pipeline::MapSlot>& mapSlots);

// Shows the maps of the given slots on their displays, as their presses
// leave them (the height map with its sea level indicator, the province
// counts under the province map).
void ShowMaps(Workspace& ws, const std::vector<pipeline::MapSlot>& mapSlots);

} // namespace vm::project
