// Projects (the whole work in one file) and the undo history of presses.
#include "colourmap/ColourMap.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "pipeline/Pipeline.h"
#include "project/History.h"
#include "project/Project.h"
#include "project/WorkState.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/MatCompare.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace vm;
using pipeline::MapSlot;
using pipeline::Pipeline;
namespace fs = std::filesystem;

void press(Pipeline& p, Workspace& ws, const char* name, void (*handler)(Workspace&))
{
    ASSERT_TRUE(p.run(name, [&] { handler(ws); })) << name;
}

// A small world through the provinces, states and height map, then a new
// province size map, so the provinces and states are stale.
void buildWork(Workspace& ws, Pipeline& p, int variant = 0)
{
    test::UseWorld(ws, test::MakeSmallWorld(320, 192, variant));
    ws.form.setValue("LandMinSize", 6);
    ws.form.setValue("LandMaxSize", 9);
    press(p, ws, "ProvSizeMerc_Pressed", ProvSizeMerc_Pressed);
    press(p, ws, "GenerateProvinces_Pressed", GenerateProvinces_Pressed);
    press(p, ws, "ButtonGenerateStates_Pressed", ButtonGenerateStates_Pressed);
    press(p, ws, "HeightMapGenerate_Pressed", HeightMapGenerate_Pressed);
    press(p, ws, "ProvSizeUni_Pressed", ProvSizeUni_Pressed);
}

bool sameProvs(const ProvList& a, const ProvList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Position != b[i].Position || a[i].Colour != b[i].Colour || a[i].Size != b[i].Size ||
            a[i].Coastal != b[i].Coastal || a[i].TerrainColour != b[i].TerrainColour)
            return false;
    return true;
}

// Everything a project holds, compared field by field.
void expectSameWork(const Workspace& a, const Pipeline& pa, const Workspace& b, const Pipeline& pb)
{
    for (const project::MapField& f : project::MapFields())
        EXPECT_TRUE(test::SameMat(a.*f.map, b.*f.map)) << f.name;
    for (const project::FlagField& f : project::FlagFields())
        EXPECT_EQ(a.*f.flag, b.*f.flag) << f.name;
    EXPECT_TRUE(sameProvs(a.LandProvinces, b.LandProvinces));
    EXPECT_TRUE(sameProvs(a.SeaProvinces, b.SeaProvinces));
    EXPECT_TRUE(sameProvs(a.LakeProvinces, b.LakeProvinces));
    ASSERT_EQ(a.StateList.size(), b.StateList.size());
    for (std::size_t i = 0; i < a.StateList.size(); ++i) {
        EXPECT_EQ(a.StateList[i].Provinces, b.StateList[i].Provinces);
        EXPECT_EQ(a.StateList[i].Seed, b.StateList[i].Seed);
    }
    for (const ControlSpec& c : ControlTable()) {
        EXPECT_EQ(a.form.value(c.name), b.form.value(c.name)) << c.name;
        EXPECT_EQ(a.form.text(c.name), b.form.text(c.name)) << c.name;
        EXPECT_EQ(a.form.enabled(c.name), b.form.enabled(c.name)) << c.name;
    }
    EXPECT_EQ(a.random.state(), b.random.state());
    EXPECT_EQ(a.NoiseSeeded, b.NoiseSeeded);
    EXPECT_EQ(a.NoiseSeed, b.NoiseSeed);
    EXPECT_EQ(a.LoadResolutionWarned, b.LoadResolutionWarned);
    EXPECT_EQ(a.ExportResolutionWarned, b.ExportResolutionWarned);
    EXPECT_EQ(a.GlobalPath, b.GlobalPath);
    EXPECT_EQ(a.ModFolder, b.ModFolder);
    EXPECT_EQ(a.LastExportedMod, b.LastExportedMod);
    EXPECT_EQ(a.Edits, b.Edits);
    EXPECT_EQ(pa.staleTabs(), pb.staleTabs());
    for (int k = 0; k < pipeline::kSlotCount; ++k) {
        const auto slot = static_cast<MapSlot>(k);
        EXPECT_EQ(pa.version(slot), pb.version(slot)) << k;
        EXPECT_EQ(pa.madeFromMaps(slot), pb.madeFromMaps(slot)) << k;
    }
}

