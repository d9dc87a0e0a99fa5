// Pictures of every tab before and after its step, at the window's own size,
// for reading by eye (clipped texts, overlapping widgets). Written only when
// VELLMARK_SCREENSHOTS names a folder: ctest skips it.
#include "GuiTestSupport.h"

#include "core/Reference.h"
#include "app/CountriesView.h"
#include "edits/EditsJson.h"
#include "gamemap/GameMap.h"
#include "support/ScratchDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Finds a button by its object name and emits its released signal directly, so the button's tab
// need not be current and no mouse position matters. The ASSERT leaves only this function: after a
// wrong name the test is marked failed, but its caller goes on with the next step.
void press(MainWindow& window, const char* button)
{
    auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    // Only released is sent, not pressed or clicked, so this reaches just the slots connected to
    // released.
    emit b->released();
}

// One window goes through all twelve tabs in order, and each step works on what the earlier ones
// left in its workspace. The steps therefore can't be reordered or run alone.
TEST(Screenshots, EveryTabBeforeAndAfterItsStep)
{
    // Read before anything is built: GTEST_SKIP returns from the test, so without the variable no
    // window opens and no folder is made.
    const char* folder = std::getenv("VELLMARK_SCREENSHOTS");
    if (folder == nullptr)
        GTEST_SKIP() << "set VELLMARK_SCREENSHOTS to a folder to write the pictures";
    // Makes missing parents too and accepts a folder that is already there, so a second run writes
    // over the pictures of the first.
    std::filesystem::create_directories(folder);
    vm::test::ScratchDir dir;
    // The window's own user interface, so the displays show the maps; each
    // message box is pictured and closed as it comes.
    MainWindow window;
    int boxes = 0;
    // A modal box runs its own event loop inside the step that opened it, and the step can't
    // return until the box closes. The timer still fires in that loop, which is what lets the test
    // go on without a user.
    QTimer closer;
    closer.setInterval(100);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Null while no box is open, and then the tick does nothing. One box is handled per tick,
        // so a second one waits for the next.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The whole screen too: where the box is, and whether it fits.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromLatin1(folder) + QStringLiteral("/screen_message%1.png").arg(boxes));
            // The count goes up only here, after the screen picture has used it, so
            // screen_message0 and message0 show the same box.
            modal->grab().save(QString::fromLatin1(folder) + QStringLiteral("/message%1.png").arg(boxes++));
            modal->close();
        }
    });
    closer.start();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_NE(tabs, nullptr);
    const QString land = QString::fromStdString(vm::ReferencePath("Samples/land.png"));
    const QString terrain = QString::fromStdString(vm::ReferencePath("Samples/terrain_input.png"));
    // The entry at index n is the step for tab n. Tab 3 has nothing to press, but needs its empty
    // entry: a missing one would shift the later steps, and the unfilled last std::function would
    // throw when called.
    const std::function<void()> steps[12] = {
        [&] { window.LandMapLoad_Pressed(land); },
        [&] { window.TerrainLoad_Pressed(terrain); },
        [&] { press(window, "ButtonProvSizeMerc"); },
        [] {},
        [&] { press(window, "ButtonGenerateProvinces"); },
        [&] { press(window, "ButtonGenerateStates"); },
        [&] { press(window, "HeightMapGenerate"); },
        [&] { press(window, "ButtonWorldNormalUpdate"); },
        [&] { press(window, "ButtonGenerateColourMapTerrain"); },
        [&] { press(window, "ButtonGenerateRiverMap"); },
        [&] { press(window, "ButtonGenerateTerrain"); },
        [&] {
            // The press takes no arguments, so the name and the folder have to be in place before
            // it.
            window.findChild<QLineEdit*>("TextBoxExportName")->setText("Sample");
            window.workspace().ModFolder = dir.file("");
            press(window, "ButtonExportToGame");
        },
    };
    window.show();
    for (int tab = 0; tab < 12; ++tab) {
        tabs->setCurrentIndex(tab);
        // Lets the tab change be laid out and painted first; the screen picture below copies what
        // is on the screen, not what is waiting to be drawn.
        QApplication::processEvents();
        // Padded to two digits, so that the files sort in tab order: tab 3 gives tab03, tab 11
        // gives tab11.
        const std::string name = std::string(folder) + "/tab" + (tab < 10 ? "0" : "") + std::to_string(tab);
        ASSERT_TRUE(window.grab().save(QString::fromStdString(name + "_before.png")));
        steps[tab]();
        QApplication::processEvents();
        ASSERT_TRUE(window.grab().save(QString::fromStdString(name + "_after.png")));
        // Unlike the two window pictures, this save is not asserted: where the platform gives no
        // screen contents, only this picture is absent and the test goes on.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromStdString(name + "_screen.png"));
    }
    // Regenerated provinces: the tabs made from them say they are stale.
    press(window, "ButtonGenerateProvinces");
    // Index 5 is the states tab. Its states were made in the loop, from the provinces that the
    // press above has just replaced.
    tabs->setCurrentIndex(5);
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(QString::fromLatin1(folder) + QStringLiteral("/stale.png")));
}

