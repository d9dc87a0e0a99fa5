// The countries on the Export to Game tab: selecting by clicking, edits made
// there, refusals, undo and redo, and the export they lead to.
#include "GuiTestSupport.h"

#include "app/CountriesView.h"
#include "app/MapDisplay.h"
#include "edits/EditsJson.h"
#include "gamemap/GameMap.h"
#include "gamemap/PoliticalMap.h"
#include "support/ArtWorld.h"
#include "support/ScratchDir.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using guitest::FakeWindow;

// The 512 x 256 world of the edit tests (scale 4): a western landmass of six
// one-province states A B / C D / E F, an island I south of it, and an eastern
// landmass G H. With Country Size 60 the west is A01 and the east A02.
// Province ids follow the letters (A = 1 .. I = 9), and so do the states.
void editWorld(vm::Workspace& ws)
{
    // The background letter is not in the province list given to ArtWorld below, so whatever no
    // block covers is sea.
    std::vector<std::string> art(64, std::string(128, 'a'));
    auto block = [&](char c, int row, int col, int size) {
        for (int y = row; y < row + size; ++y)
            for (int x = col; x < col + size; ++x)
                art[y][x] = c;
    };
    // Arguments are row, then column, then size, in art cells. A covers cells 4..9 both ways,
    // which scale 4 turns into map pixels 16..39.
    block('A', 4, 4, 6);
    block('B', 4, 10, 6);
    block('C', 10, 4, 6);
    block('D', 10, 10, 6);
    block('E', 16, 4, 6);
    block('F', 16, 10, 6);
    block('G', 8, 60, 6);
    block('H', 8, 66, 6);
    block('I', 25, 6, 1);
    vm::test::ArtWorld(ws, art, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, 4);
}

// A map pixel inside each lettered province, off its middle (where a
// capital's dot may be) and off its edges.
QPoint at(char province)
{
    // Top left corners in map pixels, column first: four times the cells given to block in
    // editWorld. G at row 8, column 60 becomes x 240, y 32. A block moved there must be moved here
    // too.
    const struct {
        char c;
        int x, y;
    } corners[] = {{'A', 16, 16}, {'B', 40, 16}, {'C', 16, 40}, {'D', 40, 40}, {'E', 16, 64},
                   {'F', 40, 64}, {'G', 240, 32}, {'H', 264, 32}, {'I', 24, 100}};
    for (const auto& c : corners)
        if (c.c == province)
            return QPoint(c.x + 3, c.y + 3);
    // An unknown letter gives (0, 0), which is sea, so clicking it selects nothing rather than
    // stopping the test.
    return QPoint();
}

// A window already showing the countries of editWorld. The world, the Countries box and the size
// are set before ShowCountries_Pressed because the view is built from them at that moment; ticking
// the box later only marks the view out of date.
struct CountriesWindow : FakeWindow {
    explicit CountriesWindow(bool countries = true)
    {
        editWorld(window->workspace());
        window->findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries"))->setChecked(countries);
        window->findChild<QSlider*>(QStringLiteral("SliderCountrySize"))->setValue(60);
        window->ShowCountries_Pressed();
    }
    app::CountriesView& view() { return window->countriesView(); }
    vm::Workspace& ws() { return window->workspace(); }
    // OpenCV addresses pixels by row and then column, so y goes first. This reads the picture
    // beneath the selection overlay.
    cv::Vec3b shownAt(char province) { return view().shown().at<cv::Vec3b>(at(province).y(), at(province).x()); }
    void click(char province, bool shift = false)
    {
        // Hands the view a map pixel directly, with no mouse event, so the widget's zoom and
        // scroll position play no part.
        view().pick(at(province), shift ? Qt::ShiftModifier : Qt::NoModifier);
    }
};

// Size and type are compared first because cv::norm raises an error on images that differ in them.
// NORM_INF is the largest difference in any channel, so zero means every pixel is equal.
bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Turns the JSON of an expected edit into the form the workspace holds, so that tests compare
// edits and not text. It uses EXPECT because a fatal ASSERT cannot stand in a function that
// returns a value.
std::vector<vm::WorldEdit> parse(const std::string& json)
{
    std::vector<vm::WorldEdit> edits;
    std::string error;
    EXPECT_TRUE(vm::ParseEdits(json, edits, error)) << error;
    return edits;
}