// The work comes back whole, stale marks included, and the next steps make
// the same bytes as they would have without the file in between.
TEST(Project, RoundTripCarriesOnToTheSameMaps)
{
    test::ScratchDir dir;
    test::FakeUserInterface ui;
    Workspace ws(ui);
    Pipeline p(ws);
    buildWork(ws, p);
    ASSERT_EQ(p.staleTabs(), (std::vector<int>{4, 5}));
    ws.form.setText("TextBoxExportName", "Wörld \"one\"\n");
    ws.form.setEnabled("ProvRiverCross", true);
    ws.GlobalPath = dir.file("maps/");
    ws.ModFolder = dir.file("mods");
    ws.LastExportedMod = dir.file("mods/Old");
    ws.ExportResolutionWarned = true;
    WorldEdit rename;
    rename.op = WorldEdit::Op::RenameState;
    rename.state = 2;
    rename.name = "Nörth \u00e9";
    WorldEdit owner;
    owner.op = WorldEdit::Op::SetOwner;
    owner.states = {1, 3};
    owner.country = "B01";
    ws.Edits = {rename, owner};
    const std::string path = dir.file("work.vmproj");
    ASSERT_TRUE(project::SaveProject(ws, p, path));

    test::FakeUserInterface ui2;
    Workspace opened(ui2);
    Pipeline p2(opened);
    const project::Outcome outcome = project::OpenProject(opened, p2, path);
    ASSERT_TRUE(outcome) << outcome.message;
    expectSameWork(ws, p, opened, p2);

    for (auto* w : {&ws, &opened}) {
        Pipeline& q = w == &ws ? p : p2;
        press(q, *w, "GenerateProvinces_Pressed", GenerateProvinces_Pressed);
        press(q, *w, "ButtonGenerateColourMapTerrain_Pressed", ButtonGenerateColourMapTerrain_Pressed);
        press(q, *w, "ButtonGenerateRiverMap_Pressed", ButtonGenerateRiverMap_Pressed);
    }
    EXPECT_TRUE(test::SameMat(ws.ProvinceMap, opened.ProvinceMap));
    EXPECT_TRUE(test::SameMat(ws.ColourMap, opened.ColourMap));
    EXPECT_TRUE(test::SameMat(ws.RiverMap, opened.RiverMap));
    EXPECT_EQ(p.staleTabs(), p2.staleTabs());
}

// Maps of every depth and channel count come back as they were.
TEST(Project, MapsKeepTheirDepthAndChannels)
{
    test::ScratchDir dir;
    test::FakeUserInterface ui;
    Workspace ws(ui);
    Pipeline p(ws);
    const int types[] = {CV_8UC1, CV_8UC3, CV_16UC1, CV_16UC3, CV_32SC1, CV_32FC1, CV_64FC1, CV_8UC4};
    cv::RNG rng(7);
    for (std::size_t i = 0; i < project::MapFields().size(); ++i) {
        // Rows beyond one band, and an awkward width; one map not made.
        if (i == 0)
            continue;
        cv::Mat m(2000 + static_cast<int>(i), 333, types[i % std::size(types)]);
        rng.fill(m, cv::RNG::UNIFORM, 0, 60000);
        ws.*project::MapFields()[i].map = m;
    }
    ws.HeightMapSource = ws.HeightMapSource(cv::Rect(1, 1, 200, 300)); // not continuous
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("types.vmproj")));
    test::FakeUserInterface ui2;
    Workspace opened(ui2);
    Pipeline p2(opened);
    ASSERT_TRUE(project::OpenProject(opened, p2, dir.file("types.vmproj")));
    for (const project::MapField& f : project::MapFields())
        EXPECT_TRUE(test::SameMat(ws.*f.map, opened.*f.map)) << f.name;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be carried on is refused with its reason, and the work
