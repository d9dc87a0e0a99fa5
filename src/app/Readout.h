#pragma once
// What is under the cursor on every map tab: a status line over the bottom of
// the display while the cursor is over the map, and a panel that a click
// pins on the page with the province's and state's details (its close
// button or Esc hides it). The lookup behind both is built on the window's
// thread only when the province or state map has changed, and asked only
// while no press runs (it reads the workspace's province map); during a press
// the line tells the position and colour alone. A mouse move costs a
// constant-time lookup.
#include "inspect/PixelReadout.h"

#include <QObject>
#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

class MainWindow;
class MapDisplay;
class QFrame;
class QLabel;
class QShortcut;
class QWidget;

namespace app {

class Readout : public QObject {
    Q_OBJECT

public:
    // pages: the tab pages, each with its map display.
    Readout(MainWindow& window, const std::array<QWidget*, 12>& pages);

    // Names and owners of the states (index into StateList), for a view that
    // knows them.
    void setLabels(vm::inspect::StateLabels labels);

private:
    struct Page {
        MapDisplay* display = nullptr;
        QLabel* line = nullptr;
        QFrame* panel = nullptr;
        QLabel* details = nullptr;
        QPoint pinned;
    };

    void hover(Page& page, QPoint pixel);
    void pin(Page& page, QPoint pixel);
    void showPinned(Page& page);
    void hidePanel(Page& page);
    // Builds the lookup again when the maps it reads have changed; false
    // when nothing changed.
    bool refresh();
    vm::inspect::PixelFacts describe(const Page& page, QPoint pixel);

    MainWindow& window_;
    std::vector<Page> pages_;
    QShortcut* escape_ = nullptr;
    vm::inspect::MapLookup lookup_;
    const vm::inspect::MapLookup none_; // asked while a press runs
    vm::inspect::StateLabels labels_;
    // What the lookup was built from: the versions of the province and state
    // maps, the province map's buffer, the flags and the list sizes.
    std::array<std::uint64_t, 8> builtFrom_{};
    bool built_ = false;
};

} // namespace app