TEST(CountriesView, ShowsTheCountriesAndSelectsStatesByClicking)
{
    CountriesWindow w;
    ASSERT_TRUE(w.view().showing());
    EXPECT_EQ(w.view().shown().size(), cv::Size(512, 256));
    EXPECT_EQ(w.window->findChild<MapDisplay*>(QStringLiteral("ExportMapDisplay"))->mapSize(), QSize(512, 256));
    auto* list = w.window->findChild<QListWidget*>(QStringLiteral("CountriesList"));
    // Fatal, as the next lines use item(0), which is null in an empty list.
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("A01")));
    EXPECT_FALSE(list->item(0)->icon().isNull()); // the flag
    EXPECT_NE(w.shownAt('A'), w.shownAt('G'));
    EXPECT_EQ(w.shownAt('A'), w.shownAt('B'));

    // Taken before the click, to show below that selecting C leaves the picture's own pixels
    // alone.
    const cv::Vec3b plain = w.shownAt('C');
    auto* display = w.window->findChild<MapDisplay*>(QStringLiteral("ExportMapDisplay"));
    EXPECT_TRUE(display->overlay().empty());
    w.click('C');
    // Selected states are indexes from 0, while edits and messages use ids from 1: C is state 3
    // and appears here as 2.
    EXPECT_EQ(w.view().selectedStates(), std::vector<int>({2}));
    // The selection shows over the picture, which stays as it was.
    EXPECT_EQ(w.shownAt('C'), plain);
    // Tells whether the overlay covers a province's test pixel with anything visible. Each piece's
    // image starts at its own top left corner, so the map pixel is shifted by it; contains comes
    // first so that no pixel outside the image is read.
    const auto lit = [&](char province) {
        for (const MapDisplay::OverlayPiece& piece : display->overlay())
            if (piece.place.contains(at(province)) &&
                qAlpha(piece.image.pixel(at(province) - piece.place.topLeft())) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(lit('C'));
    EXPECT_FALSE(lit('D'));
    w.click('D', true);
    w.click('A', true);
    // The selection keeps the order of the clicks, C, D, A, and is not sorted.
    EXPECT_EQ(w.view().selectedStates(), std::vector<int>({2, 3, 0}));
    w.click('D', true); // Shift-click again takes it away
    EXPECT_EQ(w.view().selectedStates(), std::vector<int>({2, 0}));
    w.click('G');
    EXPECT_EQ(w.view().selectedStates(), std::vector<int>({6}));

    // Provinces: a rectangle adds those in it, Shift-click adds one more.
    w.view().setProvinceMode(true);
    // The rectangle spans y 68..75 while E and F span 64..87, so overlapping a province is enough
    // to add it.
    w.view().pickRectangle(QRect(10, 68, 60, 8)); // over E and F
    w.click('I', true);
    EXPECT_EQ(w.view().selectedProvinces(), std::vector<int>({5, 6, 9}));
    EXPECT_TRUE(w.view().selectedStates().empty());
}

// One long session in which each step builds on the edits left by the one before, so the steps
// cannot be reordered.
TEST(CountriesView, EditsGoIntoTheWorkspaceAndUndoRestoresThem)
{
    CountriesWindow w;
    auto* list = w.window->findChild<QListWidget*>(QStringLiteral("CountriesList"));

    // G to A01.
    w.click('G');
    // The list's current row names the country that receives the selected states; row 0 is A01.
    list->setCurrentRow(0);
    ASSERT_TRUE(w.view().giveToCountry());
    EXPECT_EQ(w.ws().Edits, parse(R"([{"op": "set_owner", "states": [7], "country": "A01"}])"));
    EXPECT_EQ(w.shownAt('G'), w.shownAt('A'));
    // Cloned because copying a cv::Mat shares its pixels, and a later redraw could then change the
    // saved picture as well.
    const cv::Mat afterGive = w.view().shown().clone();

    // C and D merged.
    w.click('C');
    w.click('D', true);
    ASSERT_TRUE(w.view().mergeStates());
    EXPECT_EQ(w.ws().Edits.size(), 2u);
    EXPECT_EQ(w.ws().Edits.back(), parse(R"([{"op": "merge_states", "states": [3, 4]}])").front());
    // Nine one-province states less one, as C and D now count as a single state.
    EXPECT_EQ(w.view().session().world().model.states.size(), 8u);
    EXPECT_FALSE(same(w.view().shown(), afterGive)); // no border between C and D

    ASSERT_TRUE(w.window->canUndoEdit());
    ASSERT_TRUE(w.window->undoEdit());
    EXPECT_EQ(w.ws().Edits.size(), 1u);
    // Comparing whole pictures works here because the selection is drawn in the overlay and not in
    // the picture.
    EXPECT_TRUE(same(w.view().shown(), afterGive));
    EXPECT_EQ(w.view().session().world().model.states.size(), 9u);
    ASSERT_TRUE(w.window->canRedoEdit());
    ASSERT_TRUE(w.window->redoEdit());
    EXPECT_EQ(w.ws().Edits.size(), 2u);
    EXPECT_FALSE(w.window->canRedoEdit());

    // B into state 1, the state picked by the next click.
    w.view().setProvinceMode(true);
    w.click('B');
    // False is no refusal here: no state has been named yet, so nothing is recorded until the
    // click on A supplies state 1.
    EXPECT_FALSE(w.view().moveToState(0));
    w.click('A');
    EXPECT_EQ(w.ws().Edits.back(), parse(R"([{"op": "move_provinces", "provinces": [2], "state": 1}])").front());

    // Undo all, then a new edit clears the redo list.
    while (w.window->undoEdit()) {
    }
    // With every edit undone G belongs to A02 again, which the country count at the end relies on.
    EXPECT_TRUE(w.ws().Edits.empty());
    EXPECT_TRUE(w.window->canRedoEdit());
    w.view().setProvinceMode(false);
    w.click('H');
    // The fake interface answers the prompt for a name from this queue, so the text must be there
    // before newCountry asks.
    w.fake.texts.push_back("Ostmark");
    ASSERT_TRUE(w.view().newCountry());
    EXPECT_EQ(w.ws().Edits, parse(R"([{"op": "new_country", "states": [8], "name": "Ostmark"}])"));
    EXPECT_FALSE(w.window->canRedoEdit());
    // A01, A02 and Ostmark. A02 gives up H but still holds G, so it stays in the list.
    EXPECT_EQ(list->count(), 3);
}

// Each case makes its own selection, tries one edit and names the message expected. The refusal
// must leave the edits, the undo list and the picture as they were.
TEST(CountriesView, ARefusedEditSaysWhyAndChangesNothing)
{
    const struct {
        const char* what;
        std::function<bool(CountriesWindow&)> edit;
        const char* title;
        const char* says;
    } cases[] = {
        {"a state across the water",
         [](CountriesWindow& w) {
             w.click('A');
             w.click('G', true);
             return w.view().mergeStates();
         },
         "Merge States: Edit Refused", "state 7 lies on other land than state 1"},
        {"provinces of two landmasses",
         [](CountriesWindow& w) {
             w.view().setProvinceMode(true);
             w.click('B');
             w.click('H', true);
             return w.view().newState();
         },
         "New State: Edit Refused", "more than one landmass"},
        {"another country's colour",
         [](CountriesWindow& w) {
             // The world keeps a colour as a cv::Vec3b, in the opposite channel order to the
             // colour dialog. The channels are swapped so that A02 is offered exactly A01's
             // colour; unswapped, it could pass as a different one.
             const cv::Vec3b a01 = w.view().session().world().countries[0].colour;
             w.fake.colours.push_back({{a01[2], a01[1], a01[0]}});
             w.view().selectCountry(1);
             return w.view().recolourCountry();
         },
         "Colour: Edit Refused", "country A01 has that colour"},
        {"nothing to merge",
         [](CountriesWindow& w) {
             w.click('A');
             return w.view().mergeStates();
         },
         "Merge States: Edit Refused", "select two states or more"},
    };
    // A new window for each case, so that no selection, queued answer or message carries over from
    // the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountriesWindow w;
        const cv::Mat before = w.view().shown().clone();
        EXPECT_FALSE(c.edit(w));
        EXPECT_TRUE(w.ws().Edits.empty());
        // Fatal, because the checks after it read through this pointer.
        ASSERT_NE(w.fake.lastMessage(), nullptr);
        EXPECT_EQ(w.fake.lastMessage()->title, c.title);
        EXPECT_NE(w.fake.lastMessage()->text.find(c.says), std::string::npos) << w.fake.lastMessage()->text;
        EXPECT_FALSE(w.window->canUndoEdit());
        w.view().pick(QPoint(0, 0), Qt::NoModifier); // sea: the selection goes
        EXPECT_TRUE(same(w.view().shown(), before));
    }
}