// already open stays exactly as it was.
TEST(Project, BadFilesChangeNothing)
{
    test::ScratchDir dir;
    const std::string good = dir.file("good.vmproj");
    {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        Pipeline p(ws);
        buildWork(ws, p, 1);
        ASSERT_TRUE(project::SaveProject(ws, p, good));
    }
    const std::string bytes = test::ReadFile(good);
    ASSERT_GT(bytes.size(), 1000u);

    std::string newer = bytes;
    newer[16] = 2; // the format version follows the 16-byte magic
    // The map's name in the contents list (its length first): the same length
    // under another name leaves everything else in place.
    std::string noHeight = bytes;
    const std::size_t name = noHeight.find(std::string("\x09\0\0\0HeightMap", 13));
    ASSERT_NE(name, std::string::npos);
    noHeight[name + 12] = 'X';
    std::string corrupt = bytes;
    for (std::size_t i = corrupt.size() - 200; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);

    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2), "cut short"},
        {"header only", bytes.substr(0, 20), "cut short"},
        {"newer version", newer, "newer version of Vellmark (project format 2; this version reads format 1)"},
        {"missing map", noHeight, "has no Height Map (HeightMap)"},
        {"corrupt map", corrupt, "damaged"},
        {"not a project", "P3\n1 1 255\n0 0 0\n", "not a Vellmark project"},
    };

    // The work open when the bad file comes: another world, and its own file.
    test::FakeUserInterface ui;
    Workspace ws(ui);
    Pipeline p(ws);
    buildWork(ws, p, 2);
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("before.vmproj")));
    const std::string before = test::ReadFile(dir.file("before.vmproj"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir.file("bad.vmproj"), c.bytes);
        const project::Outcome outcome = project::OpenProject(ws, p, dir.file("bad.vmproj"));
        EXPECT_FALSE(outcome);
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find(dir.file("bad.vmproj")), std::string::npos) << outcome.message;
        ASSERT_TRUE(project::SaveProject(ws, p, dir.file("after.vmproj")));
        EXPECT_TRUE(test::ReadFile(dir.file("after.vmproj")) == before);
    }

    // Over 1 GB: refused by its size before a byte is read (a sparse file).
    {
        std::ofstream(dir.file("huge.vmproj"), std::ios::binary) << "x";
        fs::resize_file(dir.file("huge.vmproj"), project::kMaxProjectBytes + 1);
        const project::Outcome outcome = project::OpenProject(ws, p, dir.file("huge.vmproj"));
        EXPECT_FALSE(outcome);
        EXPECT_NE(outcome.message.find("too large to open (1.00 GB, 1073741825 bytes)"), std::string::npos)
            << outcome.message;
        ASSERT_TRUE(project::SaveProject(ws, p, dir.file("after.vmproj")));
        EXPECT_TRUE(test::ReadFile(dir.file("after.vmproj")) == before);
    }
}

// A save that cannot be written says so and leaves the older file alone.
TEST(Project, AFailedSaveKeepsTheOlderFile)
{
    test::ScratchDir dir;
    test::FakeUserInterface ui;
    Workspace ws(ui);
    Pipeline p(ws);
    test::UseWorld(ws, test::MakeSmallWorld(64, 64));
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("work.vmproj")));
    const std::string older = test::ReadFile(dir.file("work.vmproj"));
    fs::create_directory(dir.file("work.vmproj.saving")); // the temporary file cannot be made
    ws.form.setValue("LandMinSize", 7);
    const project::Outcome outcome = project::SaveProject(ws, p, dir.file("work.vmproj"));
    EXPECT_FALSE(outcome);
    EXPECT_NE(outcome.message.find("could not be written"), std::string::npos) << outcome.message;
    EXPECT_EQ(test::ReadFile(dir.file("work.vmproj")), older);
    EXPECT_FALSE(project::SaveProject(ws, p, dir.file("no/such/folder/work.vmproj")));
}

