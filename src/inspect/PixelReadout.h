#pragma once
// What lies under one pixel of the maps: the province (its id as the export
// numbers it, type, terrain, coastal flag, size and colour), its state and
// the state's owner. A MapLookup is built once per province and state map
// (one pass over the map for the sizes); describing a pixel is then a
// constant-time lookup, cheap enough for every mouse move.
#include "core/Workspace.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vm::inspect {

enum class ProvinceType { Land, Sea, Lake };
const char* TypeName(ProvinceType type); // land, sea, lake

// A country holding a state; an empty tag: none known.
struct Owner {
    std::string tag;
    std::string name;
};

// What is known about the states besides the workspace: a name and an owner
// per state (index into StateList). Either may be shorter than the list or
// empty; an empty name is no name.
struct StateLabels {
    std::vector<std::string> names;
    std::vector<Owner> owners;
    // States numbered otherwise than StateList (the edited world the export
    // writes): per province id (index 0 unused) its state, -1 for none, and
    // each state's number of provinces; names and owners then follow this
    // numbering. Empty: the workspace's states.
    std::vector<int> stateOfProvince;
    std::vector<int> sizes;
};

struct ProvinceFacts {
    int id = 0;                           // as definition.csv numbers it: land, sea, lakes, from 1
    ProvinceType type = ProvinceType::Land;
    const char* terrain = "";             // the word definition.csv gives it
    bool coastal = false;
    long long pixels = 0;                 // of its colour in the province map
    cv::Vec3b colour;                     // blue, green, red
    int state = -1;                       // index into StateList (or the labels' numbering); -1 for none
};

struct StateFacts {
    int id = 0;                           // as the state files number it, from 1
    std::string name;                     // empty: none known
    int provinces = 0;
    Owner owner;
};

struct PixelFacts {
    int x = 0, y = 0;
    cv::Vec3b colour;                     // of the pixel in the map shown; blue, green, red
    bool provincesKnown = false;          // the lookup has a province map of the shown map's size
    std::optional<ProvinceFacts> province;
    std::optional<StateFacts> state;
};

class MapLookup {
public:
    MapLookup() = default;
    // From the workspace's province map and lists when the province map is
    // valid, and its state list when the states are valid. It reads the
    // workspace's province map where it is rather than copying it (a copy at
    // the working size costs more than the rest of the build, and the memory
    // of a whole map): ask it only while nothing changes that map, build it
    // again once the map has changed, and keep the workspace alive meanwhile.
    explicit MapLookup(const Workspace& ws, StateLabels labels = {});

    void setLabels(StateLabels labels) { labels_ = std::move(labels); }

    // The province map's size; empty without one.
    cv::Size size() const { return size_; }
    // The province (index into provinces()) at a pixel; -1 outside the map
    // or on a colour of no province.
    int provinceAt(int x, int y) const;
    const std::vector<ProvinceFacts>& provinces() const { return provinces_; }
    // The state's facts; nullopt for an index outside the list.
    std::optional<StateFacts> state(int index) const;
    // The state of a province: the labels' numbering when they give one.
    int stateOf(const ProvinceFacts& province) const;

private:
    const cv::Mat* map_ = nullptr;                 // the workspace's province map
    cv::Size size_;                                // its size when built
    std::unordered_map<std::uint32_t, int> index_; // colour to province index
    std::vector<ProvinceFacts> provinces_;         // index = id - 1
    std::vector<int> stateSizes_;                  // provinces of each state
    StateLabels labels_;
};

// The pixel at (x, y) of the map shown (any 8-bit map of 1, 3 or 4
// channels), with what the lookup knows there. Province and state only where
// the shown map has the province map's size.
PixelFacts DescribePixel(const MapLookup& lookup, const cv::Mat& shown, int x, int y);
// The same with the shown map's size and the pixel's colour (blue, green, red).
PixelFacts DescribePixel(const MapLookup& lookup, cv::Size shownSize, int x, int y, cv::Vec3b colour);

// One line for a status bar: position, colour, province, state, owner.
std::string ReadoutLine(const PixelFacts& facts);
// The details of the province and state, one per line.
std::string ReadoutDetails(const PixelFacts& facts);

} // namespace vm::inspect
