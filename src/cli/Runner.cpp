/*
 * Runs the whole map pipeline without a window. RunCommandLine hands a --check run to
 * RunCheckCommand; otherwise it parses the options, opens a project if one is named, and walks a
 * table of steps that act on one shared Workspace through the same drops and button handlers the
 * window uses. A step that fails ends the walk, since later maps build on earlier ones. Writing
 * the maps, exporting and saving the project follow in that order, and the exit status gathers
 * what went wrong.
 */
#include "cli/Runner.h"

#include "cli/Check.h"
#include "cli/ConsoleUserInterface.h"
#include "cli/OptionTable.h"
#include "colourmap/ColourMap.h"
#include "pipeline/Pipeline.h"
#include "project/Project.h"
#include "core/HandlerGuard.h"
#include "core/Handlers.h"
#include "core/Platform.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "edits/EditsJson.h"
#include "export/Export.h"
#include "gamemap/GameMap.h"
#include "gamefiles/GameBitmaps.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "provinces/Definitions.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/StateFiles.h"
#include "states/States.h"
#include "terrainmap/TerrainMap.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <system_error>

namespace vm::cli {

namespace {

// What parse gathered from the command line. An empty until, from or out means the option was not
// given. get throws for a missing name, so has must be asked first.
struct Options {
    std::map<std::string, std::string> files; // option name (without --) to value
    // Kept in the order given, so the later of two settings for one control wins.
    std::vector<std::pair<std::string, std::string>> sets;
    bool yes = false;
    bool timings = false;
    bool noBackup = false;
    std::string until;
    std::string from;
    std::string out;
    bool help = false;

