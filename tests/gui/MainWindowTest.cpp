/*
 * Tests the main window from the outside: its form, shortcuts, button wiring, drops, stored
 * settings and the copying of values between widgets and workspace. Most tests build a FakeWindow,
 * whose scripted user records messages, dialogs and opened pages and supplies the chosen paths,
 * then find widgets by object name and act through press or drop. The QtUserInterface tests at the
 * end build a MainWindow without a fake and drive its own user interface. QSettings outlives a
 * window, so the tests that pick a mod folder or close the window clear it when done.
 */
#include "GuiTestSupport.h"
#include "core/HandlerGuard.h"

#include "app/HelpWindow.h"
#include "app/MapDisplay.h"
#include "support/ScratchDir.h"

#include <QSettings>
#include "core/Controls.h"

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

using guitest::FakeWindow;

// The search covers all descendants, and an open HelpWindow is a child of the window with a
// "tabWidget" of its own. The tests therefore look up the help tabs from the HelpWindow itself.
QTabWidget* tabs(MainWindow& w)
{
    return w.findChild<QTabWidget*>("tabWidget");
}

// Gives null when no descendant has both this name and this type, so a widget of the wrong class
// counts as missing.
template <class T>
T* child(MainWindow& w, const char* name)
{
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Emits released by name, which runs the connected slots before it returns. No mouse is simulated,
// so the button need not be visible. A failed ASSERT leaves just this helper, not the calling
// test.
void press(QObject* button)
{
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "released");
}

