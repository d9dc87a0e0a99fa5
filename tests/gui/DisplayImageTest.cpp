/*
 * Checks what a display label really shows after MainWindow::DisplayImage by reading its pixmap
 * back with shownImage and comparing pixels. The expected pictures are built without the window:
 * toQImage turns an OpenCV frame into the 32-bit format shownImage returns, and blankPicture does
 * so for a Reference/BG picture. Those pictures are read by relative path, so the order in which a
 * test creates its FakeWindow and its TemporaryWorkingDirectory decides whether the window starts
 * with blank pictures.
 */
#include "GuiTestSupport.h"

#include "core/DisplayFrame.h"

#include <QLabel>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>

namespace {

using guitest::FakeWindow;
using guitest::shownImage;
using guitest::TemporaryWorkingDirectory;
namespace fs = std::filesystem;

const vm::Display kDisplays[] = {
    vm::Display::LandInput, vm::Display::TerrainInput, vm::Display::ProvSizeInput, vm::Display::BoundaryInput,
    vm::Display::ProvinceMap, vm::Display::StateMap, vm::Display::HeightMap, vm::Display::WorldNormal,
    vm::Display::ColourMap, vm::Display::RiverMap, vm::Display::TerrainMap, vm::Display::ExportMap,
};

QImage toQImage(const cv::Mat& bgr)
{
    // OpenCV stores blue first while Format_RGB888 reads red first, hence the swap. Passing step
    // as the bytes per line keeps the rows aligned when the matrix has padding. The matrix must be
    // 8-bit with three channels.
    return QImage(bgr.data, bgr.cols, bgr.rows, static_cast<int>(bgr.step), QImage::Format_RGB888)
        .rgbSwapped()
        .convertToFormat(QImage::Format_RGB32);
}

// What a display shows for blank picture n.
QImage blankPicture(int n, int width = 1408, int height = 512)
{
    const cv::Mat bg = cv::imread("Reference/BG" + std::to_string(n) + ".png", cv::IMREAD_COLOR);
    return toQImage(vm::ComposeDisplayFrame(bg, width, height));
}

// Takes the columns first, whereas cv::Mat takes the rows first: filled(88, 32, ...) is 88 wide
// and 32 high. Three-channel colours are given as blue, green, red.
cv::Mat filled(int cols, int rows, int type, cv::Scalar value)
{
    return cv::Mat(rows, cols, type, value);
}

TEST(DisplayImage, InvalidMapsShowTheirDisplaysBlankPicture)
{
    const QImage blanks[4] = {blankPicture(0), blankPicture(1), blankPicture(2), blankPicture(3)};
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(blanks[i].isNull()) << "Reference/BG" << i << ".png";
        // Compares the six pairs up front; if two blank pictures were alike, a display with the
        // wrong one would go unnoticed.
        for (int j = 0; j < i; ++j)
            ASSERT_NE(blanks[i], blanks[j]) << "the blank pictures must differ to tell them apart";
    }

    FakeWindow f;
    MainWindow& w = *f.window;
    for (vm::Display d : kDisplays) {
        const vm::DisplayInfo info = vm::DisplayInfoOf(d);
        SCOPED_TRACE(info.label);
        QLabel* label = w.displayLabel(d);
        ASSERT_EQ(label->objectName(), info.label);
        // Shown at start...
        EXPECT_EQ(shownImage(label), blanks[info.background]);
        // ...and again when a shown map becomes invalid.
        w.DisplayImage(filled(88, 32, CV_8UC3, cv::Scalar(0, 0, 255)), label, true);
        // Proves that the label did change, so the next check cannot pass just because nothing
        // happened.
        EXPECT_NE(shownImage(label), blanks[info.background]);
        // The map itself is still good here, so it is the false flag alone that must bring the
        // blank picture back.
        w.DisplayImage(filled(88, 32, CV_8UC3, cv::Scalar(0, 0, 255)), label, false);
        EXPECT_EQ(shownImage(label), blanks[info.background]);
    }
}

TEST(DisplayImage, MapsAreFittedToTheLabel)
{
    struct Case {
        const char* what;
        cv::Mat map;
        int x;        // a column of the shown picture
        QRgb colour;  // what it shows there, in the middle row
    };
    // A 2048 x 1024 map is halved to 1024 x 512 to fit 1408 x 512, which leaves (1408 - 1024) / 2
    // = 192 columns on each side, so the map covers columns 192 to 1215. The 5632 x 2048 maps are
    // exactly four times the label and have no bars. Scalar(10, 20, 30, 0) is blue, green, red,
    // alpha and therefore shows as qRgb(30, 20, 10).
    const Case cases[] = {
        {"2 : 1 map, left bar", filled(2048, 1024, CV_8UC3, cv::Scalar(0, 0, 255)), 191, qRgb(240, 240, 240)},
        {"2 : 1 map, first map column", filled(2048, 1024, CV_8UC3, cv::Scalar(0, 0, 255)), 192, qRgb(255, 0, 0)},
        {"2 : 1 map, last map column", filled(2048, 1024, CV_8UC3, cv::Scalar(0, 0, 255)), 1215, qRgb(255, 0, 0)},
        {"2 : 1 map, right bar", filled(2048, 1024, CV_8UC3, cv::Scalar(0, 0, 255)), 1216, qRgb(240, 240, 240)},
        {"grey map shows grey", filled(5632, 2048, CV_8UC1, cv::Scalar(77)), 700, qRgb(77, 77, 77)},
        {"4 channels shown without alpha", filled(5632, 2048, CV_8UC4, cv::Scalar(10, 20, 30, 0)), 700,
         qRgb(30, 20, 10)},
    };
    FakeWindow f;
    QLabel* label = f.window->displayLabel(vm::Display::HeightMap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.window->DisplayImage(c.map, label, true);
        const QImage shown = shownImage(label);
        ASSERT_EQ(shown.size(), QSize(1408, 512));
        EXPECT_EQ(shown.pixel(c.x, 256), c.colour);
    }
}

