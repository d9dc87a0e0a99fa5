// The window's projects, undo and remembered controls, offscreen.
#include "GuiTestSupport.h"

#include "support/MatCompare.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using guitest::FakeWindow;
using vm::Display;

QAction* action(MainWindow& w, const char* name)
{
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

void trigger(MainWindow& w, const char* name)
{
    QAction* a = action(w, name);
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
}

// The map last put on a display, and whether it was shown as valid.
const vm::test::FakeUserInterface::Shown* lastShown(const FakeWindow& f, Display display)
{
    for (auto it = f.fake.shown.rbegin(); it != f.fake.shown.rend(); ++it)
        if (it->display == display)
            return &*it;
    return nullptr;
}

bool bannerShown(MainWindow& w, int tab)
{
    return !w.findChild<QLabel*>(QStringLiteral("StaleBanner%1").arg(tab))->isHidden();
}

// A small world loaded and its provinces made through the window's slots.
void makeProvinces(FakeWindow& f, const vm::test::ScratchDir& dir)
{
    const vm::test::SmallWorld world = vm::test::MakeSmallWorld(320, 192);
    MainWindow& w = *f.window;
    w.LandMapLoad_Pressed(QString::fromStdString(dir.write("land.png", world.land)));
    w.TerrainLoad_Pressed(QString::fromStdString(dir.write("terrain.png", world.terrain)));
    w.ProvSizeMerc_Pressed();
    w.findChild<QSpinBox*>("LandMinSize")->setValue(6);
    w.findChild<QSpinBox*>("LandMaxSize")->setValue(9);
    w.GenerateProvinces_Pressed();
    ASSERT_TRUE(w.workspace().ProvinceMapValid);
}

// Saved, started anew and opened again, the window shows the work as it
// was: maps, displays, figures, stale marks, controls and the title.
TEST(ProjectWindow, SaveNewAndOpenAgain)
{
    vm::test::ScratchDir dir;
    FakeWindow f;
    MainWindow& w = *f.window;
    makeProvinces(f, dir);
    w.ButtonGenerateStates_Pressed();
    w.ProvSizeUni_Pressed(); // the provinces and states are now stale
    w.findChild<QSlider*>("SliderStateVar")->setValue(33);
    w.findChild<QLineEdit*>("TextBoxExportName")->setText("Isles");
    ASSERT_TRUE(bannerShown(w, 4) && bannerShown(w, 5));
    EXPECT_TRUE(w.workUnsaved());

    const cv::Mat provinces = w.workspace().ProvinceMap.clone();
    ASSERT_FALSE(f.fake.notes.empty());
    const std::string figures = f.fake.notes.back().text; // the province counts
    f.fake.paths = {dir.file("work")}; // no extension: the project's is added
    trigger(w, "ActionSaveProjectAs");
    EXPECT_EQ(w.projectPath().toStdString(), dir.file("work.vmproj"));
    EXPECT_EQ(w.windowTitle(), "work.vmproj[*] - Vellmark v2.2.0.2 by Quillon");
    EXPECT_FALSE(w.workUnsaved());

    trigger(w, "ActionNewProject");
    EXPECT_FALSE(w.workspace().ProvinceMapValid);
    EXPECT_TRUE(w.workspace().ProvinceMap.empty());
    EXPECT_FALSE(bannerShown(w, 4));
    EXPECT_EQ(w.findChild<QSlider*>("SliderStateVar")->value(), 80);
    for (Display d : {Display::LandInput, Display::ProvinceMap, Display::StateMap, Display::ExportMap}) {
        ASSERT_NE(lastShown(f, d), nullptr);
        EXPECT_FALSE(lastShown(f, d)->valid);
    }
    EXPECT_EQ(f.fake.notes.back().text, "");
    EXPECT_EQ(w.windowTitle(), "Vellmark v2.2.0.2 by Quillon");

    f.fake.paths = {dir.file("work.vmproj")};
    trigger(w, "ActionOpenProject");
    EXPECT_TRUE(vm::test::SameMat(w.workspace().ProvinceMap, provinces));
    ASSERT_NE(lastShown(f, Display::ProvinceMap), nullptr);
    EXPECT_TRUE(lastShown(f, Display::ProvinceMap)->valid);
    EXPECT_TRUE(vm::test::SameMat(lastShown(f, Display::ProvinceMap)->map, provinces));
    EXPECT_TRUE(lastShown(f, Display::StateMap)->valid);
    EXPECT_EQ(f.fake.notes.back().text, figures);
    EXPECT_TRUE(bannerShown(w, 4) && bannerShown(w, 5));
    EXPECT_FALSE(bannerShown(w, 6));
    EXPECT_EQ(w.findChild<QTabWidget*>("tabWidget")->tabBar()->tabTextColor(4), QColor(170, 20, 20));
    EXPECT_EQ(w.findChild<QSlider*>("SliderStateVar")->value(), 33);
    EXPECT_EQ(w.findChild<QLineEdit*>("TextBoxExportName")->text(), "Isles");
    EXPECT_EQ(w.windowTitle(), "work.vmproj[*] - Vellmark v2.2.0.2 by Quillon");
    EXPECT_EQ(QSettings().value("projects/recent").toStringList(), QStringList{QString::fromStdString(dir.file("work.vmproj"))});

    // A file that is not a project: the message, and the work stays open.
    f.fake.paths = {dir.file("land.png")};
    trigger(w, "ActionOpenProject");
    ASSERT_NE(f.fake.lastMessage(), nullptr);
    EXPECT_EQ(f.fake.lastMessage()->title, "Project Error");
    EXPECT_TRUE(vm::test::SameMat(w.workspace().ProvinceMap, provinces));
    EXPECT_EQ(w.projectPath().toStdString(), dir.file("work.vmproj"));
    QSettings().clear();
}

// Undo of a generate brings back the map, its display and the stale marks;
// redo the press's result; Ctrl+Z and Ctrl+Y in the Edit menu.
TEST(ProjectWindow, UndoAndRedoOfAGenerate)
{
    vm::test::ScratchDir dir;
    FakeWindow f;
    MainWindow& w = *f.window;
    EXPECT_EQ(action(w, "ActionUndo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(action(w, "ActionRedo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    EXPECT_FALSE(action(w, "ActionUndo")->isEnabled());
    makeProvinces(f, dir);
    w.ButtonGenerateStates_Pressed();
    const cv::Mat first = w.workspace().ProvinceMap.clone();

    w.GenerateProvinces_Pressed();
    const cv::Mat second = w.workspace().ProvinceMap.clone();
    ASSERT_FALSE(vm::test::SameMat(first, second));
    EXPECT_TRUE(bannerShown(w, 5));
    EXPECT_EQ(action(w, "ActionUndo")->text(), "&Undo Generate Provinces");

    trigger(w, "ActionUndo");
    EXPECT_TRUE(vm::test::SameMat(w.workspace().ProvinceMap, first));
    EXPECT_TRUE(vm::test::SameMat(lastShown(f, Display::ProvinceMap)->map, first));
    EXPECT_FALSE(bannerShown(w, 5));
    EXPECT_TRUE(action(w, "ActionRedo")->isEnabled());

    trigger(w, "ActionRedo");
    EXPECT_TRUE(vm::test::SameMat(w.workspace().ProvinceMap, second));
    EXPECT_TRUE(vm::test::SameMat(lastShown(f, Display::ProvinceMap)->map, second));
    EXPECT_TRUE(bannerShown(w, 5));

    // A new press that changes a map ends redo.
    trigger(w, "ActionUndo");
    w.ButtonGenerateStates_Pressed();
    EXPECT_FALSE(action(w, "ActionRedo")->isEnabled());
}

// Closing with maps not saved or exported asks first: Cancel keeps the
// window open, Save writes the project, Discard closes.
TEST(ProjectWindow, ClosingWithUnsavedWorkAsks)
{
    vm::test::ScratchDir dir;
    FakeWindow f;
    MainWindow& w = *f.window;
    int asked = 0;
    int answer = QMessageBox::Cancel;
    w.askSaveDiscardCancel = [&] {
        ++asked;
        return answer;
    };
    EXPECT_TRUE(w.close()); // nothing made yet: no question
    EXPECT_EQ(asked, 0);

    makeProvinces(f, dir);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(asked, 1);

    answer = QMessageBox::Save;
    f.fake.paths = {}; // the save dialog cancelled: still open
    EXPECT_FALSE(w.close());
    f.fake.paths = {dir.file("closing.vmproj")};
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("closing.vmproj")));

    w.ProvSizeUni_Pressed();
    answer = QMessageBox::Discard;
    EXPECT_TRUE(w.close());
    EXPECT_EQ(asked, 4);
    QSettings().clear();
}

// Every control's value comes back in the next run of the program.
TEST(ProjectWindow, ControlsAreRememberedBetweenRuns)
{
    {
        FakeWindow f;
        f.window->findChild<QSpinBox*>("SeaMaxSize")->setValue(77);
        f.window->findChild<QSlider*>("SliderRiverWander")->setValue(3);
        f.window->findChild<QCheckBox*>("CheckBoxCountries")->setChecked(false);
        f.window->findChild<QLineEdit*>("TextBoxExportName")->setText("Remembered");
        f.window->close();
    }
    {
        FakeWindow f;
        EXPECT_EQ(f.window->findChild<QSpinBox*>("SeaMaxSize")->value(), 77);
        EXPECT_EQ(f.window->findChild<QSlider*>("SliderRiverWander")->value(), 3);
        EXPECT_FALSE(f.window->findChild<QCheckBox*>("CheckBoxCountries")->isChecked());
        EXPECT_FALSE(f.window->findChild<QSlider*>("SliderCountrySize")->isEnabled());
        EXPECT_EQ(f.window->findChild<QLineEdit*>("TextBoxExportName")->text(), "Remembered");
        EXPECT_EQ(f.window->workspace().form.value("SeaMaxSize"), 77);
        EXPECT_FALSE(f.window->findChild<QCheckBox*>("ProvRiverCross")->isEnabled());
    }
    QSettings().clear();
}

} // namespace