    bool has(const std::string& name) const { return files.count(name) != 0; }
    const std::string& get(const std::string& name) const { return files.at(name); }
};

// The options, as --help lists them and the parser takes them.
const std::vector<OptionRow>& inputRows()
{
    static const std::vector<OptionRow> rows = {
        {{{"--land", "FILE"}}, "drop FILE on Land Input (default: the sample land map)"},
        {{{"--land-from-height", "FILE"}}, "derive the land map from a height image"},
        {{{"--terrain-input", "FILE|plains"}},
         "drop a terrain input map (default: the sample's with the sample land map, else Generate Plains World)"},
        {{{"--province-size", "FILE|mercator|uniform"}}, "(default: mercator)"},
        {{{"--boundary", "FILE"}}, "drop a boundary map"},
        {{{"--river-input", "FILE"}}, "drop a river map before the provinces"},
        {{{"--provinces", "BMP"}, {"--definitions", "CSV"}}, "drop a province map pair (default: Generate)"},
        {{{"--height", "FILE"}}, "drop a height map (default: Generate)"},
        {{{"--colour-image", "FILE"}}, "drop a colour image (default: Generate)"},
        {{{"--terrain", "FILE"}}, "drop a terrain map (default: Generate)"},
    };
    return rows;
}

const std::vector<OptionRow>& controlRows()
{
    static const std::vector<OptionRow> rows = {
        {{{"--set", "NAME=VALUE"}}, "set a form control by its object name (repeatable)"},
        {{{"--yes", ""}}, "answer Yes to every question (default: No)"},
        {{{"--until", "STEP"}},
         "stop after STEP (land, terrain-input, province-size, boundary,\n"
         "provinces, states, height, colour, rivers, terrain)"},
        {{{"--out", "DIR"}}, "write every valid map into DIR"},
        {{{"--export", "NAME"}, {"--mod-dir", "DIR"}},
         "then export the mod into DIR, the game's mod folder (made\n"
         "when it is not there); a mod it replaces is kept as NAME.previous"},
        {{{"--no-backup", ""}}, "do not keep the replaced mod"},
        {{{"--colour-dds", "FILE"}}, "the DDS colour map to export (default: the generated one)"},
        {{{"--edits", "FILE"}},
         "apply the world edits in FILE (JSON, see the README) to the\n"
         "states and countries the export writes; a bad file, or an edit\n"
         "that does not fit the world, stops the run before the export"},
        {{{"--timings", ""}}, "after the run, print each step's wall time and the peak memory\non standard output"},
    };
    return rows;
}

const std::vector<OptionRow>& projectRows()
{
    static const std::vector<OptionRow> rows = {
        {{{"--project", "FILE"}},
         "start from the project FILE (its maps, controls, random state and\n"
         "stale marks; --set changes its controls): a step whose map it holds\n"
         "made and current is kept, unless an input option above gives that\n"
         "map; every other step runs. A finished project just exports"},
        {{{"--from", "STEP"}}, "with --project: make STEP and every step after it again"},
        {{{"--save-project", "FILE"}}, "after the run (and the export), save the whole work as the project FILE"},
    };
    return rows;
}

// The input options that give a step's map: with one of them the step runs
// even when a project holds its map.
std::vector<std::string> inputsOfStep(const std::string& step)
{
    // The names here are those in files, without the leading dashes.
    if (step == "land")
        return {"land", "land-from-height"};
    if (step == "provinces")
        return {"provinces", "definitions"};
    if (step == "colour")
        return {"colour-image"};
    // No input option replaces these two: --river-input belongs to the river-input step, and the
    // rivers step generates from whatever is there.
    if (step == "states" || step == "rivers")
        return {};
    // For the remaining steps the option has the step's own name, as with height and --height.
    return {step};
}

std::string fileNameOf(const std::string& path)
{
    // Both kinds of slash are accepted on every platform. A path that ends in a slash gives an
    // empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file given on the command line is dropped on a tab, as a user would.
bool drop(pipeline::Pipeline& p, int tab, const std::vector<std::string>& paths)
{
    std::vector<DroppedFile> files;
    for (const std::string& path : paths)
        files.push_back({fileNameOf(path), path});
    return p.drop(tab, files);
}

// Fills o and returns nothing, or returns the message for the first problem found. Single values
// are checked first and combinations of options last, once files is complete.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o)
{
    CLI::App app;
    app.set_help_flag(); // -h and --help are plain flags: an unknown option beside them is still an error
    app.add_flag("-h,--help");
    AddOptions(app, inputRows());
    AddOptions(app, controlRows());
    AddOptions(app, projectRows());
    if (const auto problem = Parse(app, args)) {
        if (problem->kind == ParseProblem::MissingValue)
            return "option " + problem->argument + " needs a value";
        // An argument that starts with dashes is called an option in the message, anything else a
        // stray argument.
        return (problem->argument.rfind("--", 0) == 0 ? "unknown option: " : "unexpected argument: ") +
               problem->argument;
    }
    // Help is just noted here. The checks below still run, so --help together with, say, --export
    // but no --mod-dir ends in an error.
    o.help = app.count("--help") > 0;
    o.yes = app.count("--yes") > 0;
    o.timings = app.count("--timings") > 0;
    o.noBackup = app.count("--no-backup") > 0;
    for (const std::string& value : app.get_option("--set")->results()) {
        // Split at the first equals sign, so NAME=a=b sets a=b. An empty value is let through
        // here; applySets decides whether the control can take it.
        const std::size_t eq = value.find('=');
        if (eq == std::string::npos)
            return "--set needs NAME=VALUE, got: " + value;
        o.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    }
    // Each given value is checked, in order, the last one kept.
    for (const std::string& until : app.get_option("--until")->results()) {
        bool known = false;
        // The step must be in StepOrder and be marked there as one that can be named. --from below
        // uses the same mark.
        for (const pipeline::StepName& s : pipeline::StepOrder())
            known = known || (s.until && until == s.name);
        if (!known)
            return "unknown step for --until: " + until;
        o.until = until;
    }
    for (const std::string& from : app.get_option("--from")->results()) {
        bool known = false;
        for (const pipeline::StepName& s : pipeline::StepOrder())
            known = known || (s.until && from == s.name);
        if (!known)
            return "unknown step for --from: " + from;
        o.from = from;
    }
    for (const std::string& out : app.get_option("--out")->results()) {
        // Refused because an empty o.out stands for no --out at all, and the request would be
        // dropped without a word.
        if (out.empty())
            return "--out needs a folder name, not an empty one";
        o.out = out;
    }
    // Every other option names a file or a choice, kept by its name.
    for (const std::vector<OptionRow>* rows : {&inputRows(), &controlRows(), &projectRows()})
        for (const OptionRow& row : *rows)
            for (const auto& [name, value] : row.options)
                if (!value.empty() && name != "--set" && name != "--until" && name != "--from" && name != "--out")
                    if (const auto given = ValueOf(app, name))
                        o.files[name.substr(2)] = *given;
    if (o.has("land") && o.has("land-from-height"))
        return "--land and --land-from-height cannot be used together";
    // Together with the next check this makes the two options come as a pair, which the provinces
    // step counts on.
    if (o.has("provinces") && !o.has("definitions"))
        return "--provinces needs --definitions (a province map is loaded with its definitions file)";
    if (o.has("definitions") && !o.has("provinces"))
        return "--definitions needs --provinces (a definitions file is loaded with its province map)";
    if (o.has("export") && !o.has("mod-dir"))
        return "--export needs --mod-dir";
    if (o.has("edits") && !o.has("export"))
        return "--edits needs --export (the edits shape the exported mod)";
    if (!o.from.empty() && !o.has("project"))
        return "--from needs --project (without a project every step runs)";
    return std::nullopt;
}

// Sets the controls in the order given and stops at the first that does not fit. Those before it
// are already set by then, which is why a project run tries the settings on a spare form first.
std::optional<std::string> applySets(const Options& o, FormValues& form)
{
    for (const auto& [name, value] : o.sets) {
        const ControlSpec* c = FindControl(name);
        if (!c)
            return "unknown control: " + name;
        // Text controls take the value as it is, blanks and emptiness included.
        if (c->kind == ControlKind::LineEdit) {
            form.setText(name, value);
            continue;
        }
        // Blanks around the number do not count; a number too long for any
        // control is simply out of its range.
        const std::size_t first = value.find_first_not_of(" \t");
        const std::string number = first == std::string::npos
                                       ? std::string()
                                       : value.substr(first, value.find_last_not_of(" \t") - first + 1);
        // Built ahead because two places return it: the overflow below and the range check after
        // it.
        const std::string outside = "value " + number + " for " + name + " is outside " +
                                    std::to_string(c->minimum) + " to " + std::to_string(c->maximum);
        // One leading sign is skipped: for "-5" digits is 1 and the rest is checked as digits. For
        // "--5" or a lone "-" it stays 0, so the sign itself fails the digit test. An empty number
        // fails because its size equals digits.
        const std::size_t digits = number.find_first_not_of("+-") == 1 ? 1 : 0;
        if (number.size() == digits || number.find_first_not_of("0123456789", digits) != std::string::npos)
            return "not a number for " + name + ": " + value;
        long long parsed = 0;
        try {
            // The text is known to be digits with at most one sign, so the one failure left is a
            // number too large for long long.
            parsed = std::stoll(number);
        } catch (const std::out_of_range&) {
            return outside;
        }
        if (parsed < c->minimum || parsed > c->maximum)
            return outside;
        form.setValue(name, static_cast<int>(parsed));
    }
    return std::nullopt;
}

// One row of the step table in RunCommandLine. run and valid are asked separately because a press
// can go through and still leave no usable map. The functions hold references to that function's
// locals, so a Step must not outlive it.
struct Step {
    std::string name;
    pipeline::MapSlot slot;               // the map it makes
    bool available;                       // false until the step is built
    std::function<bool(const Options&)> wanted; // false: the step is skipped
    std::function<bool()> run;            // false: the press was stopped (memory)
    std::function<bool()> valid;          // its map after the run
};

// Declared ahead because writeOutputs, which wraps it, comes first.
bool writeMaps(Workspace& ws, const std::string& dir, std::ostream& err);

// Writes every valid map into dir; false when anything could not be written
// (each failure is reported as it happens). Running out of memory while
// writing is a message, never an abort: each map is encoded whole before its
// file is opened, so no map is left half-written.
bool writeOutputs(Workspace& ws, const std::string& dir, std::ostream& err)
{
    try {
        return writeMaps(ws, dir, err);
    } catch (const std::bad_alloc&) {
        err << "Memory Error: there is not enough memory to write the maps into " << dir << std::endl;
    } catch (const cv::Exception& e) {
        // OpenCV reports a failed allocation through its own exception type, so bad_alloc alone
        // would not catch it.
        err << "Memory Error: the maps could not be written into " << dir << " (" << e.err << ")" << std::endl;
    }
    return false;
}

// Carries on after a failed map so that the others are still written; the result is false if one
// of them failed. A map that is not valid is left out and does not count as a failure.
bool writeMaps(Workspace& ws, const std::string& dir, std::ostream& err)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is no error. The second test catches a path that names
    // something other than a folder.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        err << "Output Error: cannot create the folder " << dir << std::endl;
        return false;
    }
    const std::string base = dir + "/";
    bool ok = true;
    // An empty result from WriteMapImage means the map was not written.
    auto image = [&](bool valid, const cv::Mat& map, const std::string& name) {
        if (valid && WriteMapImage(ws, map, base + name).empty())
            ok = false;
    };
    image(ws.LandMapValid, ws.LandMap, "land.bmp");
    image(ws.TerrainInputValid, ws.TerrainInput, "terrain_input.bmp");
    image(ws.ProvSizeValid, ws.ProvSizeMap, "province_size.bmp");
    image(ws.ProvinceMapValid, ws.ProvinceMap, "provinces.bmp");
    // definition.csv describes the provinces of provinces.bmp, so it is written just when that map
    // is valid.
    if (ws.ProvinceMapValid && !ExportDefinitions(ws, base + "definition.csv")) {
        ws.ui.information("Save Error", "The file could not be written:\n" + base + "definition.csv");
        ok = false;
    }
    if (ws.StatesValid) {
        std::filesystem::create_directories(base + "states", ec);
        // SaveStates stands on the left so that it runs even when ok is already false.
        ok = SaveStates(ws, base + "states/") && ok;
    }
    image(ws.HeightMapValid, ws.HeightMap, "heightmap.bmp");
    // The normal map has no valid flag of its own: it goes with a valid height map, and is left
    // out when it is empty.
    image(ws.HeightMapValid && !ws.NormalMap.empty(), ws.NormalMap, "world_normal.bmp");
    image(ws.ColourMapValid, ws.ColourMap, "colourmap.bmp");
    if (ws.RiverMapValid && !SaveRiverBmp(ws, base + "rivers.bmp"))
        ok = false;
    if (ws.TerrainMapValid && !SaveTerrainBmp(ws, base + "terrain.bmp"))
        ok = false;
    return ok;
}

} // namespace