TEST(DisplayImage, FollowsTheLabelsSize)
{
    FakeWindow f;
    QLabel* label = f.window->displayLabel(vm::Display::ColourMap);
    label->resize(44, 16);
    f.window->DisplayImage(filled(44, 11, CV_8UC3, cv::Scalar(0, 255, 0)), label, true);
    const QImage shown = shownImage(label);
    ASSERT_EQ(shown.size(), QSize(44, 16));
    // Frame 44 x 16: two bar rows above the map, three below.
    EXPECT_EQ(shown.pixel(20, 1), qRgb(240, 240, 240));
    // The 16 - 11 = 5 spare rows cannot be split evenly, so the map fills rows 2 to 12.
    EXPECT_EQ(shown.pixel(20, 2), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(20, 12), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(20, 13), qRgb(240, 240, 240));
}

// The displays are drawn from memory: a data folder that cannot be written
// (an installed program) shows every map, and nothing is written into it.
TEST(DisplayImage, WritesNothingIntoTheDataFolder)
{
    // Must be taken before the working directory changes, as the blank pictures are copied from
    // here.
    const fs::path build = fs::current_path();
    TemporaryWorkingDirectory cwd("picture_file");
    fs::create_directory("Reference");
    for (const char* bg : {"BG0.png", "BG1.png", "BG2.png", "BG3.png"})
        fs::copy_file(build / "Reference" / bg, fs::path("Reference") / bg);
    // Leaves the folder readable and listable but not writable while the window works.
    fs::permissions("Reference", fs::perms::owner_read | fs::perms::owner_exec);
    FakeWindow f;

    cv::Mat map = filled(5632, 2048, CV_8UC3, cv::Scalar(0, 0, 0));
    // At a quarter of the size this 4 x 4 patch covers a single shown pixel.
    map(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(40, 80, 120));
    QLabel* label = f.window->displayLabel(vm::Display::HeightMap);
    f.window->DisplayImage(map, label, true);
    EXPECT_EQ(toQImage(vm::ComposeDisplayFrame(map, 1408, 512)), shownImage(label));
    for (vm::Display d : kDisplays)
        f.window->DisplayImage(cv::Mat(), f.window->displayLabel(d), false);

    // A label that is no display uses blank picture 0.
    QLabel other;
    other.setObjectName("SomeOtherLabel");
    other.resize(88, 32);
    f.window->DisplayImage(cv::Mat(), &other, false);
    EXPECT_EQ(shownImage(&other), toQImage(vm::ComposeDisplayFrame(cv::imread("Reference/BG0.png"), 88, 32)));

    // The folder must be writable again before cwd is destroyed, or its files could not be
    // removed.
    fs::permissions("Reference", fs::perms::owner_all);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("Reference"))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BG0.png", "BG1.png", "BG2.png", "BG3.png"}));
}

TEST(DisplayImage, ShowsTheMapEvenWhenItsFileCannotBeWritten)
{
    struct Case {
        const char* what;
        bool referenceFolder;
    };
    const Case cases[] = {
        {"no Reference folder", false},
        {"picture file blocked by a folder of its name", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindow f; // built in the build folder, with its blank pictures
        TemporaryWorkingDirectory cwd("unwritable");
        // A folder now holds the name 6.bmp, so no file of that name can be opened for writing.
        if (c.referenceFolder)
            fs::create_directories("Reference/6.bmp");
        QLabel* label = f.window->displayLabel(vm::Display::HeightMap);
        f.window->DisplayImage(filled(5632, 2048, CV_8UC3, cv::Scalar(255, 0, 0)), label, true);
        const QImage shown = shownImage(label);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixel(700, 256), qRgb(0, 0, 255));
    }
}

TEST(DisplayImage, NothingToShowClearsTheDisplay)
{
    // Built where the blank pictures cannot be read.
    TemporaryWorkingDirectory cwd("nothing_to_show");
    fs::create_directory("Reference");
    FakeWindow f;
    QLabel* label = f.window->displayLabel(vm::Display::HeightMap);

    f.window->DisplayImage(filled(88, 32, CV_8UC3, cv::Scalar(1, 2, 3)), label, true);
    // Makes sure there is a picture to clear.
    ASSERT_FALSE(shownImage(label).isNull());
    f.window->DisplayImage(cv::Mat(), label, false);
    EXPECT_TRUE(shownImage(label).isNull());

    // An empty map said to be valid.
    f.window->DisplayImage(filled(88, 32, CV_8UC3, cv::Scalar(1, 2, 3)), label, true);
    f.window->DisplayImage(cv::Mat(), label, true);
    EXPECT_TRUE(shownImage(label).isNull());
    EXPECT_TRUE(fs::is_empty("Reference"));
}

} // namespace
