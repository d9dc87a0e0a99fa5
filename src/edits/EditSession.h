#pragma once
// The states and countries as the export will write them, kept beside the
// window's political view while the modder edits them by hand: the world
// built once from the workspace (with its edits), each new edit checked and
// applied on it in a few milliseconds, and the edits undone and redone. The
// edits themselves live in the workspace's list, which the export reads, so
// the view shows what is written.
#include "core/Workspace.h"
#include "core/WorldEdit.h"
#include "gamemap/GameMap.h"
#include "inspect/PixelReadout.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vm {

class EditSession {
public:
    // The world the export makes from the workspace and its edits, and the
    // province id of every pixel (ids: those of the same province map from
    // an earlier build, to save computing them again). Several hundred
    // milliseconds at the working size: for the worker thread. Keeps the
    // undo levels' edits but no longer their worlds.
    void build(const Workspace& ws, bool countries, cv::Mat ids = cv::Mat());
    bool built() const { return built_; }
    void clear();

    const gamemap::GameMap& world() const { return gm_; }
    const cv::Mat& provinceIds() const { return ids_; }
    bool withCountries() const { return built_ && gm_.withCountries; }

    // The province id at a map pixel (0: none or outside), and its state
    // (an index as world().model.states counts, -1: none).
    int provinceAt(int x, int y) const;
    int stateAt(int x, int y) const;
    // The land provinces in states with a pixel inside rect, ascending ids.
    std::vector<int> provincesIn(const cv::Rect& rect) const;
    // The state's name as the files will call it ("State 4" where no name is
    // known after the states were reshaped).
    std::string stateName(int state) const;
    // For the cursor readout: the states as the export numbers them after the
    // edits, with their names and owners.
    inspect::StateLabels labels(const Workspace& ws) const;

    // The political map at the map's size: owners in their colours (with
    // countries), state borders, capitals.
    cv::Mat picture() const;
    // picture with the provinces tinted and their edges outlined; only the
    // provinces' own boxes are visited.
    cv::Mat highlighted(const cv::Mat& picture, const std::vector<int>& provinces) const;
    // The same as pieces to lay over the picture: per province its box, blue,
    // green, red and alpha (0 off the province), so that a selection is shown
    // without copying the whole picture.
    struct Piece {
        cv::Rect box;
        cv::Mat bgra;
    };
    std::vector<Piece> highlightPieces(const cv::Mat& picture, const std::vector<int>& provinces) const;

    // Checks the edit on the world: applied, it joins edits (the workspace's
    // list) and can be undone, and the redo list is cleared; refused, nothing
    // changes and the result says why.
    gamemap::EditResult apply(const WorldEdit& edit, std::vector<WorldEdit>& edits);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Drops the last edit from edits and puts the world back as it was
    // before it. False when there is nothing to undo (or edits no longer end
    // with it: the session then forgets its levels). rebuild is set when the
    // world before it is no longer kept: the caller builds again.
    bool undo(std::vector<WorldEdit>& edits, bool& rebuild);
    // Applies the edit undone last again.
    gamemap::EditResult redo(std::vector<WorldEdit>& edits);

private:
    struct Level {
        WorldEdit edit;
        std::shared_ptr<const gamemap::GameMap> before; // null: build again to undo
        bool namesCurrent = true;
    };

    void findBoxes();

    gamemap::GameMap gm_;
    cv::Mat ids_;
    std::vector<cv::Rect> boxes_; // per province id: the box around its pixels
    bool built_ = false;
    // The state names made by the build still match the states (no edit has
    // reshaped them since).
    bool namesCurrent_ = true;
    // After a reshaping edit: the names of the states as they were, by province.
    void carryNames(const gamemap::GameMap& before);
    std::vector<Level> undo_;
    std::vector<WorldEdit> redo_;
};

} // namespace vm
