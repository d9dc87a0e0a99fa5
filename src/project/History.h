#pragma once
// Undo and redo of the presses that change maps (loads and generators).
// Before such a press the maps it may write are copied; once it has changed
// one, they are kept packed (MapPack) with everything else of the workspace
// that is not a map (WorkState): undo puts all of that back, redo the state
// the press left. Levels beyond the memory budget go, oldest first.
#include "core/Workspace.h"
#include "pipeline/Pipeline.h"
#include "project/MapPack.h"
#include "project/WorkState.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vm::project {

// 256 MB of packed maps. A level of a working-size world (5632 x 2048) holds
// 2 MB (provinces) to 5 MB (height map): some fifty presses back. The next
// undo and redo are kept whatever their size.
constexpr std::size_t kHistoryBudgetBytes = 256u << 20;

class History {
public:
    History(Workspace& ws, pipeline::Pipeline& p, std::size_t budgetBytes = kHistoryBudgetBytes)
        : ws_(ws), p_(p), budget_(budgetBytes)
    {
    }

    // Runs a press through the pipeline. When it changed a map, it can be
    // undone and what could be redone is gone.
    bool run(const std::string& handler, const std::function<void()>& press);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The handler of the press that undo or redo would take back or make again.
    std::string undoName() const { return undo_.empty() ? std::string() : undo_.back().handler; }
    std::string redoName() const { return redo_.empty() ? std::string() : redo_.back().handler; }

    // Puts back the workspace as it was before the last press (after it, for
    // redo); gives the slots whose maps changed, for the displays. False
    // (nothing changed) when there is nothing to undo, or no memory for it.
    bool undo(std::vector<pipeline::MapSlot>* changed = nullptr);
    bool redo(std::vector<pipeline::MapSlot>* changed = nullptr);

    // Forgets every level (a project opened or a new one started).
    void clear();

    std::size_t levels() const { return undo_.size(); }
    // Bytes the kept levels hold (packed maps).
    std::size_t bytes() const;

private:
    struct Level {
        std::string handler;
        std::vector<pipeline::MapSlot> mapSlots; // the maps the press changed
        std::vector<int> fields;              // MapFields() indices of their maps
        std::vector<PackedMap> maps;          // same order
        WorkState state;
        std::size_t bytes() const;
    };
    Level capture(const std::string& handler, const std::vector<pipeline::MapSlot>& mapSlots) const;
    void apply(Level& level);
    bool step(std::deque<Level>& from, std::deque<Level>& to, std::vector<pipeline::MapSlot>* changed);
    void trim();

    Workspace& ws_;
    pipeline::Pipeline& p_;
    std::size_t budget_;
    std::deque<Level> undo_;
    std::deque<Level> redo_;
};

} // namespace vm::project