// Drops the given URLs on the window with the given tab open.
void drop(MainWindow& w, int tab, const QList<QUrl>& urls)
{
    // The current tab decides how a drop is handled, so it must be chosen before the events are
    // sent.
    tabs(w)->setCurrentIndex(tab);
    QMimeData mime;
    mime.setUrls(urls);
    // An empty list stands for a drop that carries no files at all, just text.
    if (urls.isEmpty())
        mime.setText("plain text");
    // As in a real drag, the drop goes to the widget that accepted the drag.
    QDragEnterEvent enter(QPoint(700, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QDropEvent event(QPointF(700, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

TEST(MainWindow, StartsOnItsFirstTab)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Vellmark v2.2.0.2 by Quillon");
    EXPECT_TRUE(w.acceptDrops());
    ASSERT_NE(tabs(w), nullptr);
    EXPECT_EQ(tabs(w)->currentIndex(), 0);
    // The tab widget is a little larger than the central widget that holds it, 1424 x 691 against
    // 1421 x 682.
    EXPECT_EQ(tabs(w)->geometry(), QRect(0, 0, 1424, 691));
    EXPECT_EQ(tabs(w)->parentWidget()->objectName(), "centralWidget");
    EXPECT_EQ(tabs(w)->parentWidget()->size(), QSize(1421, 682));

    for (const char* name :
         {"ProgressBarProvMap", "ProgressBarLandMap", "ProgressBarRiver", "ProgressBarTerrainMap", "ProgressBarExport"}) {
        auto* bar = child<QProgressBar>(w, name);
        ASSERT_NE(bar, nullptr) << name;
        // The window is never shown here, so isVisible() would be false for each child. isHidden()
        // tells whether the bar itself was hidden.
        EXPECT_TRUE(bar->isHidden()) << name;
        EXPECT_EQ(bar->value(), 0) << name;
        EXPECT_FALSE(bar->isTextVisible()) << name;
        EXPECT_EQ(bar->geometry(), QRect(9, 490, 1401, 23)) << name;
    }

    auto* riverCross = child<QCheckBox>(w, "ProvRiverCross");
    ASSERT_NE(riverCross, nullptr);
    EXPECT_FALSE(riverCross->isEnabled());
    EXPECT_FALSE(riverCross->isChecked());
}

TEST(MainWindow, TwelveTabsInPipelineOrder)
{
    struct Page {
        const char* object;
        const char* text;
        const char* display;
    };
    // The rows are in tab order, and the loop below uses the row number as tab index. The object
    // names follow no single pattern, so they are spelled out.
    const Page pages[] = {
        {"TabLandInput", "Land Input", "LandInputDisplay"},
        {"TabTerrainInput", "Terrain Input", "TerrainInputDisplay"},
        {"TabProvinceSizeInput", "Province Size Input", "ProvSizeInputDisplay"},
        {"BoundaryInputMap", "Boundary Input", "BoundaryInputDisplay"},
        {"TabProvinceMap", "Province Map", "ProvinceMapDisplay"},
        {"StateOutput", "State Output", "StateMapDisplay"},
        {"HeightMap", "Height Map", "HeightMapDisplay"},
        {"WorldNormal", "World Normal", "WorldNormalDisplay"},
        {"tab", "Colour Map", "ColourMapDisplay"},
        {"tab_2", "River Map", "RiverMapDisplay"},
        {"tab_3", "Terrain Map", "TerrainMapDisplay"},
        {"tab_4", "Export to Game", "ExportMapDisplay"},
    };
    FakeWindow f;
    QTabWidget* t = tabs(*f.window);
    // Stops here on a wrong count, because widget(i) gives null past the last tab.
    ASSERT_EQ(t->count(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(pages[i].text);
        EXPECT_EQ(t->tabText(i), pages[i].text);
        EXPECT_EQ(t->widget(i)->objectName(), pages[i].object);
        // The display must sit directly on its own page; one nested deeper or on another page is
        // not found.
        auto* display = t->widget(i)->findChild<QLabel*>(pages[i].display, Qt::FindDirectChildrenOnly);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->geometry(), QRect(5, 5, 1408, 512));
        EXPECT_TRUE(display->autoFillBackground());
        EXPECT_TRUE(display->text().isEmpty());
    }
}

// Country Size acts only with Countries ticked, and says so by being disabled.
// The form keeps its size; a window on a small screen (1280 x 720, or
// 1600 x 900 at 125%) is smaller and scrolls to every control.
TEST(MainWindow, FitsSmallScreensByScrolling)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    // Leaves 40 columns and 80 rows of a 1280 x 720 screen free, which gives the 1240 x 640 tried
    // first below.
    EXPECT_LE(w.minimumWidth(), 1280 - 40);
    EXPECT_LE(w.minimumHeight(), 720 - 80);
    // The window must be shown for the scroll area to lay out its viewport at the sizes set below.
    w.show();
    for (const QSize size : {QSize(1240, 640), QSize(800, 500)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        EXPECT_EQ(w.size(), size);
        auto* scroll = child<QScrollArea>(w, "FormScrollArea");
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget()->objectName(), "centralWidget");
        // The form is not squeezed into the smaller window; the scroll area shows a part of it.
        EXPECT_EQ(scroll->widget()->size(), QSize(1421, 682));
        // The farthest control is brought into view.
        QApplication::processEvents();
        QWidget* help = child<QWidget>(w, "HelpButton01");
        scroll->ensureWidgetVisible(help);
        // Coordinates relative to the viewport fall inside its rectangle exactly when the middle
        // of the button is scrolled into view.
        const QPoint atHelp = help->mapTo(scroll->viewport(), help->rect().center());
        EXPECT_TRUE(scroll->viewport()->rect().contains(atHelp)) << atHelp.x() << " " << atHelp.y();
    }
}

// F1 opens the current tab's help, Ctrl+Shift+O its Open button, and + - 0
// zoom the current map, the other tabs following.
TEST(MainWindow, Keys)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    // Uses EXPECT because ASSERT works just in functions that return nothing, and this one must
    // return the action.
    auto action = [&](const char* name) {
        QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    };
    EXPECT_EQ(action("ActionHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action("ActionOpenForTab")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    EXPECT_EQ(action("ActionZoomIn")->shortcut(), QKeySequence(Qt::Key_Plus));
    EXPECT_EQ(action("ActionZoomOut")->shortcut(), QKeySequence(Qt::Key_Minus));
    EXPECT_EQ(action("ActionZoomFit")->shortcut(), QKeySequence(Qt::Key_0));

    tabs(w)->setCurrentIndex(6);
    action("ActionHelp")->trigger();
    // Children are listed in the order they were added, so the newest help window is the last.
    HelpWindow* help = w.findChildren<HelpWindow*>().back();
    EXPECT_EQ(help->findChild<QTabWidget*>("tabWidget")->currentIndex(), 6);
    help->close();

    // The current tab's Open asks for its file.
    tabs(w)->setCurrentIndex(0);
    // No path was scripted, so the dialog is recorded and then counts as cancelled; nothing is
    // loaded.
    action("ActionOpenForTab")->trigger();
    ASSERT_FALSE(f.fake.dialogs.empty());
    EXPECT_EQ(f.fake.dialogs.back().caption, "Open Land Map");

    // Two maps of the same size: zooming one zooms the other the same way.
    const cv::Mat map(256, 704, CV_8UC3, cv::Scalar(40, 90, 160));
    // displayLabel returns a plain QLabel pointer, while zoom and centre belong to MapDisplay.
    auto* land = qobject_cast<MapDisplay*>(w.displayLabel(vm::Display::LandInput));
    auto* height = qobject_cast<MapDisplay*>(w.displayLabel(vm::Display::HeightMap));
    ASSERT_NE(land, nullptr);
    ASSERT_NE(height, nullptr);
    // The maps are set directly on the displays, which spares the test any loading. Tab 0 is
    // current, so the land map is the one the actions zoom and the height map the one that must
    // follow.
    land->setMap(map);
    height->setMap(map);
    action("ActionZoomIn")->trigger();
    action("ActionZoomIn")->trigger();
    // A zoom of 0.0 means fitted to the display, as the checks after ActionZoomFit show, so a
    // larger value means zoomed in.
    EXPECT_GT(land->zoom(), 0.0);
    EXPECT_DOUBLE_EQ(height->zoom(), land->zoom());
    EXPECT_EQ(height->centre(), land->centre());
    const double in = land->zoom();
    action("ActionZoomOut")->trigger();
    EXPECT_LT(land->zoom(), in);
    EXPECT_DOUBLE_EQ(height->zoom(), land->zoom());
    action("ActionZoomFit")->trigger();
    EXPECT_EQ(land->zoom(), 0.0);
    EXPECT_EQ(height->zoom(), 0.0);
}

// The Export to Game tab names the mod folder and lets the modder pick another.
TEST(MainWindow, ModFolderOnTheExportTab)
{
    vm::test::ScratchDir dir;
    FakeWindow f;
    MainWindow& w = *f.window;
    auto* path = child<QLineEdit>(w, "ModFolderPath");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_FALSE(path->text().isEmpty());
    // One answer for two presses: the first Browse takes this path and the second finds none left,
    // which is a cancelled dialog.
    f.fake.paths = {dir.file("mods")};
    press(child<QPushButton>(w, "ButtonModFolderBrowse"));
    EXPECT_EQ(f.fake.dialogs.back().kind, "folder");
    EXPECT_EQ(w.workspace().ModFolder, dir.file("mods"));
    EXPECT_EQ(path->text(), QString::fromStdString(dir.file("mods")));
    // Cancelled: it stays.
    press(child<QPushButton>(w, "ButtonModFolderBrowse"));
    EXPECT_EQ(w.workspace().ModFolder, dir.file("mods"));
    // Removes the stored folder, so that windows built by later tests start from their defaults.
    QSettings().clear();
}

// Toggles Countries off and on again, so the link is checked in both directions and not just in
// the state the window starts with.
TEST(MainWindow, CountrySizeFollowsCountries)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    auto* countries = w.findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries"));
    QWidget* size = w.findChild<QWidget*>(QStringLiteral("SliderCountrySize"));
    ASSERT_TRUE(countries && size);
    EXPECT_TRUE(size->isEnabled());
    countries->setChecked(false);
    EXPECT_FALSE(size->isEnabled());
    countries->setChecked(true);
    EXPECT_TRUE(size->isEnabled());
}

// Holds the built form against vm::ControlTable, the table that describes it. For each row the
// test checks place, enabled state, group, tab and caption, and then, by kind, the range and the
// start value. A control added to the table is covered without a change here.
TEST(MainWindow, EveryControlOfTheTable)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    for (const vm::ControlSpec& c : vm::ControlTable()) {
        SCOPED_TRACE(c.name);
        QWidget* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        // A slider shares its room with its value, at its right end.
        const QRect room(c.geometry.x, c.geometry.y, c.geometry.width, c.geometry.height);
        if (c.kind == vm::ControlKind::Slider) {
            auto* value = w.findChild<QLabel*>(QString::fromLatin1(c.name) + "Value");
            ASSERT_NE(value, nullptr);
            // The slider starts at the left edge of its room and must end before its value label
            // begins, and the label must stay within the room. A slider that took the whole room
            // would lie under its own number.
            EXPECT_EQ(widget->geometry().left(), room.left());
            EXPECT_TRUE(room.contains(value->geometry())) << value->geometry().x();
            EXPECT_LT(widget->geometry().right(), value->geometry().left());
            EXPECT_EQ(value->text(), QString::number(c.start));
        } else {
            EXPECT_EQ(widget->geometry(), room);
        }
        EXPECT_EQ(widget->isEnabled(), c.enabled);

        // Each control sits in a group box and each group box directly on a tab page, so two steps
        // up from the widget lead to the page that indexOf can find.
        auto* group = qobject_cast<QGroupBox*>(widget->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->objectName(), c.group);
        EXPECT_EQ(tabs(w)->indexOf(group->parentWidget()), c.tab);

        // The caption is a separate label in the same group, left of the control.
        bool captioned = false;
        for (QLabel* label : group->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->text() == c.caption) {
                captioned = true;
                // QRect::right() is the last column inside the rectangle, so the caption may
                // overlap the control by one column at most.
                EXPECT_LE(label->geometry().right(), widget->geometry().left());
            }
        }
        EXPECT_TRUE(captioned);

        // Each kind is cast to its widget class first, so a table row built as another kind of
        // widget fails at the ASSERT.
        switch (c.kind) {
        case vm::ControlKind::SpinBox: {
            auto* spin = qobject_cast<QSpinBox*>(widget);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), c.minimum);
            EXPECT_EQ(spin->maximum(), c.maximum);
            EXPECT_EQ(spin->value(), c.start);
            break;
        }
        case vm::ControlKind::Slider: {
            auto* slider = qobject_cast<QSlider*>(widget);
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->orientation(), Qt::Horizontal);
            EXPECT_EQ(slider->minimum(), c.minimum);
            EXPECT_EQ(slider->maximum(), c.maximum);
            EXPECT_EQ(slider->value(), c.start);
            break;
        }
        case vm::ControlKind::CheckBox: {
            auto* check = qobject_cast<QCheckBox*>(widget);
            ASSERT_NE(check, nullptr);
            // A check box keeps its state in the same number as the other controls: 0 is unticked,
            // anything else ticked.
            EXPECT_EQ(check->isChecked(), c.start != 0);
            EXPECT_TRUE(check->text().isEmpty());
            break;
        }
        case vm::ControlKind::LineEdit: {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->text().isEmpty());
            break;
        }
        }
    }
}

