/*
 * Drives the handlers that load, generate and save the input maps, with a Workspace attached to a
 * fake user interface that records messages, dialogs and shown images. Most tests put a land map
 * and its flag in place first, since the input handlers stop without one, then run a handler and
 * compare the map, its flag and what was recorded. Tables holding pointers to Workspace members
 * let one loop body check several handlers. Such loops build a new interface and Workspace per
 * case, so the recorded counts start from zero. Two plain functions, for the Mercator row values
 * and the boundary grey, are checked directly with numbers.
 */
#include "core/Handlers.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace vm {
namespace {

// These texts are compared letter for letter with what the handlers report, so a change of wording
// there has to be made here too.
const char* const kLandRequired = "Land map required. Go to the Land Input tab and load a valid file.";
const char* const kSizeValues = "A minimum province size value has been set higher than a maximum province size value.";
// Compared as a prefix only, through rfind(..., 0) == 0, so the handler may add details after it.
const char* const kSizeError = "Input image size is not equivelent to the land map size.";

// Takes the width first, like cv::Size and cv::Rect, while the cv::Mat constructor wants rows
// first. The colour is in OpenCV's blue, green, red order.
cv::Mat Filled(int cols, int rows, const cv::Vec3b& c)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(c[0], c[1], c[2]));
}

