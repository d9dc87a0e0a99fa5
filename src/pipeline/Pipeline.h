#pragma once
// The pipeline layer above the steps: their order, what each press reads and
// writes, the drops, and which maps are stale: made from an input that has
// changed since. The window and the runner run every press through it. The
// maps' validity flags stay as they are; staleness is a layer above them.
#include "core/Workspace.h"
#include "pipeline/DropRouting.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vm::pipeline {

// The maps whose age is tracked, in pipeline order.
enum class MapSlot { Land, TerrainInput, ProvSize, Boundary, Provinces, States, Height, Normal, Colour, Rivers, Terrain };
constexpr int kSlotCount = 11;

// The tab a map is made on (its index in the window's tab bar) and the tab's name.
int TabOfSlot(MapSlot slot);
const char* TabName(int tab);

// The maps a press reads, by the engine handler's name; empty for a press
// that only loads, saves or shows. A map the press makes is made from these.
std::vector<MapSlot> ReadsOf(const std::string& handler, const Workspace& ws);

// The maps a press may change, by the engine handler's name: every map for a
// handler the table does not know, none for one that only saves, shows or checks.
std::vector<MapSlot> WritesOf(const std::string& handler);

// The presses of the runner's pipeline, in order, with their command-line names.
struct StepName {
    const char* name;    // "provinces"
    const char* handler; // "GenerateProvinces_Pressed"
    bool until;          // --until may stop after it (not the optional river input, not the export)
};
const std::vector<StepName>& StepOrder();

class Pipeline {
public:
    explicit Pipeline(Workspace& ws) : ws_(ws) {}

    // Runs one press inside the memory guard (RunHandler), then notes which
    // maps it changed. The export refuses stale maps before anything runs.
    // False when the guard stopped the press or the export refused.
    bool run(const std::string& handler, const std::function<void()>& press);
    // A drop on a tab, as the window's drop event and the runner's inputs do it.
    bool drop(int tab, const std::vector<DroppedFile>& files);

    bool stale(MapSlot slot) const;
    // Tabs with a stale map, in tab order.
    std::vector<int> staleTabs() const;
    // Tabs whose maps the export reads and that are stale, in tab order; with
    // the message that names them.
    std::vector<int> staleForExport() const;
    static std::string StaleMessage(const std::vector<int>& tabs);

    // How many times a map has changed since the start (tests, displays).
    std::uint64_t version(MapSlot slot) const { return version_[static_cast<int>(slot)]; }
    // True when the map was made from other maps (a loaded map is made from none).
    bool madeFromMaps(MapSlot slot) const { return !madeFrom_[static_cast<int>(slot)].empty(); }

    // A map's fingerprint as the last press left it.
    struct Print {
        bool valid = false;
        std::uint64_t hash = 0;
        int rows = 0, cols = 0, type = 0;
        bool operator==(const Print& o) const
        {
            return valid == o.valid && hash == o.hash && rows == o.rows && cols == o.cols && type == o.type;
        }
    };
    // Everything the stale marks are worked out from: saved in a project and
    // kept for undo, put back with restore().
    struct Ages {
        std::array<Print, kSlotCount> prints{};
        std::array<std::uint64_t, kSlotCount> versions{};
        std::array<std::vector<std::pair<MapSlot, std::uint64_t>>, kSlotCount> madeFrom;
    };
    Ages ages() const { return {prints_, version_, madeFrom_}; }
    void restore(const Ages& ages);

private:
    // The map of a slot and whether it is valid now.
    std::pair<const cv::Mat*, bool> mapOf(MapSlot slot) const;
    Print print(MapSlot slot) const;
    void note(const std::string& handler);

    Workspace& ws_;
    std::array<Print, kSlotCount> prints_{};
    std::array<std::uint64_t, kSlotCount> version_{};
    // For each map: the versions of the maps it was made from, when it was made.
    std::array<std::vector<std::pair<MapSlot, std::uint64_t>>, kSlotCount> madeFrom_;
};

} // namespace vm::pipeline
