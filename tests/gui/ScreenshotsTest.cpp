// Pictures of every tab before and after its step, at the window's own size,
// for reading by eye (clipped texts, overlapping widgets). Written only when
// VELLMARK_SCREENSHOTS names a folder: ctest skips it.
#include "GuiTestSupport.h"

#include "core/Reference.h"
#include "support/ScratchDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>

namespace {

void press(MainWindow& window, const char* button)
{
    auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    emit b->released();
}

TEST(Screenshots, EveryTabBeforeAndAfterItsStep)
{
    const char* folder = std::getenv("VELLMARK_SCREENSHOTS");
    if (folder == nullptr)
        GTEST_SKIP() << "set VELLMARK_SCREENSHOTS to a folder to write the pictures";
    std::filesystem::create_directories(folder);
    vm::test::ScratchDir dir;
    // The window's own user interface, so the displays show the maps; each
    // message box is pictured and closed as it comes.
    MainWindow window;
    int boxes = 0;
    QTimer closer;
    closer.setInterval(100);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The whole screen too: where the box is, and whether it fits.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromLatin1(folder) + QStringLiteral("/screen_message%1.png").arg(boxes));
            modal->grab().save(QString::fromLatin1(folder) + QStringLiteral("/message%1.png").arg(boxes++));
            modal->close();
        }
    });
    closer.start();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_NE(tabs, nullptr);
    const QString land = QString::fromStdString(vm::ReferencePath("Samples/land.png"));
    const QString terrain = QString::fromStdString(vm::ReferencePath("Samples/terrain_input.png"));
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
            window.findChild<QLineEdit*>("TextBoxExportName")->setText("Sample");
            window.workspace().ModFolder = dir.file("");
            press(window, "ButtonExportToGame");
        },
    };
    window.show();
    for (int tab = 0; tab < 12; ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        const std::string name = std::string(folder) + "/tab" + (tab < 10 ? "0" : "") + std::to_string(tab);
        ASSERT_TRUE(window.grab().save(QString::fromStdString(name + "_before.png")));
        steps[tab]();
        QApplication::processEvents();
        ASSERT_TRUE(window.grab().save(QString::fromStdString(name + "_after.png")));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromStdString(name + "_screen.png"));
    }
    // Regenerated provinces: the tabs made from them say they are stale.
    press(window, "ButtonGenerateProvinces");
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
    int shot = 0;
    auto picture = [&](const char* what) {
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
    const QString land = QString::fromStdString(vm::ReferencePath("Samples/land.png"));
    const QString terrain = QString::fromStdString(vm::ReferencePath("Samples/terrain_input.png"));
    const QString project = QString::fromStdString(dir.file("day.vmproj"));
    {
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
        std::ofstream(empty).close();
        tabs->setCurrentIndex(0);
        window.LandMapLoad_Pressed(QString::fromStdString(empty));
        picture("after_rejected_file");
        tabs->setCurrentIndex(4);
        press(window, "ButtonGenerateProvinces");
        window.Undo();
        picture("after_undo_of_generate");
        press(window, "ButtonGenerateStates");
        press(window, "HeightMapGenerate");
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

} // namespace