// Size and type have to be compared first, because cv::norm raises an error on images that differ
// in either. NORM_INF is the largest difference in any channel, so 0 means that every byte
// matches.
bool SameImage(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// 128 x 64: sea on the left half, land on the right, a lake inside the land.
cv::Mat SmallWorld()
{
    cv::Mat land = Filled(128, 64, colour::Sea);
    // The land covers columns 64 to 127. The lake, columns 90 to 99 and rows 20 to 29, has to be
    // painted after it or the land would cover it.
    land(cv::Rect(64, 0, 64, 64)).setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
    land(cv::Rect(90, 20, 10, 10)).setTo(cv::Scalar(colour::Lake[0], colour::Lake[1], colour::Lake[2]));
    return land;
}

// The order of the members matters: they are built from top to bottom and ws is constructed from
// ui, so ui has to stay above it.
struct Inputs : ::testing::Test {
    test::FakeUserInterface ui;
    Workspace ws{ui};
    test::ScratchDir dir;

    // Stands in for a successful land map load by setting both the pixels and the flag. The clone
    // gives the workspace its own pixels, so a test that still holds the image it passed in
    // doesn't share memory with it.
    void giveLandMap(const cv::Mat& land = SmallWorld())
    {
        ws.LandMap = land.clone();
        ws.LandMapValid = true;
    }
};

using Handler = std::function<void(Workspace&)>;

// One row per handler. The two member pointers say which flag and which map of a Workspace the
// handler works on, so a loop can reach them as w.*(h.flag) and w.*(h.map).
struct InputHandler {
    const char* name;
    Handler run;             // with a path to a missing file where it loads
    Display display;
    bool Workspace::*flag;
    cv::Mat Workspace::*map;
};

// The lambdas copy the path instead of referring to it: the caller passes a temporary string,
// which may be gone by the time the returned handlers run.
std::vector<InputHandler> AllInputHandlers(const std::string& missing)
{
    return {
        {"TerrainLoad", [missing](Workspace& w) { TerrainLoad_Pressed(w, missing); }, Display::TerrainInput,
         &Workspace::TerrainInputValid, &Workspace::TerrainInput},
        {"TerrainPlains", [](Workspace& w) { TerrainPlains_Pressed(w); }, Display::TerrainInput,
         &Workspace::TerrainInputValid, &Workspace::TerrainInput},
        {"ProvSizeLoad", [missing](Workspace& w) { ProvSizeLoad_Pressed(w, missing); }, Display::ProvSizeInput,
         &Workspace::ProvSizeValid, &Workspace::ProvSizeMap},
        {"ProvSizeMerc", [](Workspace& w) { ProvSizeMerc_Pressed(w); }, Display::ProvSizeInput,
         &Workspace::ProvSizeValid, &Workspace::ProvSizeMap},
        {"ProvSizeUni", [](Workspace& w) { ProvSizeUni_Pressed(w); }, Display::ProvSizeInput,
         &Workspace::ProvSizeValid, &Workspace::ProvSizeMap},
        {"BoundaryLoad", [missing](Workspace& w) { ButtonBoundaryMapLoad_Pressed(w, missing); },
         Display::BoundaryInput, &Workspace::BoundaryValid, &Workspace::BoundaryMap},
    };
}

// The land map is left unset here, while the handler's own map and flag are filled in by hand. The
// refusal has to come before any other step: the loaders get a path to a missing file, so reading
// it first would give a loading message instead of the land map one.
TEST_F(Inputs, EveryHandlerNeedsAValidLandMap)
{
    for (const InputHandler& h : AllInputHandlers(dir.file("missing.bmp"))) {
        test::FakeUserInterface fresh;
        Workspace w(fresh);
        // Assigning a cv::Mat shares its pixels, so an equal data pointer later shows that the
        // handler put no new image in place. Holding the image here also keeps its memory from
        // being reused for another one.
        const cv::Mat previous = Filled(64, 64, colour::Plains);
        w.*(h.map) = previous;
        w.*(h.flag) = true;
        h.run(w);
        ASSERT_EQ(fresh.messages.size(), 1u) << h.name;
        EXPECT_EQ(fresh.messages[0].title, "Land Map Error") << h.name;
        EXPECT_EQ(fresh.messages[0].text, kLandRequired) << h.name;
        EXPECT_TRUE(fresh.dialogs.empty()) << h.name;
        EXPECT_TRUE(w.*(h.flag)) << h.name;
        EXPECT_EQ((w.*(h.map)).data, previous.data) << h.name;
        EXPECT_EQ(w.GlobalPath, "C://") << h.name;
        // A refusal still refreshes the display once, and passes on the flag as it stands, which
        // is true here.
        ASSERT_EQ(fresh.shown.size(), 1u) << h.name;
        EXPECT_EQ(fresh.shown[0].display, h.display) << h.name;
        EXPECT_TRUE(fresh.shown[0].valid) << h.name;
    }
}

// Unlike InputHandler, this takes the path at the time of the call, so the same loader can be run
// on several bad files.
struct Loader {
    const char* name;
    std::function<void(Workspace&, const std::string&)> load;
    Display display;
    bool Workspace::*flag;
    cv::Mat Workspace::*map;
};

const Loader kLoaders[] = {
    {"terrain", [](Workspace& w, const std::string& p) { TerrainLoad_Pressed(w, p); }, Display::TerrainInput,
     &Workspace::TerrainInputValid, &Workspace::TerrainInput},
    {"province size", [](Workspace& w, const std::string& p) { ProvSizeLoad_Pressed(w, p); },
     Display::ProvSizeInput, &Workspace::ProvSizeValid, &Workspace::ProvSizeMap},
    {"boundary", [](Workspace& w, const std::string& p) { ButtonBoundaryMapLoad_Pressed(w, p); },
     Display::BoundaryInput, &Workspace::BoundaryValid, &Workspace::BoundaryMap},
};

// A rejected file changes nothing: the map, its flag and its display stay as they were.
TEST_F(Inputs, FailedLoadKeepsTheMapAndItsFlag)
{
    const std::string missing = dir.file("missing.png");
    const std::string narrow = dir.write("narrow.png", Filled(127, 64, colour::Plains)); // one pixel narrower
    // Each of the three loaders meets both bad files, six runs in all. One file doesn't exist and
    // the other is 127 pixels wide against a land map of 128, so the two messages can be told
    // apart by the path.
    for (const Loader& l : kLoaders)
        for (const std::string& path : {missing, narrow}) {
            test::FakeUserInterface fresh;
            Workspace w(fresh);
            w.LandMap = SmallWorld();
            w.LandMapValid = true;
            const cv::Mat previous = Filled(128, 64, colour::Plains);
            w.*(l.map) = previous;
            w.*(l.flag) = true;
            l.load(w, path);
            ASSERT_EQ(fresh.messages.size(), 1u) << l.name << " " << path;
            if (path == missing) {
                EXPECT_EQ(fresh.messages[0].title, "Loading Error");
                EXPECT_EQ(fresh.messages[0].text, "No bitmap file could be found at:\n" + missing);
            } else {
                EXPECT_EQ(fresh.messages[0].title, "Size Error");
                EXPECT_EQ(fresh.messages[0].text.rfind(kSizeError, 0), 0u) << fresh.messages[0].text;
            }
            EXPECT_TRUE(w.*(l.flag)) << l.name;
            ASSERT_EQ(fresh.shown.size(), 1u);
            EXPECT_EQ(fresh.shown[0].display, l.display);
            EXPECT_TRUE(fresh.shown[0].valid) << l.name;
            // The folder of the given path is remembered even though the load failed, for the
            // missing file as well as for the narrow one.
            EXPECT_EQ(w.GlobalPath, dir.file(""));
            EXPECT_EQ((w.*(l.map)).data, previous.data) << l.name;
        }
}

// Called without a path, a loader opens a dialog that starts in GlobalPath. The fake has no path
// queued, which counts as a cancel: no message appears and the folder stays the same. The land map
// has to be valid here, or the handler would stop before the dialog.
TEST_F(Inputs, LoadersAskWhenNothingWasDropped)
{
    struct Case {
        std::function<void(Workspace&)> run;
        const char* caption;
    };
    const Case cases[] = {
        {[](Workspace& w) { TerrainLoad_Pressed(w); }, "Open Terrain Map"},
        {[](Workspace& w) { ProvSizeLoad_Pressed(w); }, "Open Province Size Map"},
        {[](Workspace& w) { ButtonBoundaryMapLoad_Pressed(w); }, "Open Boundary Map"},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface fresh;
        Workspace w(fresh);
        w.LandMap = SmallWorld();
        w.LandMapValid = true;
        w.GlobalPath = "D:/maps/";
        c.run(w); // cancelled
        ASSERT_EQ(fresh.dialogs.size(), 1u);
        EXPECT_EQ(fresh.dialogs[0].kind, "open");
        EXPECT_EQ(fresh.dialogs[0].caption, c.caption);
        EXPECT_EQ(fresh.dialogs[0].dir, "D:/maps/");
        EXPECT_EQ(fresh.dialogs[0].filter, kImageFilter);
        EXPECT_TRUE(fresh.messages.empty());
        EXPECT_EQ(w.GlobalPath, "D:/maps/");
    }
}

// Near-miss colours are replaced, and the user is told how many pixels were affected: the patch is
// 10 x 2, hence 20 in the message. The load still succeeds and leaves the map valid.
TEST_F(Inputs, TerrainLoadCorrectsNearMissColours)
{
    giveLandMap();
    cv::Mat terrain = Filled(128, 64, colour::Plains);
    terrain(cv::Rect(0, 0, 10, 2)).setTo(cv::Scalar(86, 200, 90)); // #5AC856, a slightly wrong forest green
    // PNG is lossless, so the wrong green reaches the handler exactly as painted. A lossy format
    // would blur the patch and change the count.
    TerrainLoad_Pressed(ws, dir.write("terrain.png", terrain));

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Invalid Pixels");
    EXPECT_EQ(ui.messages[0].text, "20 invalid pixel(s) detected.\nAutomatic correction will be applied.");
    cv::Mat expected = Filled(128, 64, colour::Plains);
    expected(cv::Rect(0, 0, 10, 2)).setTo(cv::Scalar(colour::Forest[0], colour::Forest[1], colour::Forest[2]));
    EXPECT_TRUE(SameImage(ws.TerrainInput, expected));
    EXPECT_TRUE(ws.TerrainInputValid);
    EXPECT_TRUE(ui.shown.back().valid);
}

TEST_F(Inputs, PlainsWorldPaintsLandPlainsAndAllWaterOcean)
{
    giveLandMap();
    TerrainPlains_Pressed(ws);
    EXPECT_TRUE(ws.TerrainInputValid);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(ws.TerrainInput.size(), ws.LandMap.size());
    // at() takes the row before the column, the reverse of cv::Rect. So (25, 95) is row 25, column
    // 95, which is inside the lake.
    EXPECT_EQ(ws.TerrainInput.at<cv::Vec3b>(10, 10), colour::Ocean);  // sea
    EXPECT_EQ(ws.TerrainInput.at<cv::Vec3b>(25, 95), colour::Ocean);  // lake, not Lakes
    EXPECT_EQ(ws.TerrainInput.at<cv::Vec3b>(10, 70), colour::Plains); // land
    cv::Mat expected = Filled(128, 64, colour::Ocean);
    expected(cv::Rect(64, 0, 64, 64)).setTo(cv::Scalar(colour::Plains[0], colour::Plains[1], colour::Plains[2]));
    expected(cv::Rect(90, 20, 10, 10)).setTo(cv::Scalar(colour::Ocean[0], colour::Ocean[1], colour::Ocean[2]));
    EXPECT_TRUE(SameImage(ws.TerrainInput, expected));
    EXPECT_TRUE(ui.shown.back().valid);
}

// The value is 0 on the middle row and grows towards the top and the bottom, up to 255. It depends
// on the distance from the middle, not the side: rows 512 and 1536 are both 512 away from row 1024
// and both give 75.
TEST(Mercator, RowValues)
{
    struct Case {
        int y, expected;
    };
    const Case cases[] = {{1024, 0}, {1023, 1}, {1025, 1}, {512, 75}, {1536, 75}, {0, 255}, {1, 255}, {2047, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(MercatorRowValue(c.y, 2048), c.expected) << "row " << c.y;
    // An odd number of rows: the middle row is the lower half of rows / 2.
    EXPECT_EQ(MercatorRowValue(32, 65), 0);
}

// The map is 2048 rows high so that the numbers of the RowValues test apply: row 512 gives grey
// 75, row 1024 gives 0 and row 2047 gives 255. One column of lake and one of sea show that water
// gets the same blue on every row checked, whatever the latitude value is.
TEST_F(Inputs, MercatorMapPaintsLandGreyAndWaterBlue)
{
    cv::Mat land = Filled(64, 2048, colour::Land);
    land.col(0).setTo(cv::Scalar(colour::Lake[0], colour::Lake[1], colour::Lake[2]));
    land.col(1).setTo(cv::Scalar(colour::Sea[0], colour::Sea[1], colour::Sea[2]));
    giveLandMap(land);
    ProvSizeMerc_Pressed(ws);
    ASSERT_TRUE(ws.ProvSizeValid);
    ASSERT_EQ(ws.ProvSizeMap.size(), land.size());
    ASSERT_EQ(ws.ProvSizeMap.type(), CV_8UC3);
    EXPECT_EQ(ws.ProvSizeMap.at<cv::Vec3b>(512, 10), cv::Vec3b(75, 75, 75));
    EXPECT_EQ(ws.ProvSizeMap.at<cv::Vec3b>(1024, 10), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(ws.ProvSizeMap.at<cv::Vec3b>(2047, 63), cv::Vec3b(255, 255, 255));
    for (int y : {0, 512, 1024, 2047}) {
        EXPECT_EQ(ws.ProvSizeMap.at<cv::Vec3b>(y, 0), cv::Vec3b(255, 0, 0)) << y;
        EXPECT_EQ(ws.ProvSizeMap.at<cv::Vec3b>(y, 1), cv::Vec3b(255, 0, 0)) << y;
    }
    EXPECT_TRUE(ui.shown.back().valid);
}

// Land is black all over, the value the Mercator map has only around its middle row. Sea and lake
// share one blue, as they do there.
TEST_F(Inputs, UniformMapPaintsLandBlackAndWaterBlue)
{
    giveLandMap();
    ProvSizeUni_Pressed(ws);
    ASSERT_TRUE(ws.ProvSizeValid);
    cv::Mat expected = Filled(128, 64, cv::Vec3b(255, 0, 0));
    expected(cv::Rect(64, 0, 64, 64)).setTo(cv::Scalar(0, 0, 0));
    expected(cv::Rect(90, 20, 10, 10)).setTo(cv::Scalar(255, 0, 0));
    EXPECT_TRUE(SameImage(ws.ProvSizeMap, expected));
}

// Runs three handlers against five sets of size values. A minimum equal to its maximum is
// accepted, and only a higher one is refused. The uniform handler doesn't look at the land pair:
// 40 against 30 stops the other two but not this one, while a bad sea or lake pair stops all
// three.
TEST_F(Inputs, SizeValuesCheckPerHandler)
{
    // This file has the size of the land map, so in the load runs only the size values can cause a
    // refusal.
    const std::string colourful = dir.write("sizes.png", Filled(128, 64, cv::Vec3b(10, 200, 30)));
    struct Pairs {
        const char* what;
        int landMin, landMax, seaMin, seaMax, lakeMin, lakeMax;
    };
    const Pairs pairs[] = {
        {"start values", 10, 30, 20, 40, 50, 50},
        {"all equal", 30, 30, 40, 40, 50, 50},
        {"land min above max", 40, 30, 20, 40, 50, 50},
        {"sea min above max", 10, 30, 41, 40, 50, 50},
        {"lake min above max", 10, 30, 20, 40, 51, 50},
    };
    // Hides the Handler alias of the namespace inside this test. checksLand marks the handlers
    // that compare the land pair.
    struct Handler {
        const char* name;
        std::function<void(Workspace&)> run;
        bool checksLand;
    };
    const Handler handlers[] = {
        {"load", [&](Workspace& w) { ProvSizeLoad_Pressed(w, colourful); }, true},
        {"mercator", [](Workspace& w) { ProvSizeMerc_Pressed(w); }, true},
        {"uniform", [](Workspace& w) { ProvSizeUni_Pressed(w); }, false},
    };
    for (const Handler& h : handlers)
        for (const Pairs& p : pairs) {
            test::FakeUserInterface fresh;
            Workspace w(fresh);
            w.LandMap = SmallWorld();
            w.LandMapValid = true;
            w.form.setValue("LandMinSize", p.landMin);
            w.form.setValue("LandMaxSize", p.landMax);
            w.form.setValue("SeaMinSize", p.seaMin);
            w.form.setValue("SeaMaxSize", p.seaMax);
            w.form.setValue("LakeMinSize", p.lakeMin);
            w.form.setValue("LakeMaxSize", p.lakeMax);
            const cv::Mat previous = Filled(128, 64, colour::Urban);
            w.ProvSizeMap = previous;
            // Starts as false, so that a true flag afterwards can only come from the handler, and
            // a refusal has to leave it alone.
            w.ProvSizeValid = false;
            h.run(w);

            // Works out the expected result from the numbers instead of storing it with each set,
            // since the land set has a different outcome for different handlers.
            const bool refused = p.seaMin > p.seaMax || p.lakeMin > p.lakeMax ||
                                 (h.checksLand && p.landMin > p.landMax);
            ASSERT_EQ(fresh.shown.size(), 1u);
            EXPECT_EQ(fresh.shown[0].display, Display::ProvSizeInput);
            if (refused) {
                ASSERT_EQ(fresh.messages.size(), 1u) << h.name << ": " << p.what;
                EXPECT_EQ(fresh.messages[0].title, "Size Values Error");
                EXPECT_EQ(fresh.messages[0].text, kSizeValues);
                EXPECT_FALSE(w.ProvSizeValid);
                EXPECT_EQ(w.ProvSizeMap.data, previous.data);
                EXPECT_EQ(w.GlobalPath, "C://"); // the file was not even read
            } else {
                EXPECT_TRUE(fresh.messages.empty()) << h.name << ": " << p.what;
                EXPECT_TRUE(w.ProvSizeValid) << h.name << ": " << p.what;
            }
            EXPECT_EQ(fresh.shown[0].valid, w.ProvSizeValid);
        }
}

// Province size images aren't matched to a palette as terrain is. The single odd pixel at (3, 3)
// would show up in the comparison if colours were corrected, and a message would appear.
TEST_F(Inputs, ProvSizeLoadTakesAColourImageUnchanged)
{
    giveLandMap();
    cv::Mat image = Filled(128, 64, cv::Vec3b(10, 200, 30));
    image.at<cv::Vec3b>(3, 3) = cv::Vec3b(1, 2, 3);
    ProvSizeLoad_Pressed(ws, dir.write("sizes.png", image));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ws.ProvSizeValid);
    EXPECT_TRUE(SameImage(ws.ProvSizeMap, image));
}

// The expected values fit weights of 0.114 for blue, 0.587 for green and 0.299 for red. For {6,
// 14, 2} that is 0.684 + 8.218 + 0.598 = 9.5, which has to become 10. This half is the sensitive
// case: rounding down or to an even digit sum would be easy to miss elsewhere.
TEST(BoundaryGrey, WeightsAndRounding)
{
    struct Case {
        cv::Vec3b bgr;
        int grey;
    };
    const Case cases[] = {
        {{255, 0, 0}, 29},   // blue: not a boundary
        {{0, 0, 255}, 76},   // red: not a boundary
        {{8, 8, 8}, 8},      // dark grey: a boundary
        {{0, 0, 0}, 0},
        {{255, 255, 255}, 255},
        {{6, 14, 2}, 10},    // exactly 9.5: rounds up, so not a boundary
        {{0, 255, 0}, 150},  // 149.685
    };
    // One pixel per case in a single row. The width comes from the array, so a new case needs no
    // other change.
    cv::Mat image(1, static_cast<int>(sizeof cases / sizeof cases[0]), CV_8UC3);
    for (int i = 0; i < image.cols; ++i)
        image.at<cv::Vec3b>(0, i) = cases[i].bgr;
    const cv::Mat grey = BoundaryGrey(image);
    ASSERT_EQ(grey.type(), CV_8UC1);
    for (int i = 0; i < image.cols; ++i)
        EXPECT_EQ(grey.at<uchar>(0, i), cases[i].grey) << "case " << i;
}

// The file has three channels but the stored map has one, so it has to be read as uchar. The two
// painted rows give the same numbers as the BoundaryGrey cases: 8 for dark grey and 29 for blue.
TEST_F(Inputs, BoundaryLoadKeepsOneGreyChannel)
{
    giveLandMap();
    cv::Mat image = Filled(128, 64, cv::Vec3b(255, 255, 255));
    image.row(10).setTo(cv::Scalar(8, 8, 8));
    image.row(20).setTo(cv::Scalar(255, 0, 0));
    ButtonBoundaryMapLoad_Pressed(ws, dir.write("boundary.png", image));
    ASSERT_TRUE(ws.BoundaryValid);
    ASSERT_EQ(ws.BoundaryMap.type(), CV_8UC1);
    ASSERT_EQ(ws.BoundaryMap.size(), cv::Size(128, 64));
    EXPECT_EQ(ws.BoundaryMap.at<uchar>(10, 5), 8);
    EXPECT_EQ(ws.BoundaryMap.at<uchar>(20, 5), 29);
    EXPECT_EQ(ws.BoundaryMap.at<uchar>(30, 5), 255);
    EXPECT_TRUE(ui.shown.back().valid);

    // A second load of the wrong size: the old image stays, valid.
    const cv::Mat first = ws.BoundaryMap;
    ButtonBoundaryMapLoad_Pressed(ws, dir.write("wrong.png", Filled(64, 64, cv::Vec3b(255, 255, 255))));
    EXPECT_TRUE(ws.BoundaryValid); // a rejected file keeps the map
    EXPECT_EQ(ws.BoundaryMap.data, first.data);
    // The display is handed the kept image too, sharing its pixels, and not the rejected one.
    EXPECT_EQ(ui.shown.back().map.data, first.data);
    EXPECT_TRUE(ui.shown.back().valid);
}

// Loading another land map neither clears nor resizes the maps made before it. After the second
// load the terrain is still 128 x 64 and flagged valid beside a land map of 256 x 128, so a true
// flag doesn't promise that the sizes agree.
TEST_F(Inputs, ANewLandMapLeavesTheOtherMapsAlone)
{
    ws.LoadResolutionWarned = true;
    LandMapLoad_Pressed(ws, dir.write("land.png", SmallWorld()));
    TerrainPlains_Pressed(ws);
    ProvSizeMerc_Pressed(ws);
    ASSERT_TRUE(ws.TerrainInputValid && ws.ProvSizeValid);
    LandMapLoad_Pressed(ws, dir.write("bigger.png", Filled(256, 128, colour::Sea)));
    EXPECT_TRUE(ws.LandMapValid);
    EXPECT_TRUE(ws.TerrainInputValid);
    EXPECT_TRUE(ws.ProvSizeValid);
    EXPECT_EQ(ws.TerrainInput.size(), cv::Size(128, 64));
    // Inputs made afterwards take the new size.
    TerrainPlains_Pressed(ws);
    EXPECT_EQ(ws.TerrainInput.size(), cv::Size(256, 128));
}

// title and text are the message expected when the flag is false. The save handlers take no path,
// since the name comes from a dialog.
struct SaveCase {
    const char* name;
    std::function<void(Workspace&)> save;
    bool Workspace::*flag;
    cv::Mat Workspace::*map;
    const char* title;
    const char* text;
};

std::vector<SaveCase> SaveCases()
{
    return {
        {"land", [](Workspace& w) { LandMapSave_Pressed(w); }, &Workspace::LandMapValid, &Workspace::LandMap,
         "Land Map Error", "Land map required. Go to the Land Input tab and load a valid file."},
        {"terrain", [](Workspace& w) { TerrainSave_Pressed(w); }, &Workspace::TerrainInputValid,
         &Workspace::TerrainInput, "Terrain Map Error",
         "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
         "missing (press Generate Plains World or Open Terrain Input Map there)."},
        {"province size", [](Workspace& w) { ProvSizeSave_Pressed(w); }, &Workspace::ProvSizeValid,
         &Workspace::ProvSizeMap, "Province Size Map Error",
         "Province size map required. Go to the Province Size Input tab and load a valid file, or press "
         "Mercator Distribution or Uniform Province Size there."},
    };
}

// The map holds pixels but its flag keeps its start value, which shows that the flag decides and
// not whether an image is present. The refusal comes before the dialog, so no folder is
// remembered.
TEST_F(Inputs, SaveRefusesAnInvalidMap)
{
    for (const SaveCase& s : SaveCases()) {
        test::FakeUserInterface fresh;
        Workspace w(fresh);
        w.*(s.map) = SmallWorld();
        s.save(w);
        ASSERT_EQ(fresh.messages.size(), 1u) << s.name;
        EXPECT_EQ(fresh.messages[0].title, s.title);
        EXPECT_EQ(fresh.messages[0].text, s.text);
        EXPECT_TRUE(fresh.dialogs.empty()) << s.name;
        EXPECT_EQ(w.GlobalPath, "C://");
    }
}

TEST_F(Inputs, SaveWritesABitmap)
{
    // A folder with a dot in its name, to check that the extension is looked for in the file name
    // alone.
    std::filesystem::create_directory(dir.file("maps.png"));
    struct Name {
        std::string typed;
        std::string written; // empty: nothing may be written
        const char* message; // title of the one message expected, or nullptr
    };
    // A name that ends in .bmp, in either case shown, is kept. Anything else gets .bmp added and
    // not swapped in, so notes.txt becomes notes.txt.bmp. A folder that doesn't exist leads to a
    // message, and an empty name ends the save silently.
    const Name names[] = {
        {dir.file("plain.bmp"), dir.file("plain.bmp"), nullptr},
        {dir.file("Shouting.BMP"), dir.file("Shouting.BMP"), nullptr},
        {dir.file("noextension"), dir.file("noextension.bmp"), nullptr},
        {dir.file("notes.txt"), dir.file("notes.txt.bmp"), nullptr},
        {dir.file("maps.png/land"), dir.file("maps.png/land.bmp"), nullptr}, // the dot is in the folder
        {dir.file("no such folder/land.bmp"), "", "Save Error"},
        {"", "", nullptr}, // cancelled
    };
    for (const SaveCase& s : SaveCases())
        for (const Name& n : names) {
            test::FakeUserInterface fresh;
            Workspace w(fresh);
            const cv::Mat map = SmallWorld();
            w.*(s.map) = map;
            w.*(s.flag) = true;
            // The fake returns this as the name chosen in the save dialog.
            fresh.paths.push_back(n.typed);
            s.save(w);
            ASSERT_EQ(fresh.dialogs.size(), 1u);
            EXPECT_EQ(fresh.dialogs[0].kind, "save");
            EXPECT_EQ(fresh.dialogs[0].caption, "Save");
            EXPECT_EQ(fresh.dialogs[0].dir, "C://");
            EXPECT_EQ(fresh.dialogs[0].filter, "24-bit Bitmap (*.bmp)");
            if (n.message) {
                ASSERT_EQ(fresh.messages.size(), 1u) << s.name << " " << n.typed;
                EXPECT_EQ(fresh.messages[0].title, n.message);
            } else {
                EXPECT_TRUE(fresh.messages.empty()) << s.name << " " << n.typed;
            }
            if (!n.written.empty()) {
                // IMREAD_UNCHANGED keeps the stored channel count, so the comparison also covers
                // the type of the image.
                const cv::Mat back = cv::imread(n.written, cv::IMREAD_UNCHANGED);
                EXPECT_TRUE(SameImage(back, map)) << s.name << " " << n.written;
                // A bitmap, whatever the folder's name says.
                std::FILE* f = std::fopen(n.written.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                // Reading the picture back isn't enough, because OpenCV recognises a format by its
                // content: a PNG under a .bmp name would pass. The first two bytes of a bitmap
                // file are the letters BM.
                char magic[2] = {0, 0};
                EXPECT_EQ(std::fread(magic, 1, 2, f), 2u);
                std::fclose(f);
                EXPECT_EQ(std::string(magic, 2), "BM") << n.written;
                // The next save case uses the same names, so a file left behind could make its
                // checks pass without anything being written.
                std::filesystem::remove(n.written);
            }
            // The folder changes for every name typed, even when writing fails, and stays at its
            // start value only after a cancel.
            EXPECT_EQ(w.GlobalPath == "C://", n.typed.empty()) << n.typed;
        }
}

} // namespace
} // namespace vm