// Checks which widgets cover others where they share the same area, such as the Key box and the
// progress bars on top of the maps. An order changed by mistake would hide them behind the
// picture.
TEST(MainWindow, StackingOverTheDisplays)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    auto* key = child<QGroupBox>(w, "groupBox_23");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->title(), "Key");
    EXPECT_EQ(key->geometry(), QRect(10, 10, 131, 41));
    EXPECT_TRUE(key->autoFillBackground());

    // Later siblings are drawn over earlier ones.
    auto above = [](QObject* upper, QObject* lower) {
        // A parent's list of children is also its drawing order. The comparison has a meaning just
        // for two widgets with the same parent.
        const QObjectList order = upper->parent()->children();
        return order.indexOf(upper) > order.indexOf(lower);
    };
    EXPECT_TRUE(above(key, child<QLabel>(w, "HeightMapDisplay")));
    EXPECT_TRUE(above(child<QProgressBar>(w, "ProgressBarLandMap"), child<QLabel>(w, "LandInputDisplay")));
    // The Terrain Map page raises its progress bar, display and group in that order.
    EXPECT_TRUE(above(child<QLabel>(w, "TerrainMapDisplay"), child<QProgressBar>(w, "ProgressBarTerrainMap")));
    // Together with the check before it this fixes the whole order: progress bar lowest, then the
    // display, then the group.
    EXPECT_TRUE(above(child<QGroupBox>(w, "groupBox_12"), child<QLabel>(w, "TerrainMapDisplay")));
}