// Lays the timings out as a table with a closing total. The total is the sum of the entries, so
// time spent between them is not in it.
std::string TimingsText(const std::vector<std::pair<std::string, double>>& timings)
{
    std::string text = "Step timings (wall clock, seconds):\n";
    double total = 0;
    // A normal row takes 27 characters: 2 blanks, a name padded to 15, a blank, 8 for the number
    // and the line break. snprintf cuts a longer row instead of running past the buffer.
    char line[64];
    for (const auto& [name, seconds] : timings) {
        std::snprintf(line, sizeof line, "  %-15s %8.3f\n", name.c_str(), seconds);
        text += line;
        total += seconds;
    }
    std::snprintf(line, sizeof line, "  %-15s %8.3f\n", "total", total);
    return text + line;
}

std::string UsageText()
{
    // The option lists come from the rows the parser uses; the step order and the exit statuses
    // are plain text and must be kept in step with RunCommandLine by hand.
    return "Usage: vellmark-cli [options]\n"
           "Runs the map pipeline without the window, each step as its drop or button does:\n"
           "land -> terrain input -> province size -> boundary -> river input -> provinces\n"
           "-> states -> height -> colour -> rivers -> terrain.\n"
           "\n"
           "Inputs:\n" +
           HelpText(inputRows()) +
           "\n"
           "Control:\n" +
           HelpText(controlRows()) +
           "\n"
           "Projects:\n" +
           HelpText(projectRows()) +
           "\n"
           "Exit status: 0 every step ran, 2 a step refused or left its map invalid, the export\n"
           "failed or a project could not be opened or saved, 1 wrong options or edits.\n" +
           CheckUsageText();
}

