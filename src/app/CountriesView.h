#pragma once
// The countries on the Export to Game tab: a panel over the right of its
// display that shows the political map of the world the export will write,
// lists the countries, selects states or provinces by clicking the map and
// edits them. Every edit is checked on the kept world at once (a few
// milliseconds) and, made, joins the workspace's edits, which the export
// reads; a refused one changes nothing and says why. Building the world
// (hundreds of milliseconds) runs as a press on the worker.
#include "core/WorldEdit.h"
#include "edits/EditSession.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QThreadPool>

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MainWindow;
class MapDisplay;
class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;

namespace app {

class CountriesView : public QObject {
    Q_OBJECT

public:
    CountriesView(MainWindow& window, QWidget* page, MapDisplay* display);

    // The Show Countries press, for the worker: builds the world when it is
    // out of date (or rebuild), and its picture. Made on the window's thread,
    // which reads the switches.
    std::function<void()> buildPress(bool rebuild);
    // Back on the window's thread: shows it.
    void showBuilt();
    // After every other press: the maps it changed may put the view out of date.
    void afterPress(const std::string& handler);

    bool upToDate() const;

signals:
    // The world's edits changed (an edit made, undone or redone).
    void edited();

public:
    bool showing() const { return showing_; }
    const vm::EditSession& session() const { return session_; }
    // The picture on the display, without the selection laid over it (empty: none of ours).
    // After an edit the picture is drawn beside the window's thread and put up
    // when ready: this waits for it first.
    const cv::Mat& shown() const;
    // Waits for a picture being drawn and puts it up.
    void waitForPicture() const;

    // Selecting: a click on the map (Shift adds or takes away), a rectangle
    // of map pixels (adds the provinces in it, in Provinces mode), the mode,
    // the country of the list.
    void pick(QPoint pixel, Qt::KeyboardModifiers modifiers);
    void pickRectangle(QRect pixels);
    void setProvinceMode(bool on);
    void selectCountry(int country);
    const std::vector<int>& selectedStates() const { return states_; }       // indices, in the order picked
    const std::vector<int>& selectedProvinces() const { return provinces_; } // ids, in the order picked

    // The edits, on the selection; each returns whether an edit was made.
    // moveToState(0): the next click picks the state.
    bool moveToState(int stateId);
    bool newState();
    bool mergeStates();
    bool splitState();
    bool giveToCountry();
    bool newCountry();
    bool setCapital();
    bool renameState();
    bool renameCountry();
    bool recolourCountry();

    bool canUndo() const;
    bool canRedo() const;
    // Undo may need the world built again: it then runs Show Countries.
    bool undo();
    bool redo();

private:
    void build(const std::array<std::uint64_t, 4>& now, bool rebuild);
    bool commit(const vm::WorldEdit& edit, const char* what);
    bool refuse(const char* what, const std::string& why);
    // The picture of the kept world again (after an edit), then the selection on it.
    void redraw();
    void showSelection();
    void fillList();
    void follow(); // the status line, the selection line and the buttons
    std::array<std::uint64_t, 4> worldNow() const;
    int ownerOf(int state) const;
    std::string tagOf(int country) const;

    MainWindow& window_;
    MapDisplay* display_;
    QFrame* panel_ = nullptr;
    QLabel* status_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* selection_ = nullptr;
    QCheckBox* provinceMode_ = nullptr;
    QSpinBox* intoState_ = nullptr;
    std::vector<QPushButton*> stateButtons_, countryButtons_;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;

    vm::EditSession session_;
    std::array<std::uint64_t, 4> builtFrom_{}; // provinces, states versions; Countries; Country Size
    // Draws the kept world's picture on pool_ and puts it up on the display
    // when it is the latest one asked for.
    void drawLater();
    mutable QThreadPool pool_;
    int ticket_ = 0;
    cv::Mat base_;   // the political map of the kept world
    cv::Mat shown_;  // base_ with the selection
    bool showing_ = false;   // the display shows shown_
    bool pendingMove_ = false; // the next click picks the state for the selected provinces
    std::vector<int> states_, provinces_;
};

} // namespace app