// Finds out how the buttons are connected by taking the connections apart. The first table is
// removed pair by pair and the Open buttons are tried and then disconnected, so the sweep at the
// end must find no push button still connected to the window. A new button wired by released() has
// to be added to one of the two tables.
TEST(MainWindow, ButtonsAreWiredToTheirSlots)
{
    struct Wire {
        const char* widget;
        const char* slot;
    };
    // The slot texts must match the declared signatures, since a connection made by name is also
    // removed by name.
    const Wire wiring[] = {
        {"HelpButton01", "OpenHelpWindow()"},
        {"ButtonModFolderBrowse", "BrowseModFolder()"},
        {"HelpButton01_2", "DiscordButton()"},
        {"HelpButton01_3", "DonateButton()"},
        {"ButtonExportOpenFile", "ExportOpenFile_Pressed()"},
        {"ButtonExportToGame", "ExportToGame_Pressed()"},
        {"ButtonCheckMod", "CheckMod_Pressed()"},
        {"ButtonStateOpenFile", "ButtonStateOpenFile_Pressed()"},
        {"ButtonGenerateStates", "ButtonGenerateStates_Pressed()"},
        {"ButtonGenerateTerrain", "ButtonGenerateTerrain_Pressed()"},
        {"ButtonTerrainMapOpenFile", "ButtonTerrainMapOpenFile_Pressed()"},
        {"ButtonRiverOutputOpenFile", "ButtonRiverOutputOpenFile_Pressed()"},
        {"ButtonGenerateRiverMap", "ButtonGenerateRiverMap_Pressed()"},
        {"ButtonColourMapImageOutputFolder", "ButtonColourMapImageOutputFolder_Pressed()"},
        {"ButtonGenerateColourMapTerrain", "ButtonGenerateColourMapTerrain_Pressed()"},
        {"ButtonWorldNormalSave", "WorldNormalSave_Pressed()"},
        {"ButtonWorldNormalUpdate", "WorldNormalUpdate_Pressed()"},
        {"HeightMapGenerate", "HeightMapGenerate_Pressed()"},
        {"HeightMapSaveToFile", "HeightMapSaveToFile_Pressed()"},
        {"HeightMapScaleUpdate", "HeightMapScaleUpdate_Pressed()"},
        {"SeaLevelIndicator", "HeightMapIndicator()"},
        {"ButtonTerrainPlains", "TerrainPlains_Pressed()"},
        {"ButtonTerrainSave", "TerrainSave_Pressed()"},
        {"ButtonProvinceSave", "ProvinceSave_Pressed()"},
        {"ButtonGenerateProvinces", "GenerateProvinces_Pressed()"},
        {"ButtonProvSizeMerc", "ProvSizeMerc_Pressed()"},
        {"ButtonProvSizeSave", "ProvSizeSave_Pressed()"},
        {"ButtonProvSizeUni", "ProvSizeUni_Pressed()"},
        {"ButtonLandMapSave", "LandMapSave_Pressed()"},
        {"ButtonLandHeightMapOpenFile", "LandHeightMapOpenFile_Pressed()"},
        {"ButtonLandHeightMapLoad", "LandHeightMapLoad_Pressed()"},
    };
    FakeWindow f;
    MainWindow& w = *f.window;
    for (const Wire& wire : wiring) {
        SCOPED_TRACE(wire.widget);
        auto* button = child<QAbstractButton>(w, wire.widget);
        ASSERT_NE(button, nullptr);
        const QByteArray slot = QByteArray("1") + wire.slot; // what SLOT() makes
        // Disconnecting succeeds once for exactly this released() -> slot pair,
        // and afterwards nothing else of the window hangs on the signal.
        EXPECT_TRUE(QObject::disconnect(button, SIGNAL(released()), &w, slot.constData()));
        // A null slot matches any slot of the window, so a false result means that nothing is left
        // on this signal. A button wired twice, or to a second slot, is caught here.
        EXPECT_FALSE(QObject::disconnect(button, SIGNAL(released()), &w, nullptr));
    }
    // The Open... buttons open their tab's loader with its file dialog, the
    // same loader a drop on the tab calls.
    const struct {
        const char* button;
        // The dialog titles expected from one press, in order. With the dialog cancelled, each
        // loader here asks just once.
        std::vector<std::string> captions;
    } opens[] = {
        {"ButtonLandMapOpen", {"Open Land Map"}},
        {"ButtonTerrainOpen", {"Open Terrain Map"}},
        {"ButtonProvSizeOpen", {"Open Province Size Map"}},
        {"ButtonBoundaryOpen", {"Open Boundary Map"}},
        {"ButtonProvincesOpen", {"Open Provinces"}},
        {"ButtonHeightMapOpen", {"Open Height Map"}},
        {"ButtonColourMapOpen", {"Open Image"}},
        {"ButtonRiverMapOpen", {"Open River Map"}},
        {"ButtonTerrainMapOpen", {"Open Terrain Map"}},
    };
    // The loaders of maps drawn over the land map want one first.
    w.workspace().LandMap = cv::Mat(64, 64, CV_8UC3, cv::Scalar(0, 255, 0));
    // Without a valid land map some loaders would stop before they reach their file dialog.
    w.workspace().LandMapValid = true;
    for (const auto& o : opens) {
        SCOPED_TRACE(o.button);
        auto* button = child<QAbstractButton>(w, o.button);
        ASSERT_NE(button, nullptr);
        // Clears what earlier buttons left, so the titles gathered below belong to this press
        // alone.
        f.fake.dialogs.clear();
        f.fake.paths.clear(); // cancelled
        emit button->released();
        std::vector<std::string> captions;
        for (const auto& d : f.fake.dialogs)
            captions.push_back(d.caption);
        EXPECT_EQ(captions, o.captions);
        ASSERT_FALSE(f.fake.dialogs.empty());
        // Province maps are offered as bitmaps and the other maps as PNG, among whatever else the
        // filter holds.
        EXPECT_NE(f.fake.dialogs[0].filter.find(o.captions[0] == "Open Provinces" ? "*.bmp" : "*.png"),
                  std::string::npos)
            << f.fake.dialogs[0].filter;
        // Drops this button's connection as well, or the sweep below would report it.
        QObject::disconnect(button, SIGNAL(released()), &w, nullptr);
    }
    // No other push button of the window is wired to it.
    for (QPushButton* button : w.findChildren<QPushButton*>())
        EXPECT_FALSE(QObject::disconnect(button, SIGNAL(released()), &w, nullptr)) << button->objectName().toStdString();
}

