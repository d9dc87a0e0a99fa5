#pragma once
// The parts of the main window's form that only the window needs: pages,
// group boxes, push buttons, notes and progress bars. The form controls that
// hold values (spin boxes, sliders, check boxes, line edits) come from
// vm::ControlTable(), shared with the engine and the runner.
#include "core/Controls.h"
#include "core/UserInterface.h"

#include <vector>

namespace app {

constexpr int kTabCount = 12;
constexpr int kCentralWidget = -1; // "tab" of the buttons beside the tab bar

struct PageSpec {
    const char* object;  // page object name
    const char* text;    // tab text
    vm::Display display; // the page's display label
};

struct GroupSpec {
    const char* name;
    int tab;
    const char* title;
    vm::Rect geometry;     // on its page
    vm::Rect layoutArea;   // area of a vertical button layout; zero size for none
    bool filledBackground; // drawn over the display
};

struct ButtonSpec {
    const char* name;
    int tab;           // page index, or kCentralWidget
    const char* group; // object name of its group box; nullptr on the page
    const char* text;
    vm::Rect geometry; // zero size: placed by its group's vertical layout
};

struct NoteSpec {
    int tab;
    const char* group; // nullptr: on the page
    const char* text;
    vm::Rect geometry;
};

// Where a tab shows the figures of its last step (UserInterface::note).
struct FiguresSpec {
    vm::Display display;
    int tab;
    const char* group;
    vm::Rect geometry;
};

struct ProgressSpec {
    const char* name;
    int tab;
    vm::ProgressBar bar;
};

const std::vector<PageSpec>& PageTable();
const std::vector<GroupSpec>& GroupTable();
const std::vector<ButtonSpec>& ButtonTable();
const std::vector<NoteSpec>& NoteTable();
const std::vector<FiguresSpec>& FiguresTable();
const std::vector<ProgressSpec>& ProgressTable();

// Geometry shared by every display and progress bar.
constexpr vm::Rect kDisplayGeometry{5, 5, 1408, 512};
constexpr vm::Rect kProgressGeometry{9, 490, 1401, 23};

} // namespace app
