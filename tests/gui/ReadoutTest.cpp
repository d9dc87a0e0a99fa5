#include "GuiTestSupport.h"

#include "app/MapDisplay.h"
#include "app/Readout.h"
#include "imaging/Palettes.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>

namespace {

using guitest::FakeWindow;

// A 320 x 160 world, letterboxed left and right in the 2.75 : 1 frame (60
// frame columns each side; 3.2 label pixels per map pixel): land province 1
// on the left half in state 1, sea province 2 on the right, lake province 3
// in the top right corner, and a block of a colour no province has.
const cv::Vec3b kLand(10, 20, 30), kSea(200, 0, 0), kLake(250, 250, 0), kStray(1, 2, 3);

void loadWorld(MainWindow& w)
{
    vm::Workspace& ws = w.workspace();
    ws.ProvinceMap = cv::Mat(160, 320, CV_8UC3, cv::Scalar(kSea[0], kSea[1], kSea[2]));
    ws.ProvinceMap(cv::Rect(0, 0, 160, 160)).setTo(cv::Scalar(kLand[0], kLand[1], kLand[2]));
    ws.ProvinceMap(cv::Rect(280, 0, 40, 40)).setTo(cv::Scalar(kLake[0], kLake[1], kLake[2]));
    ws.ProvinceMap(cv::Rect(150, 150, 10, 10)).setTo(cv::Scalar(kStray[0], kStray[1], kStray[2]));
    vm::Prov land, sea, lake;
    land.Colour = kLand;
    land.Coastal = true;
    land.TerrainColour = vm::colour::Hills;
    sea.Colour = kSea;
    sea.Coastal = true;
    lake.Colour = kLake;
    ws.LandProvinces = {land};
    ws.SeaProvinces = {sea};
    ws.LakeProvinces = {lake};
    ws.ProvinceMapValid = true;
    ws.StateList = {vm::State{{0}, cv::Point(80, 80)}};
    ws.StatesValid = true;
    w.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(4);
    w.DisplayImage(ws.ProvinceMap, w.displayLabel(vm::Display::ProvinceMap), true);
}

// The label point over the middle of a map pixel in the fitted picture.
QPoint fitted(int x, int y)
{
    return QPoint(static_cast<int>((60 + x + 0.5) * 3.2), static_cast<int>((y + 0.5) * 3.2));
}

void move(QWidget* display, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, display->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(display, &event);
}

struct Widgets {
    MapDisplay* display;
    QLabel* line;
    QFrame* panel;
    QLabel* details;
};

Widgets readoutOf(MainWindow& w)
{
    return {w.findChild<MapDisplay*>(QStringLiteral("ProvinceMapDisplay")), w.findChild<QLabel*>(QStringLiteral("ReadoutLine4")),
            w.findChild<QFrame*>(QStringLiteral("ReadoutPanel4")), w.findChild<QLabel*>(QStringLiteral("ReadoutDetails4"))};
}

std::string text(const QLabel* label)
{
    return label->text().toStdString();
}

TEST(Readout, StatusLineFollowsTheCursorOverTheFittedMap)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    loadWorld(w);
    const Widgets r = readoutOf(w);
    ASSERT_TRUE(r.display && r.line && r.panel && r.details);

    struct Case {
        QPoint at;
        const char* line; // nullptr: hidden
    };
    const Case cases[] = {
        {fitted(0, 0), "x 0, y 0 | colour 30, 20, 10 | province 1 (land, hills, coastal) | state 1"},
        {fitted(159, 100), "x 159, y 100 | colour 30, 20, 10 | province 1 (land, hills, coastal) | state 1"},
        {fitted(160, 100), "x 160, y 100 | colour 0, 0, 200 | province 2 (sea, ocean, coastal)"},
        {fitted(319, 0), "x 319, y 0 | colour 0, 250, 250 | province 3 (lake, lakes)"},
        {fitted(155, 155), "x 155, y 155 | colour 3, 2, 1 | no province"},
        {QPoint(100, 256), nullptr}, // on the bar left of the map
        {QPoint(1300, 256), nullptr}, // and right of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "bar");
        move(r.display, c.at);
        EXPECT_EQ(!r.line->isHidden(), c.line != nullptr);
        if (c.line) {
            EXPECT_EQ(text(r.line), c.line);
        }
    }

    // Leaving the display hides the line; every map tab has one.
    move(r.display, fitted(10, 10));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(r.display, &leave);
    EXPECT_TRUE(r.line->isHidden());
    for (int tab = 0; tab < 12; ++tab)
        EXPECT_NE(w.findChild<QLabel*>(QStringLiteral("ReadoutLine%1").arg(tab)), nullptr) << tab;
}