TEST(CountriesView, WithoutCountriesOnlyTheStatesCanChange)
{
    CountriesWindow w(false);
    ASSERT_TRUE(w.view().showing());
    EXPECT_FALSE(w.view().session().withCountries());
    EXPECT_FALSE(w.window->findChild<QPushButton*>(QStringLiteral("ButtonGiveToCountry"))->isEnabled());
    EXPECT_TRUE(w.window->findChild<QPushButton*>(QStringLiteral("ButtonMergeStates"))->isEnabled());
    EXPECT_EQ(w.shownAt('A'), w.shownAt('G')); // no owners' colours

    // Ticking Countries puts the view out of date until it is shown again.
    w.window->findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries"))->setChecked(true);
    // The picture and the session were made without countries, so the tick alone must not let
    // edits through. Even merging, allowed a moment ago, is disabled until ShowCountries_Pressed
    // starts a new session.
    EXPECT_FALSE(w.view().upToDate());
    EXPECT_FALSE(w.window->findChild<QPushButton*>(QStringLiteral("ButtonMergeStates"))->isEnabled());
    w.window->ShowCountries_Pressed();
    EXPECT_TRUE(w.view().session().withCountries());
    EXPECT_TRUE(w.window->findChild<QPushButton*>(QStringLiteral("ButtonGiveToCountry"))->isEnabled());
}