// A modder's day, pictured whole-screen at each turn: a rejected file, undo
// of a generate, a project saved, the window closed and the project opened in
// a new one, and an export into a read-only folder (VELLMARK_READONLY_DIR,
// prepared outside: root writes into any folder).
TEST(Screenshots, AModdersDay)
{
    const char* folder = std::getenv("VELLMARK_SCREENSHOTS");
    if (folder == nullptr)
        GTEST_SKIP() << "set VELLMARK_SCREENSHOTS to a folder to write the pictures";
    const QString out = QString::fromLatin1(folder) + QStringLiteral("/day");
    std::filesystem::create_directories(out.toStdString());
    vm::test::ScratchDir dir;
    // Shared by the planned pictures and the message boxes, so the numbers give the order of
    // events across both: 00_provinces.png comes first.
    int shot = 0;
    auto picture = [&](const char* what) {
        // Events run before the number is taken, so a box pictured meanwhile gets the lower
        // number.
        QApplication::processEvents();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(out + QStringLiteral("/%1_%2.png").arg(shot++, 2, 10, QLatin1Char('0')).arg(
                                                QString::fromLatin1(what)));
    };
    QTimer closer;
    closer.setInterval(150);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The temporary byte array behind constData lives until the end of this statement, so
            // the pointer is valid for the whole call.
            picture(modal->windowTitle().toLatin1().constData());
            modal->close();
        }
    });
    // Declared outside both window blocks, so the one timer closes the boxes of either window.
    closer.start();
    const QString land = QString::fromStdString(vm::ReferencePath("Samples/land.png"));
    const QString terrain = QString::fromStdString(vm::ReferencePath("Samples/terrain_input.png"));
    // Kept outside the blocks because the first window saves to this path and the second opens it.
    const QString project = QString::fromStdString(dir.file("day.vmproj"));
    {
        // The block destroys this window before the next is built, so the work can reach the
        // second window only through the project file.
        MainWindow window;
        window.show();
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        window.LandMapLoad_Pressed(land);
        window.TerrainLoad_Pressed(terrain);
        press(window, "ButtonProvSizeMerc");
        press(window, "ButtonGenerateProvinces");
        tabs->setCurrentIndex(4);
        picture("provinces");
        // An empty file on the Land Input tab: refused, nothing changes.
        const std::string empty = dir.file("empty.png");
        // Opening and closing the stream leaves a file of zero bytes: it exists and has an image's
        // extension, but holds no picture.
        std::ofstream(empty).close();
        tabs->setCurrentIndex(0);
        window.LandMapLoad_Pressed(QString::fromStdString(empty));
        picture("after_rejected_file");
        tabs->setCurrentIndex(4);
        press(window, "ButtonGenerateProvinces");
        // Takes back the second generate, so the states and heights below are made from the first
        // provinces.
        window.Undo();
        picture("after_undo_of_generate");
        press(window, "ButtonGenerateStates");
        press(window, "HeightMapGenerate");
        // Given a path, so no file dialog is needed. Saving just before the close also leaves no
        // unsaved work for the window to ask about.
        window.SaveProjectAs(project);
        picture("saved");
        window.close();
    }
    {
        MainWindow window;
        window.show();
        picture("new_window");
        window.OpenProject(project);
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        tabs->setCurrentIndex(5);
        picture("opened_states");
        // Optional: without the variable the test ends after the reopened project. The project was
        // saved with provinces, states and heights only, so the remaining maps are made here
        // before the export.
        if (const char* readOnly = std::getenv("VELLMARK_READONLY_DIR")) {
            press(window, "ButtonWorldNormalUpdate");
            press(window, "ButtonGenerateColourMapTerrain");
            press(window, "ButtonGenerateRiverMap");
            press(window, "ButtonGenerateTerrain");
            tabs->setCurrentIndex(11);
            window.findChild<QLineEdit*>("TextBoxExportName")->setText("Day");
            window.workspace().ModFolder = readOnly;
            press(window, "ButtonExportToGame");
            picture("after_read_only_export");
        }
        window.workspace().LastExportedMod.clear();
        window.close();
    }
}