TEST(MainWindow, WebButtonsOpenTheirPages)
{
    FakeWindow f;
    press(child<QPushButton>(*f.window, "HelpButton01_2"));
    press(child<QPushButton>(*f.window, "HelpButton01_3"));
    ASSERT_EQ(f.fake.urls.size(), 2u);
    // The fake user records the address instead of opening a browser. The order follows the two
    // presses.
    EXPECT_EQ(f.fake.urls[0], VELLMARK_COMMUNITY_URL);
    EXPECT_EQ(f.fake.urls[1], VELLMARK_DONATION_URL);
    EXPECT_TRUE(f.fake.messages.empty());
}

TEST(MainWindow, HelpButtonOpensANewHelpWindowEachTime)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    press(child<QPushButton>(w, "HelpButton01"));
    ASSERT_EQ(w.findChildren<HelpWindow*>().size(), 1);
    // Kept so that the second window can be told apart from this one below.
    HelpWindow* first = w.findChildren<HelpWindow*>().front();
    EXPECT_TRUE(first->isVisible());
    // The help must not block the main window, as the modder reads it while working there.
    EXPECT_FALSE(first->isModal());
    auto* firstTabs = first->findChild<QTabWidget*>("tabWidget");
    // Moves the first window away from page 0, so that a second window that reused or reset it
    // would be noticed. This button opens page 6.
    QMetaObject::invokeMethod(first->findChild<QPushButton*>("pushButton_7"), "released");
    EXPECT_EQ(firstTabs->currentIndex(), 6);

    press(child<QPushButton>(w, "HelpButton01"));
    const QList<HelpWindow*> windows = w.findChildren<HelpWindow*>();
    ASSERT_EQ(windows.size(), 2);
    for (HelpWindow* h : windows) {
        EXPECT_TRUE(h->isVisible());
        // The main window is still on its first tab, so the new help window opens on page 0.
        if (h != first) {
            EXPECT_EQ(h->findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
        }
    }
    EXPECT_EQ(firstTabs->currentIndex(), 6);

    // Help opens on the page of the tab the modder is on.
    tabs(w)->setCurrentIndex(9);
    press(child<QPushButton>(w, "HelpButton01"));
    HelpWindow* third = w.findChildren<HelpWindow*>().back();
    EXPECT_EQ(third->findChild<QTabWidget*>("tabWidget")->currentIndex(), 9);
}

