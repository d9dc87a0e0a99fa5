#pragma once
// One change the modder makes to the generated world before it is written:
// states and countries reshaped, renamed or recoloured. Ids are those of the
// exported files (province ids of definition.csv, state ids of the state
// files, tags) as they stand when the edit applies, after the edits before it.
#include <array>
#include <string>
#include <vector>

namespace vm {

struct WorldEdit {
    enum class Op {
        MoveProvinces, // provinces into state
        NewState,      // provinces into a new state, the last id
        MergeStates,   // states into the first one listed
        SplitState,    // state into its connected parts
        SetOwner,      // states to country
        NewCountry,    // states to a new country named name, the next tag
        SetCapital,    // country's capital to state
        RenameState,   // state to name
        RenameCountry, // country to name
        SetColour,     // country's colour
    };
    Op op = Op::MoveProvinces;
    std::vector<int> provinces;
    std::vector<int> states;
    int state = 0;
    std::string country; // a tag
    std::string name;
    std::array<int, 3> colour{{0, 0, 0}}; // red, green, blue

    bool operator==(const WorldEdit& o) const
    {
        return op == o.op && provinces == o.provinces && states == o.states && state == o.state &&
               country == o.country && name == o.name && colour == o.colour;
    }
    bool operator!=(const WorldEdit& o) const { return !(*this == o); }
};

// The operation as the edits file names it ("move_provinces", ...).
const char* EditOpName(WorldEdit::Op op);

} // namespace vm