// Wrong options, settings and edits files are found before the first step, so a long run does not
// fail late over a typing mistake. Whether the edits fit the world can be judged only after the
// steps. Status 1 stands for what the user wrote, 2 for work that failed.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // This has to come first: parse does not know --check and would refuse it.
    if (auto status = RunCheckCommand(args, out, err))
        return *status;
    Options o;
    if (auto problem = parse(args, o)) {
        err << "vellmark-cli: " << *problem << "\n" << "Try vellmark-cli --help" << std::endl;
        return 1;
    }
    if (o.help) {
        out << UsageText();
        return 0;
    }
    // Each of the three is built on the one before, so the order of declaration matters; they are
    // also destroyed in reverse.
    ConsoleUserInterface ui(err, o.yes);
    Workspace ws(ui);
    pipeline::Pipeline p(ws);
    const bool fromProject = o.has("project");
    if (fromProject) {
        // --set is checked first: a wrong option is told before the file is read.
        FormValues checked;
        if (auto problem = applySets(o, checked)) {
            err << "vellmark-cli: " << *problem << std::endl;
            return 1;
        }
        if (const project::Outcome opened = project::OpenProject(ws, p, o.get("project")); !opened) {
            err << "Project Error: " << opened.message << std::endl;
            return 2;
        }
    }
    // Applied after the project was opened, so the command line has the last word over the
    // controls the project brought. Without a project this is where a wrong --set is noticed.
    if (auto problem = applySets(o, ws.form)) {
        err << "vellmark-cli: " << *problem << std::endl;
        return 1;
    }
    // The edits file is read before anything runs: a bad one stops the run at once.
    std::vector<WorldEdit> edits;
    // The list stays empty without --edits. Whether the edits fit the world is tested before the
    // export, when there is a world to test against.
    if (o.has("edits")) {
        std::string problem;
        if (!ReadEditsFile(o.get("edits"), edits, problem)) {
            err << "vellmark-cli: " << problem << std::endl;
            return 1;
        }
    }
    const std::string provinceSize = o.has("province-size") ? o.get("province-size") : "mercator";

    // The rows stand in running order, since a step works on the maps made before it. boundary and
    // river-input are skipped unless their option is given; the other steps are wanted in every
    // run. river-input and rivers share the Rivers slot: the first loads a map there and the
    // second generates over it.
    const std::vector<Step> steps = {
        {"land", pipeline::MapSlot::Land, true, [](const Options&) { return true; },
         [&] {
             // The handler takes its path from the form, so the text box is filled before the
             // press.
             if (o.has("land-from-height")) {
                 ws.form.setText("TextBoxLandHeightMapPath", o.get("land-from-height"));
                 return p.run("LandHeightMapLoad_Pressed", [&] { LandHeightMapLoad_Pressed(ws); });
             } else {
                 // The number given to drop is the tab that receives the file, and each step that
                 // takes a file has its own.
                 return drop(p, 0, {o.has("land") ? o.get("land") : ReferencePath("Samples/land.png")});
             }
         },
         [&] { return ws.LandMapValid; }},
        {"terrain-input", pipeline::MapSlot::TerrainInput, true, [](const Options&) { return true; },
         [&] {
             // The sample land map comes with its own terrain input.
             const bool sampleLand = !o.has("land") && !o.has("land-from-height") && !fromProject;
             // An option on the command line comes first. A run with no land option and no project
             // takes the sample's terrain input; with --land alone, or with a project, it is the
             // plains world.
             const std::string terrain = o.has("terrain-input") ? o.get("terrain-input")
                                         : sampleLand           ? ReferencePath("Samples/terrain_input.png")
                                                                : "plains";
             if (terrain == "plains")
                 return p.run("TerrainPlains_Pressed", [&] { TerrainPlains_Pressed(ws); });
             return drop(p, 1, {terrain});
         },
         [&] { return ws.TerrainInputValid; }},
        {"province-size", pipeline::MapSlot::ProvSize, true, [](const Options&) { return true; },
         [&] {
             // Two words are reserved for the generators; other text is taken as a file to drop.
             if (provinceSize == "mercator")
                 return p.run("ProvSizeMerc_Pressed", [&] { ProvSizeMerc_Pressed(ws); });
             else if (provinceSize == "uniform")
                 return p.run("ProvSizeUni_Pressed", [&] { ProvSizeUni_Pressed(ws); });
             else
                 return drop(p, 2, {provinceSize});
         },
         [&] { return ws.ProvSizeValid; }},
        {"boundary", pipeline::MapSlot::Boundary, true, [](const Options& opt) { return opt.has("boundary"); },
         [&] { return drop(p, 3, {o.get("boundary")}); },
         [&] { return ws.BoundaryValid; }},
        {"river-input", pipeline::MapSlot::Rivers, true, [](const Options& opt) { return opt.has("river-input"); },
         [&] { return drop(p, 9, {o.get("river-input")}); },
         [&] { return ws.RiverMapValid; }},
        {"provinces", pipeline::MapSlot::Provinces, true, [](const Options&) { return true; },
         [&] {
             // parse lets the two options through only together, so the pair holds both files: the
             // province map first, then its definitions.
             if (o.has("provinces") || o.has("definitions")) {
                 std::vector<std::string> pair;
                 if (o.has("provinces"))
                     pair.push_back(o.get("provinces"));
                 if (o.has("definitions"))
                     pair.push_back(o.get("definitions"));
                 return drop(p, 4, pair);
             } else {
                 return p.run("GenerateProvinces_Pressed", [&] { GenerateProvinces_Pressed(ws); });
             }
         },
         [&] { return ws.ProvinceMapValid; }},
        {"states", pipeline::MapSlot::States, true, [](const Options&) { return true; },
         [&] { return p.run("ButtonGenerateStates_Pressed", [&] { ButtonGenerateStates_Pressed(ws); }); },
         [&] { return ws.StatesValid; }},
        {"height", pipeline::MapSlot::Height, true, [](const Options&) { return true; },
         [&] {
             // A given file takes the place of the generator. The colour and terrain steps choose
             // in the same way.
             if (o.has("height"))
                 return drop(p, 6, {o.get("height")});
             else
                 return p.run("HeightMapGenerate_Pressed", [&] { HeightMapGenerate_Pressed(ws); });
         },
         [&] { return ws.HeightMapValid; }},
        {"colour", pipeline::MapSlot::Colour, true, [](const Options&) { return true; },
         [&] {
             if (o.has("colour-image"))
                 return drop(p, 8, {o.get("colour-image")});
             else
                 return p.run("ButtonGenerateColourMapTerrain_Pressed", [&] { ButtonGenerateColourMapTerrain_Pressed(ws); });
         },
         [&] { return ws.ColourMapValid; }},
        {"rivers", pipeline::MapSlot::Rivers, true, [](const Options&) { return true; },
         [&] { return p.run("ButtonGenerateRiverMap_Pressed", [&] { ButtonGenerateRiverMap_Pressed(ws); }); },
         [&] { return ws.RiverMapValid; }},
        {"terrain", pipeline::MapSlot::Terrain, true, [](const Options&) { return true; },
         [&] {
             if (o.has("terrain"))
                 return drop(p, 10, {o.get("terrain")});
             else
                 return p.run("ButtonGenerateTerrain_Pressed", [&] { ButtonGenerateTerrain_Pressed(ws); });
         },
         [&] { return ws.TerrainMapValid; }},
    };

    // Wall time of each step that ran, for --timings.
    std::vector<std::pair<std::string, double>> timings;
    // Runs something and notes how long it took, under the given name. The callback returns
    // nothing, so callers pass a result out through a captured variable. A step that fails is
    // timed too; one that throws leaves no entry.
    const auto timed = [&timings](const std::string& name, const std::function<void()>& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        timings.emplace_back(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };

    // With a project, the steps before --from whose maps it holds made and
    // current are kept. A river map that was only loaded is the river input:
    // the river generator still runs over it, as in a run without a project.
    bool remaking = false;
    // Decides whether a project's map stands and the step can be skipped. It reads remaking by
    // reference and asks the pipeline at the step's own turn, so what earlier steps changed is
    // taken into account.
    const auto kept = [&](const Step& step) {
        if (!fromProject || remaking || !step.valid() || p.stale(step.slot))
            return false;
        // With --height FILE the height step runs even though the project holds a current height
        // map.
        for (const std::string& input : inputsOfStep(step.name))
            if (o.has(input))
                return false;
        return step.name != "rivers" || p.madeFromMaps(step.slot);
    };

    int status = 0;
    for (const Step& step : steps) {
        // Switched on at the step named by --from and left on for those after it. This comes
        // before the skipping below, so --from boundary works even when the boundary step itself
        // is not wanted.
        remaking = remaking || step.name == o.from;
        const bool keep = step.wanted(o) && kept(step);
        if (keep)
            err << "vellmark-cli: the " << step.name << " step is kept from the project" << std::endl;
        // A skipped step can still be the one --until names: --until boundary without --boundary
        // ends the run here instead of going on to the provinces.
        if (!step.wanted(o) || keep) {
            if (step.name == o.until)
                break;
            continue;
        }
        if (!step.available) {
            err << "vellmark-cli: the " << step.name << " step is not available in this version yet" << std::endl;
            status = 2;
            break;
        }
        bool ran = false;
        // Both answers are needed: ran tells whether the press went through, valid whether it left
        // a usable map.
        timed(step.name, [&] { ran = step.run(); });
        if (!ran || !step.valid()) {
            err << "vellmark-cli: the " << step.name << " step left its map invalid" << std::endl;
            status = 2;
            break;
        }
        if (step.name == o.until)
            break;
    }

    // Not tied to status: after a failed step the maps that are valid so far are still written.
    if (!o.out.empty()) {
        bool written = false;
        timed("out", [&] { written = writeOutputs(ws, o.out, err); });
        if (!written)
            status = 2;
    }

    // The export follows the last step that ran, when every step succeeded.
    if (status == 0 && o.has("export")) {
        // The export reads its settings from the form, so the options are put there first, as a
        // user would fill in the tab.
        ws.form.setText("TextBoxExportName", o.get("export"));
        if (o.has("colour-dds"))
            ws.form.setText("TextBoxExportPath", o.get("colour-dds"));
        // Without --no-backup the control keeps the value it has, which a project or --set may
        // have chosen.
        if (o.noBackup)
            ws.form.setChecked("ExportKeepPrevious", false);
        ws.ModFolder = o.get("mod-dir");
        if (o.has("edits") && ws.ProvinceMapValid && ws.StatesValid) {
            // Every edit must fit the world just made, or nothing is exported
            // (without the maps, the export says what is missing).
            const std::string problem =
                gamemap::FirstEditProblem(ws, ws.form.checked("CheckBoxCountries"), edits);
            if (!problem.empty()) {
                // This return leaves at once, so the project is not saved and no timings are
                // printed. The maps asked for with --out are already written by now.
                err << "vellmark-cli: " << o.get("edits") << ": " << problem << "; nothing was exported" << std::endl;
                return 1;
            }
        }
        // Handed over after the test above. Without --edits this puts an empty list in place.
        ws.Edits = edits;
        bool exported = false;
        bool ran = false;
        // exported is set inside the press, so it stays false when the press is stopped before the
        // export runs.
        timed("export", [&] { ran = p.run("ExportToGame_Pressed", [&] { exported = ExportToGame(ws); }); });
        if (!ran || !exported)
            status = 2;
    }
    // Also done after a failed step or export, so the work finished so far can be picked up again
    // with --project. The status keeps the earlier failure.
    if (o.has("save-project")) {
        project::Outcome saved;
        timed("save-project", [&] { saved = project::SaveProject(ws, p, o.get("save-project")); });
        if (!saved) {
            err << "Project Error: " << saved.message << std::endl;
            status = 2;
        }
    }
    // Comes last so that the table includes the entries for out, export and save-project.
    if (o.timings) {
        out << TimingsText(timings);
        const long long peak = PeakMemoryBytes();
        // A negative value means the peak is not known, and the line is left out. Adding half a
        // megabyte before dividing rounds to the nearest: 10.5 MB is printed as 11, 10.4 MB as 10.
        if (peak >= 0)
            out << "Peak memory: " << (peak + (1 << 19)) / (1 << 20) << " MB\n";
    }
    return status;
}

} // namespace vm::cli