// The last tab and the game's mod folder come back in the next run.
TEST(MainWindow, RemembersItsTabAndModFolderBetweenRuns)
{
    // Supplies a folder path for the test to store, so the stored value differs from the default.
    vm::test::ScratchDir dir;
    {
        FakeWindow f;
        tabs(*f.window)->setCurrentIndex(7);
        f.window->workspace().ModFolder = dir.file("");
        // The first window is closed and destroyed before the second one is built, so tab and
        // folder have to come back from the stored settings.
        f.window->close();
    }
    {
        FakeWindow f;
        EXPECT_EQ(tabs(*f.window)->currentIndex(), 7);
        EXPECT_EQ(f.window->workspace().ModFolder, dir.file(""));
    }
    // Otherwise later tests would start on tab 7 with this folder.
    QSettings().clear();
}

// A user that changes the form while a handler runs, as handlers do.
struct FormChangingUser : vm::test::FakeUserInterface {
    // Run from inside information(), and so while the handler that shows the message is still
    // active. An empty function is skipped.
    std::function<void()> duringHandler;
    void information(const std::string& title, const std::string& text) override
    {
        // The message is recorded first, as with the plain fake, and the form is changed after
        // that.
        FakeUserInterface::information(title, text);
        if (duringHandler)
            duringHandler();
    }
};

// Follows the form through one whole slot call. Each widget is set to something other than its
// start value, the handler finds these values in the workspace and overwrites them, and the
// widgets must show the new values once the slot has returned.
TEST(MainWindow, SlotsCopyTheFormBothWays)
{
    FormChangingUser user;
    MainWindow w(nullptr, &user);
    vm::Workspace& ws = w.workspace();
    const auto& table = vm::ControlTable();
    // Picks a value that differs from the start: in a range of 0 to 10, a control that starts at 3
    // is set to 10, and one that starts at 10 is set to 0. Without a difference, a missing copy
    // would not show.
    auto other = [](const vm::ControlSpec& c) { return c.start == c.maximum ? c.minimum : c.maximum; };

    // Widget values reach the workspace before the handler runs...
    for (const vm::ControlSpec& c : table) {
        QWidget* widget = w.findChild<QWidget*>(c.name);
        switch (c.kind) {
        case vm::ControlKind::SpinBox: static_cast<QSpinBox*>(widget)->setValue(other(c)); break;
        case vm::ControlKind::Slider: static_cast<QSlider*>(widget)->setValue(other(c)); break;
        // Ticks a box that starts unticked and unticks one that starts ticked.
        case vm::ControlKind::CheckBox: static_cast<QCheckBox*>(widget)->setChecked(c.start == 0); break;
        case vm::ControlKind::LineEdit: static_cast<QLineEdit*>(widget)->setText(QString("typed ") + c.name); break;
        }
    }
    // The checks inside the handler count for nothing if it never runs, so this flag is asserted
    // after the drop.
    bool handlerRan = false;
    user.duringHandler = [&] {
        handlerRan = true;
        for (const vm::ControlSpec& c : table) {
            SCOPED_TRACE(c.name);
            if (c.kind == vm::ControlKind::LineEdit) {
                EXPECT_EQ(ws.form.text(c.name), std::string("typed ") + c.name);
            } else if (c.kind == vm::ControlKind::CheckBox) {
                EXPECT_EQ(ws.form.checked(c.name), c.start == 0);
            } else {
                EXPECT_EQ(ws.form.value(c.name), other(c));
            }
            // ...and what the handler leaves in the workspace reaches the widgets.
            ws.form.setValue(c.name, c.start);
            // Number and text are set for each control whatever its kind. The checks after the
            // drop look just at the part its widget can show.
            ws.form.setText(c.name, std::string("set ") + c.name);
            // Turns the starting state around, so a state that is not copied back is noticed.
            ws.form.setEnabled(c.name, !c.enabled);
        }
    };
    // Tab 5, State Output, takes no files and answers a drop with a message. That message is what
    // calls duringHandler.
    drop(w, 5, {}); // a slot whose handler only shows a message
    ASSERT_TRUE(handlerRan);

    for (const vm::ControlSpec& c : table) {
        SCOPED_TRACE(c.name);
        QWidget* widget = w.findChild<QWidget*>(c.name);
        // The state left in the form must hold even for SliderCountrySize, which is also switched
        // when CheckBoxCountries is ticked or unticked.
        EXPECT_EQ(widget->isEnabled(), !c.enabled);
        switch (c.kind) {
        case vm::ControlKind::SpinBox: EXPECT_EQ(static_cast<QSpinBox*>(widget)->value(), c.start); break;
        case vm::ControlKind::Slider: EXPECT_EQ(static_cast<QSlider*>(widget)->value(), c.start); break;
        case vm::ControlKind::CheckBox: EXPECT_EQ(static_cast<QCheckBox*>(widget)->isChecked(), c.start != 0); break;
        case vm::ControlKind::LineEdit:
            EXPECT_EQ(static_cast<QLineEdit*>(widget)->text().toStdString(), std::string("set ") + c.name);
            break;
        }
    }
}