TEST(Readout, AClickPinsDetailsUntilClosed)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    loadWorld(w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const Widgets r = readoutOf(w);
    EXPECT_TRUE(r.panel->isHidden());

    QTest::mouseClick(r.display, Qt::LeftButton, Qt::NoModifier, fitted(20, 30));
    ASSERT_FALSE(r.panel->isHidden());
    EXPECT_EQ(text(r.details), "At x 20, y 30\n\nProvince 1\nType: land\nTerrain: hills\nCoastal: yes\n"
                               "Size: 25500 pixels\nColour: 30, 20, 10\n\nState 1\nName: none yet\n"
                               "Provinces: 1\nOwner: none yet");

    // Names and owners, once known, show in the pinned details.
    w.readout().setLabels({{"Aldoria"}, {{"A01", "Kingdom of Aldoria"}}});
    EXPECT_NE(text(r.details).find("Name: Aldoria\nProvinces: 1\nOwner: A01 Kingdom of Aldoria"), std::string::npos);

    // Clicking elsewhere pins there; the close button hides it.
    QTest::mouseClick(r.display, Qt::LeftButton, Qt::NoModifier, fitted(300, 10));
    EXPECT_EQ(text(r.details), "At x 300, y 10\n\nProvince 3\nType: lake\nTerrain: lakes\nCoastal: no\n"
                               "Size: 1600 pixels\nColour: 0, 250, 250");
    QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("ReadoutClose4")), Qt::LeftButton);
    EXPECT_TRUE(r.panel->isHidden());

    // So does Esc.
    QTest::mouseClick(r.display, Qt::LeftButton, Qt::NoModifier, fitted(200, 100));
    ASSERT_FALSE(r.panel->isHidden());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(r.panel->isHidden());

    // A click on a bar pins nothing.
    QTest::mouseClick(r.display, Qt::LeftButton, Qt::NoModifier, QPoint(100, 256));
    EXPECT_TRUE(r.panel->isHidden());

    // After a press that changed the province map in place, a click reads
    // the new map and its sizes.
    vm::Workspace& ws = w.workspace();
    w.pipeline().run("GenerateProvinces_Pressed", [&] {
        ws.ProvinceMap(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(kSea[0], kSea[1], kSea[2]));
        w.DisplayImage(ws.ProvinceMap, r.display, true);
    });
    QTest::mouseClick(r.display, Qt::LeftButton, Qt::NoModifier, fitted(0, 0));
    EXPECT_EQ(text(r.details), "At x 0, y 0\n\nProvince 2\nType: sea\nTerrain: ocean\nCoastal: yes\n"
                               "Size: 24400 pixels\nColour: 0, 0, 200");
}

// Zoomed in, the line tells the pixel under the cursor in the zoomed view;
// dragging pans without pinning, and a click there pins that pixel.
TEST(Readout, FollowsTheZoomedView)
{
    FakeWindow f;
    MainWindow& w = *f.window;
    loadWorld(w);
    const Widgets r = readoutOf(w);
    const QPoint middle(704, 256);

    // Three wheel steps at the middle: 3.2 x 1.25^3 = 6.25 screen pixels per
    // map pixel around the map's centre (160, 80).
    QWheelEvent wheel(QPointF(middle), QPointF(r.display->mapToGlobal(middle)), QPoint(), QPoint(0, 360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(r.display, &wheel);
    ASSERT_NEAR(r.display->zoom(), 6.25, 1e-9);
    EXPECT_EQ(text(r.line), "x 160, y 80 | colour 0, 0, 200 | province 2 (sea, ocean, coastal)");
    move(r.display, middle - QPoint(100, 0));
    EXPECT_EQ(text(r.line), "x 144, y 80 | colour 30, 20, 10 | province 1 (land, hills, coastal) | state 1");

    // Drag 100 screen pixels right: the map moves 16 pixels with the cursor.
    QTest::mousePress(r.display, Qt::LeftButton, Qt::NoModifier, middle);
    move(r.display, middle + QPoint(50, 0), Qt::LeftButton);
    move(r.display, middle + QPoint(100, 0), Qt::LeftButton);
    QTest::mouseRelease(r.display, Qt::LeftButton, Qt::NoModifier, middle + QPoint(100, 0));
    EXPECT_TRUE(r.panel->isHidden());
    move(r.display, middle);
    EXPECT_EQ(text(r.line), "x 144, y 80 | colour 30, 20, 10 | province 1 (land, hills, coastal) | state 1");

    QTest::mouseClick(r.display, Qt::LeftButton, Qt::NoModifier, middle + QPoint(200, 0));
    ASSERT_FALSE(r.panel->isHidden());
    EXPECT_EQ(text(r.details).substr(0, 32), "At x 176, y 80\n\nProvince 2\nType:");
}

} // namespace