// Makes four edits through the view, then checks them twice: the view's picture against a world
// built afresh from the workspace, and the exported files against those of a second workspace
// given the same edits as JSON.
TEST(CountriesView, TheExportWritesWhatTheViewShows)
{
    CountriesWindow w;
    auto* list = w.window->findChild<QListWidget*>(QStringLiteral("CountriesList"));
    w.click('G');
    list->setCurrentRow(0);
    ASSERT_TRUE(w.view().giveToCountry());
    w.click('C');
    w.click('D', true);
    ASSERT_TRUE(w.view().mergeStates());
    w.click('B');
    w.fake.texts.push_back("Nordhafen");
    ASSERT_TRUE(w.view().renameState());
    // Row 1 is A02, which is still listed after losing G because it keeps H.
    list->setCurrentRow(1);
    w.fake.colours.push_back({{200, 40, 40}});
    ASSERT_TRUE(w.view().recolourCountry());

    // The view's world is the one the export builds from the workspace's edits.
    const vm::gamemap::GameMap built = vm::gamemap::BuildGameMap(w.ws(), true);
    EXPECT_TRUE(built.editNotes.empty());
    EXPECT_TRUE(same(w.view().session().picture(), vm::gamemap::PoliticalMap(built, vm::gamemap::ProvinceIds(w.ws()))));

    // And the files equal those of the same edits given directly.
    vm::test::FakeUserInterface ui;
    vm::Workspace direct(ui);
    editWorld(direct);
    // This workspace has no window and so no slider; the size goes straight into its form. It has
    // to be 60 as in CountriesWindow, or the countries would not be the same A01 and A02.
    direct.form.setValue("SliderCountrySize", 60);
    direct.Edits = parse(R"([{"op": "set_owner", "states": [7], "country": "A01"},
                             {"op": "merge_states", "states": [3, 4]},
                             {"op": "rename_state", "state": 2, "name": "Nordhafen"},
                             {"op": "set_colour", "country": "A02", "colour": [200, 40, 40]}])");
    // Vectors compare in order, so the JSON must list the edits in the order they were made above.
    EXPECT_EQ(w.ws().Edits, direct.Edits);
    // Both forms now hold the same size, leaving the edits as the thing under comparison.
    w.ws().form.setValue("SliderCountrySize", 60);
    vm::test::ScratchDir dir;
    fs::create_directories(dir.file("window"));
    fs::create_directories(dir.file("direct"));
    ASSERT_TRUE(vm::WriteGameMapFiles(w.ws(), dir.file("window"), true).empty());
    ASSERT_TRUE(vm::WriteGameMapFiles(direct, dir.file("direct"), true).empty());
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.file("direct"))) {
        if (!e.is_regular_file())
            continue;
        // Finds the file at the same relative path under the other folder, subfolders included.
        const fs::path other = fs::path(dir.file("window")) / fs::relative(e.path(), dir.file("direct"));
        EXPECT_EQ(vm::test::ReadFile(other.string()), vm::test::ReadFile(e.path().string())) << other;
        ++files;
    }
    // Without this count the loop would pass on an empty folder, having compared nothing.
    EXPECT_GT(files, 10);
    // State 2 is B, in the west, hence A01. Its file is still called State_2 although the state
    // was renamed Nordhafen, so the new name does not reach the file name.
    EXPECT_NE(vm::test::ReadFile(dir.file("window/history/states/2-State_2.txt")).find("owner=A01"), std::string::npos);
}

} // namespace