// Undo puts back the maps, lists, random state and stale marks of before a
// press; redo those after it; a new press that changes a map ends redo.
TEST(History, UndoAndRedoOfAGenerate)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    Pipeline p(ws);
    project::History history(ws, p);
    test::UseWorld(ws, test::MakeSmallWorld(320, 192));
    ws.form.setValue("LandMinSize", 6);
    ws.form.setValue("LandMaxSize", 9);
    auto run = [&](const char* name, void (*handler)(Workspace&)) {
        ASSERT_TRUE(history.run(name, [&] { handler(ws); })) << name;
    };
    run("ProvSizeMerc_Pressed", ProvSizeMerc_Pressed);
    run("GenerateProvinces_Pressed", GenerateProvinces_Pressed);
    run("ButtonGenerateStates_Pressed", ButtonGenerateStates_Pressed);

    // What undo must bring back, in a project file's words.
    test::ScratchDir dir;
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("before.vmproj")));
    const std::string before = test::ReadFile(dir.file("before.vmproj"));

    run("GenerateProvinces_Pressed", GenerateProvinces_Pressed);
    ASSERT_EQ(p.staleTabs(), (std::vector<int>{5}));
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("after.vmproj")));
    const std::string after = test::ReadFile(dir.file("after.vmproj"));
    ASSERT_NE(before, after);
    EXPECT_EQ(history.undoName(), "GenerateProvinces_Pressed");

    std::vector<MapSlot> changed;
    ASSERT_TRUE(history.undo(&changed));
    EXPECT_EQ(changed, (std::vector<MapSlot>{MapSlot::Provinces})); // the land map was cleaned the first time
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("undone.vmproj")));
    EXPECT_TRUE(test::ReadFile(dir.file("undone.vmproj")) == before);
    EXPECT_TRUE(p.staleTabs().empty());

    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(project::SaveProject(ws, p, dir.file("redone.vmproj")));
    EXPECT_TRUE(test::ReadFile(dir.file("redone.vmproj")) == after);
    EXPECT_EQ(p.staleTabs(), (std::vector<int>{5}));

    // Back twice, then a press that changes nothing keeps redo; one that does ends it.
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(ws.StatesValid);
    run("HeightMapIndicator", HeightMapIndicator);
    ASSERT_TRUE(history.run("LandMapLoad_Pressed", [&] { LandMapLoad_Pressed(ws, ""); })); // cancelled dialog
    EXPECT_TRUE(history.canRedo());
    run("ProvSizeUni_Pressed", ProvSizeUni_Pressed);
    EXPECT_FALSE(history.canRedo());
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(ws.ProvSizeValid);
    EXPECT_FALSE(history.undo());
}

// Beyond the budget the oldest levels go; the last press can always be undone.
TEST(History, KeepsWithinItsBudget)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    Pipeline p(ws);
    project::History history(ws, p, 1); // one byte: only the newest level fits
    test::UseWorld(ws, test::MakeSmallWorld(128, 96));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(history.run("ProvSizeMerc_Pressed", [&] { ProvSizeMerc_Pressed(ws); }));
        ASSERT_TRUE(history.run("ProvSizeUni_Pressed", [&] { ProvSizeUni_Pressed(ws); }));
    }
    EXPECT_EQ(history.levels(), 1u);
    const cv::Mat uniform = ws.ProvSizeMap.clone();
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(test::SameMat(ws.ProvSizeMap, uniform));
    EXPECT_FALSE(history.canUndo());
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(test::SameMat(ws.ProvSizeMap, uniform));

    project::History roomy(ws, p);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(roomy.run("ProvSizeMerc_Pressed", [&] { ProvSizeMerc_Pressed(ws); }));
    EXPECT_EQ(roomy.levels(), 1u); // the same map again is no change
}

} // namespace