// Each refused drop must give exactly one message and leave the land map invalid. The rows also
// fix which check comes first: three files on tab 5 are answered with "Cannot Load File" and not
// with "Too Many Files".
TEST(MainWindow, DropsAreCheckedBeforeAnyLoaderRuns)
{
    struct Case {
        int tab;
        QList<QUrl> urls;
        const char* title;
        const char* text;
    };
    const QUrl land = QUrl::fromLocalFile("/maps/land.bmp");
    const QUrl other = QUrl::fromLocalFile("/maps/other.png");
    // Tab 0 takes one file and tab 4 takes two. A web address is refused even though it ends in
    // .bmp, and so is a drop without any file. On tab 4 the name provinces.BMP is refused for its
    // capital letters.
    const Case cases[] = {
        {0, {land, other}, "Too Many Files", "This tab only accepts 1 file(s)."},
        {4, {land, other, QUrl::fromLocalFile("/maps/definition.csv")}, "Too Many Files",
         "This tab only accepts 2 file(s)."},
        {5, {land, other, land}, "Cannot Load File", "This tab cannot load files"},
        {0, {QUrl::fromLocalFile("/maps/land.jpeg")}, "Invalid File", "Please load a 24-bit bitmap image."},
        {0, {QUrl("https://example.org/land.bmp")}, "Invalid File", "Please load a 24-bit bitmap image."},
        {0, {}, "Invalid File", "Please load a 24-bit bitmap image."},
        {4, {QUrl::fromLocalFile("/maps/provinces.BMP")}, "Invalid File(s)",
         "Please load a 24-bit bitmap image and/or an csv file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new window for each row keeps the message count at one.
        FakeWindow f;
        drop(*f.window, c.tab, c.urls);
        ASSERT_EQ(f.fake.messages.size(), 1u);
        EXPECT_EQ(f.fake.messages[0].title, c.title);
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the message begins with the expected text. The message may go on after it.
        EXPECT_EQ(f.fake.messages[0].text.rfind(c.text, 0), 0u) << f.fake.messages[0].text;
        EXPECT_FALSE(f.window->workspace().LandMapValid);
    }
}

// Makes one handler fail with std::bad_alloc and checks the report as well as the damage: the map
// of the failed step becomes invalid, while the others stay valid. One row enters by a button and
// the other by a drop, so both ways in are covered.
TEST(MainWindow, AButtonOrDropThatRunsOutOfMemoryIsReported)
{
    struct Case {
        const char* handler;
        std::function<void(MainWindow&)> act;
        const char* text;
    };
    const Case cases[] = {
        {"ProvSizeMerc_Pressed", [](MainWindow& w) { press(child<QPushButton>(w, "ButtonProvSizeMerc")); },
         "The Province Size Input step stopped on a 128 x 64 map: there is not enough memory.\n"
         "Its map has been left invalid; every other map is kept."},
        {"TerrainLoad_Pressed", [](MainWindow& w) { drop(w, 1, {QUrl::fromLocalFile("/maps/terrain.png")}); },
         "The Terrain Input step stopped on a 128 x 64 map: there is not enough memory.\n"
         "Its map has been left invalid; every other map is kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        FakeWindow f;
        vm::Workspace& ws = f.window->workspace();
        // cv::Mat takes the rows first, so 64 rows by 128 columns appear in the message as 128 x
        // 64.
        ws.LandMap = cv::Mat(64, 128, CV_8UC3, cv::Scalar(0, 0, 0));
        // The flags start out true, so a flag that is false afterwards was cleared by the failed
        // step.
        ws.LandMapValid = ws.ProvSizeValid = ws.TerrainInputValid = true;
        // The hook is given the name of each handler and throws for the one under test, leaving
        // others undisturbed.
        vm::SetHandlerFaultHook([&](const std::string& handler) {
            if (handler == c.handler)
                throw std::bad_alloc();
        });
        c.act(*f.window);
        // The hook is not tied to this window and refers to variables of this loop pass, so it has
        // to be removed before the pass ends.
        vm::SetHandlerFaultHook(nullptr);
        ASSERT_EQ(f.fake.messages.size(), 1u);
        EXPECT_EQ(f.fake.messages[0].title, "Memory Error");
        EXPECT_EQ(f.fake.messages[0].text, c.text);
        // Expected false in the row where this step failed and true in the other. Wrapping the
        // name in std::string compares the text and not the pointers.
        EXPECT_EQ(ws.ProvSizeValid, std::string(c.handler) != "ProvSizeMerc_Pressed");
        EXPECT_EQ(ws.TerrainInputValid, std::string(c.handler) != "TerrainLoad_Pressed");
        EXPECT_TRUE(ws.LandMapValid);
    }
}

TEST(MainWindow, DragsAreAcceptedWhateverTheyCarry)
{
    FakeWindow f;
    QMimeData mime;
    mime.setText("anything");
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Clears the accepted flag beforehand, so that it can be set again just by the window's own
    // handling.
    event.ignore();
    QCoreApplication::sendEvent(f.window.get(), &event);
    EXPECT_TRUE(event.isAccepted());
}

// The window's own user: only the parts that open no dialog and no browser.
TEST(QtUserInterface, DrivesTheWindowsProgressBarsAndDisplays)
{
    // Built without a user, so the window uses its own. A call that opened a dialog here would
    // wait for somebody to answer it.
    MainWindow w;
    vm::UserInterface& ui = w.workspace().ui;
    struct Case {
        vm::ProgressBar bar;
        const char* name;
    };
    const Case cases[] = {
        {vm::ProgressBar::ProvMap, "ProgressBarProvMap"},
        {vm::ProgressBar::LandMap, "ProgressBarLandMap"},
        {vm::ProgressBar::River, "ProgressBarRiver"},
        {vm::ProgressBar::TerrainMap, "ProgressBarTerrainMap"},
        {vm::ProgressBar::Export, "ProgressBarExport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = child<QProgressBar>(w, c.name);
        ui.showProgress(c.bar);
        // The window itself is never shown, so the bar's own hidden flag is checked and not its
        // visibility.
        EXPECT_FALSE(bar->isHidden());
        ui.setProgress(c.bar, 42);
        EXPECT_EQ(bar->value(), 42);
        ui.hideProgress(c.bar);
        EXPECT_TRUE(bar->isHidden());
    }

    // 2048 rows by 5632 columns is four times the display in both directions, so the map fills it
    // without bars and the pixel read below is certain to be map.
    ui.showMap(cv::Mat(2048, 5632, CV_8UC3, cv::Scalar(0, 255, 0)), vm::Display::RiverMap, true);
    EXPECT_EQ(guitest::shownImage(w.displayLabel(vm::Display::RiverMap)).pixel(700, 256), qRgb(0, 255, 0));
}

// The checker's findings: a dialog whose text can be selected and copied.
TEST(QtUserInterface, ShowsAReportToReadAndCopy)
{
    MainWindow w;
    const QString text = "ERROR x-crossing: Map invalid X crossing\n1 error, 0 warnings\n";
    // These start empty and false, so the checks at the end fail if the dialog never appeared.
    QString shown, title;
    bool readOnly = false, selectable = false;
    // Queued before showReport is called, because that call does not return while its dialog is
    // open. The dialog's own event loop then runs this function.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // Everything needed later is copied out now, as the dialog may be gone when showReport
        // returns.
        title = dialog->windowTitle();
        if (auto* box = dialog->findChild<QPlainTextEdit*>("ReportText")) {
            shown = box->toPlainText();
            readOnly = box->isReadOnly();
            selectable = box->textInteractionFlags() & Qt::TextSelectableByMouse;
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "Copy All")
                button->click();
        // Closes the dialog, without which showReport would never return and the test would hang.
        dialog->accept();
    });
    w.workspace().ui.showReport("Check Mod", text.toStdString());
    EXPECT_EQ(title, "Check Mod");
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(selectable);
    // The copied text must match the whole report, line breaks included.
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

} // namespace