// Editing the world by clicking on the sample world: ten provinces moved into
// the neighbouring state, two states merged, a state given to another
// country, a capital moved, two undone, then the export. The edits and the
// exported state files they touch go to edits.txt beside the pictures.
TEST(Screenshots, EditTheWorld)
{
    const char* folder = std::getenv("VELLMARK_SCREENSHOTS");
    if (folder == nullptr)
        GTEST_SKIP() << "set VELLMARK_SCREENSHOTS to a folder to write the pictures";
    const QString out = QString::fromLatin1(folder) + QStringLiteral("/edit");
    std::filesystem::create_directories(out.toStdString());
    vm::test::ScratchDir dir;
    int shot = 0;
    MainWindow window;
    auto picture = [&](const char* what) {
        // The wait comes before the event run, so that a finished picture can still be painted
        // before the screen is copied.
        window.countriesView().waitForPicture();
        QApplication::processEvents();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(out + QStringLiteral("/%1_%2.png").arg(shot++, 2, 10, QLatin1Char('0')).arg(
                                                QString::fromLatin1(what)));
    };
    QTimer closer;
    closer.setInterval(150);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            picture(modal->windowTitle().toLatin1().constData());
            modal->close();
        }
    });
    closer.start();
    window.show();
    window.LandMapLoad_Pressed(QString::fromStdString(vm::ReferencePath("Samples/land.png")));
    window.TerrainLoad_Pressed(QString::fromStdString(vm::ReferencePath("Samples/terrain_input.png")));
    // The order matters: later maps are made from earlier ones, such as states from provinces.
    for (const char* button : {"ButtonProvSizeMerc", "ButtonGenerateProvinces", "ButtonGenerateStates",
                               "HeightMapGenerate", "ButtonWorldNormalUpdate", "ButtonGenerateColourMapTerrain",
                               "ButtonGenerateRiverMap", "ButtonGenerateTerrain"})
        press(window, button);
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(11);
    window.ShowCountries_Pressed();
    picture("countries");

    app::CountriesView& view = window.countriesView();
    // Filled edit by edit and written to disk on the last line, so a failed ASSERT on the way
    // leaves no new edits.txt.
    std::ostringstream report;
    // Turns a province id into a point to click: its first anchor, in map pixels rather than
    // screen pixels.
    auto at = [&](int province) {
        const cv::Point p = view.session().world().model.prov[static_cast<std::size_t>(province)].anchor[0];
        return QPoint(p.x, p.y);
    };
    // Two neighbouring states of one land mass, the first of at least 14 provinces.
    auto neighbours = [&](std::size_t least) {
        // Searches states by index, then their provinces, then those provinces' neighbours, and
        // returns the first hit. Ids above m.land and provinces without a state are passed over.
        // Only the first state must have the asked size; the second may be smaller. Both results
        // count from 0.
        const auto& m = view.session().world().model;
        for (std::size_t s = 0; s < m.states.size(); ++s) {
            if (m.states[s].size() < least)
                continue;
            for (int id : m.states[s])
                for (const auto& n : m.adj[static_cast<std::size_t>(id)])
                    if (n.id <= m.land && m.prov[static_cast<std::size_t>(n.id)].state >= 0 &&
                        m.prov[static_cast<std::size_t>(n.id)].state != static_cast<int>(s))
                        return std::make_pair(static_cast<int>(s), m.prov[static_cast<std::size_t>(n.id)].state);
        }
        // No such pair; the callers check the first value only, since both are -1 together.
        return std::make_pair(-1, -1);
    };

    // Ten provinces of a state, those nearest its neighbour, into the neighbour.
    {
        // With at least 14 provinces, ten can leave and four stay, and the resize to 10 below can
        // only shorten the list.
        const auto [from, to] = neighbours(14);
        ASSERT_GE(from, 0);
        const auto& m = view.session().world().model;
        // Distances are measured to this one province, the first listed in the target state, not
        // to the state's border or middle.
        const auto& into = m.prov[static_cast<std::size_t>(m.states[static_cast<std::size_t>(to)].front())];
        // A copy, so that sorting and cutting it leave the world's own list as it is.
        std::vector<int> ids = m.states[static_cast<std::size_t>(from)];
        std::sort(ids.begin(), ids.end(), [&](int a, int b) {
            // The squared distance sorts like the distance itself, so no root is taken: 3 across
            // and 4 down gives 25.
            auto d = [&](int id) {
                const auto& p = m.prov[static_cast<std::size_t>(id)];
                return (p.cx - into.cx) * (p.cx - into.cx) + (p.cy - into.cy) * (p.cy - into.cy);
            };
            return d(a) < d(b);
        });
        ids.resize(10);
        // Picks select single provinces while this is on; it is switched off again below because
        // the later edits pick whole states.
        view.setProvinceMode(true);
        for (std::size_t i = 0; i < ids.size(); ++i)
            view.pick(at(ids[i]), i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
        picture("ten_provinces_selected");
        // The edit itself happens inside this output statement, so removing the report line would
        // remove the move. Indexes count from 0, but the text and moveToState count from 1: index
        // 4 is state 5.
        report << "move ten provinces of state " << from + 1 << " into state " << to + 1 << ": "
               << view.moveToState(to + 1) << "\n";
        picture("ten_provinces_moved");
        view.setProvinceMode(false);
    }
    // Two neighbouring states merged.
    {
        // Searched afresh, on the world as the move above left it.
        const auto [a, b] = neighbours(2);
        ASSERT_GE(a, 0);
        const auto& m = view.session().world().model;
        view.pick(at(m.states[static_cast<std::size_t>(a)].front()), Qt::NoModifier);
        view.pick(at(m.states[static_cast<std::size_t>(b)].front()), Qt::ShiftModifier);
        picture("two_states_selected");
        report << "merge states " << a + 1 << " and " << b + 1 << ": " << view.mergeStates() << "\n";
        picture("merged");
    }
    // A state of the first country with two or more, given to the next country.
    {
        const auto& gm = view.session().world();
        // Asking for three states also serves the capital edit below, which needs country 0 to
        // have two. If country 0 gives one of three, it keeps two; if a later country gives,
        // country 0 receives, and one state becomes two.
        int from = -1;
        for (std::size_t k = 0; k < gm.countries.size() && from < 0; ++k)
            if (gm.countries[k].states.size() >= 3)
                from = static_cast<int>(k);
        ASSERT_GE(from, 0);
        const int state = gm.countries[static_cast<std::size_t>(from)].states.back();
        const int to = from == 0 ? 1 : 0;
        view.pick(at(gm.model.states[static_cast<std::size_t>(state)].front()), Qt::NoModifier);
        view.selectCountry(to);
        // The operands of << are evaluated left to right, so the state and both tags are written
        // before the edit runs. Nothing is read through gm after it.
        report << "give state " << state + 1 << " of " << gm.countries[static_cast<std::size_t>(from)].tag << " to "
               << gm.countries[static_cast<std::size_t>(to)].tag << ": " << view.giveToCountry() << "\n";
        picture("given");
    }
    // The capital of the first country moved to another of its states.
    {
        const auto& gm = view.session().world();
        const auto& c = gm.countries.front();
        // Picks a state that is not the capital: with states 4 and 7, capital 4 gives 7 and
        // capital 7 gives 4.
        const int state = c.states.front() == c.capital ? c.states.back() : c.states.front();
        view.pick(at(gm.model.states[static_cast<std::size_t>(state)].front()), Qt::NoModifier);
        // The old capital is written before setCapital changes it; calling setCapital in an
        // earlier statement could make the report show the new one twice.
        report << "capital of " << c.tag << " from state " << c.capital + 1 << " to " << state + 1 << ": "
               << view.setCapital() << "\n";
        picture("capital_moved");
    }
    // The newest edits go first: the capital move, then the given state. The moved provinces and
    // the merge stay, and are what the report and the export show.
    window.Undo();
    window.Undo();
    picture("two_undone");
    report << "edits kept:\n" << vm::EditsToJson(window.workspace().Edits);

    window.findChild<QLineEdit*>("TextBoxExportName")->setText("Edited");
    // The export goes into a folder named after the text box, here mods/Edited, so the path read
    // below must change with either value.
    window.workspace().ModFolder = dir.file("mods");
    press(window, "ButtonExportToGame");
    picture("exported");
    // Each entry is copied, whether or not an edit touched it. Without overwrite_existing a second
    // run into the same folder would throw; a missing states folder throws too and fails the test.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("mods/Edited/history/states")))
        std::filesystem::copy_file(e.path(), out.toStdString() + "/" + e.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    std::ofstream(out.toStdString() + "/edits.txt") << report.str();
}

} // namespace
