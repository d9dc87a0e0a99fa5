#include "pipeline/DropRouting.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace vm {
namespace {

// Every loader that reads a file reports a missing one as "Loading Error"
// with the path it was given, and shows its own display; the refusals of the
// drop itself are these four.
const std::set<std::string> kRefusals = {"Too Many Files", "Cannot Load File", "Invalid File", "Invalid File(s)"};

struct Row {
    const char* what;
    int tab;
    std::vector<std::string> names;     // dropped file names; the local path is "/missing/" + name
    const char* title;                  // refusal title, or nullptr when the drop is handed on
    const char* text;                   // refusal text
    std::optional<Display> loadedInto;  // a loader that reports the missing file and shows this display
};

DroppedFile Dropped(const std::string& name)
{
    return {name, "/missing/" + name};
}

const char* const kTooMany1 = "This tab only accepts 1 file(s).";
const char* const kTooMany2 = "This tab only accepts 2 file(s).";
const char* const kNotImage = "Please load a 24-bit bitmap image.";
const char* const kNotPair = "Please load a 24-bit bitmap image and/or an csv file";
const char* const kCannot = "This tab cannot load files";

TEST(DropRouting, RoutesByTabCountAndName)
{
    const Row rows[] = {
        // One-file tabs with their own loaders.
        {"upper-case extension", 0, {"Map.BMP"}, nullptr, nullptr, Display::LandInput},
        {"png", 0, {"land.png"}, nullptr, nullptr, Display::LandInput},
        {"extension inside the name", 0, {"land.bmp.txt"}, nullptr, nullptr, Display::LandInput},
        {"jpg in any case", 0, {"LAND.Jpg"}, nullptr, nullptr, Display::LandInput},
        {"jpeg is not jpg", 0, {"land.jpeg"}, "Invalid File", kNotImage, std::nullopt},
        {"no file at all", 0, {}, "Invalid File", kNotImage, std::nullopt},
        {"two files", 0, {"a.bmp", "b.bmp"}, "Too Many Files", kTooMany1, std::nullopt},
        {"terrain input", 1, {"terrain.bmp"}, nullptr, nullptr, Display::TerrainInput},
        {"terrain input, wrong type", 1, {"terrain.gif"}, "Invalid File", kNotImage, std::nullopt},
        {"province size", 2, {"sizes.PNG"}, nullptr, nullptr, Display::ProvSizeInput},
        {"boundary", 3, {"borders.bmp"}, nullptr, nullptr, Display::BoundaryInput},
        {"boundary, two files", 3, {"a.txt", "b.txt"}, "Too Many Files", kTooMany1, std::nullopt},
        // Province Map: up to two files, names as written.
        {"three files on the province tab", 4, {"a.csv", "b.bmp", "c.bmp"}, "Too Many Files", kTooMany2,
         std::nullopt},
        {"upper-case BMP on the province tab", 4, {"provinces.BMP"}, "Invalid File(s)", kNotPair, std::nullopt},
        {"png on the province tab", 4, {"definition.csv", "provinces.png"}, "Invalid File(s)", kNotPair,
         std::nullopt},
        {"definitions alone", 4, {"definition.csv"}, nullptr, nullptr, std::nullopt},
        {"the pair", 4, {"provinces.bmp", "definition.csv"}, nullptr, nullptr, std::nullopt},
        {"two definitions", 4, {"a.csv", "b.csv"}, nullptr, nullptr, std::nullopt},
        {"nothing on the province tab", 4, {}, nullptr, nullptr, std::nullopt},
        // Tabs without a loader refuse before counting.
        {"three files on the state tab", 5, {"a.bmp", "b.bmp", "c.bmp"}, "Cannot Load File", kCannot, std::nullopt},
        {"nothing on the world normal tab", 7, {}, "Cannot Load File", kCannot, std::nullopt},
        {"an image on the export tab", 11, {"colour.bmp"}, "Cannot Load File", kCannot, std::nullopt},
        // Later tabs: the same one-file tests.
        {"height map", 6, {"height.png"}, nullptr, nullptr, std::nullopt},
        {"height map, two files", 6, {"a.png", "b.png"}, "Too Many Files", kTooMany1, std::nullopt},
        {"colour image", 8, {"colour.jpg"}, nullptr, nullptr, std::nullopt},
        {"river map, wrong type", 9, {"rivers.tga"}, "Invalid File", kNotImage, std::nullopt},
        {"terrain map", 10, {"terrain.bmp"}, nullptr, nullptr, std::nullopt},
    };
    for (const Row& r : rows) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        // A valid land map, so that the input loaders get as far as the file.
        ws.LandMap = cv::Mat(64, 64, CV_8UC3, cv::Scalar(colour::Sea[0], colour::Sea[1], colour::Sea[2]));
        ws.LandMapValid = true;
        std::vector<DroppedFile> files;
        for (const std::string& n : r.names)
            files.push_back(Dropped(n));

        DropFiles(ws, r.tab, files);

        if (r.title) {
            ASSERT_EQ(ui.messages.size(), 1u) << r.what;
            EXPECT_EQ(ui.messages[0].title, r.title) << r.what;
            EXPECT_EQ(ui.messages[0].text.rfind(r.text, 0), 0u) << r.what << ": " << ui.messages[0].text;
            // A refused drop loads nothing and touches no map.
            EXPECT_TRUE(ui.shown.empty()) << r.what;
            EXPECT_TRUE(ui.dialogs.empty()) << r.what;
            EXPECT_TRUE(ws.LandMapValid) << r.what;
            EXPECT_EQ(ws.GlobalPath, "C://") << r.what;
            continue;
        }
        for (const auto& m : ui.messages)
            EXPECT_EQ(kRefusals.count(m.title), 0u) << r.what << ": " << m.title;
        if (r.loadedInto) {
            // The loader got the local path, not the bare name.
            ASSERT_FALSE(ui.messages.empty()) << r.what;
            EXPECT_EQ(ui.messages[0].title, "Loading Error") << r.what;
            EXPECT_EQ(ui.messages[0].text, "No bitmap file could be found at:\n/missing/" + r.names[0]) << r.what;
            ASSERT_FALSE(ui.shown.empty()) << r.what;
            EXPECT_EQ(ui.shown.back().display, *r.loadedInto) << r.what;
            EXPECT_TRUE(ws.LandMapValid) << r.what; // a rejected file changes no map
            EXPECT_EQ(ws.GlobalPath, "/missing/") << r.what;
        }
    }
}

} // namespace
} // namespace vm
