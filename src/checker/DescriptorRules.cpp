// Descriptor family: the .mod the launcher lists, the descriptor.mod inside the
// mod folder, and map/default.map, which names the other map files.
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace vm::check {

namespace fs = std::filesystem;

// The report calls in this file pick a row by its first string, so an id renamed here must be
// renamed there too. They pass no level of their own; the second column is the only place where
// one is given.
const std::vector<Rule> kDescriptorRules = {
    {"descriptor-missing", Level::Warn, false, "No descriptor.mod inside the mod folder",
     "the launcher reads the .mod beside the folder; some tools and launches want the inner copy too", "W-STRUCT, KR",
     "Save a copy of NAME.mod as descriptor.mod inside the mod folder."},
    {"descriptor-bom", Level::Error, false, "descriptor.mod starts with a UTF-8 byte order mark",
     "the descriptor is not read", "W-STRUCT", "Save descriptor.mod as UTF-8 without a byte order mark."},
    {"descriptor-inner", Level::Warn, false, "descriptor.mod cannot be read or has no name= line",
     "the launcher shows the mod without its name", "W-STRUCT",
     "Give descriptor.mod the same lines as the .mod beside the folder."},
    {"descriptor-outer-missing", Level::Error, false, "No NAME.mod beside the mod folder",
     "the launcher does not list the mod", "W-STRUCT", "Put NAME.mod beside the mod folder, with path=\"mod/NAME\"."},
    {"descriptor-keys", Level::Error, false, "NAME.mod cannot be read or lacks name= or path=",
     "the launcher cannot list or find the mod", "W-STRUCT", "Add the missing name= and path= lines to NAME.mod."},
    {"descriptor-path", Level::Error, false, "path= in NAME.mod does not lead to the mod folder",
     "the game loads another folder or none", "W-STRUCT", "Set path=\"mod/NAME\" to the folder's own name."},
    {"descriptor-replace-path", Level::Error, false,
     "No replace_path=\"history/states\" in a mod whose map lacks some of the base game's provinces (a mod that "
     "keeps every base province keeps the base states under its own)",
     "the base game's states stay and name provinces the map does not have: crash", "W-MAP",
     "Add replace_path=\"history/states\" to NAME.mod and descriptor.mod."},
    {"descriptor-replace-regions", Level::Warn, false, "No replace_path=\"map/strategicregions\"",
     "the base game's regions mix in, unless the mod overrides every base region file by name", "W-MAP, REAL",
     "Add replace_path=\"map/strategicregions\" unless the mod overrides every base region file by name."},
    {"descriptor-version", Level::Warn, false, "supported_version= missing or older than the current game",
     "the launcher marks the mod out of date", "MM", "Set supported_version=\"1.20.*\"."},
    {"default-map", Level::Warn, false, "map/default.map cannot be read or lacks a key",
     "a missing key falls back to no file", "W-MAP, KIT", "Leave default.map out, or give it every standard key."},
    {"mod-file-access", Level::Warn, false,
     "A file or folder of the mod that cannot be read: no permission, too large, or a FIFO, device or folder "
     "where a file belongs",
     "the game cannot read it either: what it holds is missing", "",
     "Make it a readable regular file, or remove it."},
    {"default-map-file", Level::Error, false,
     "A map/default.map key names a file that neither the mod nor the game has", "the map file cannot be loaded",
     "W-MAP, KIT", "Add the named file to map/, or name the standard file."},
};

namespace {

// The folders the descriptor replaces, and whether it loads on top of other mods.
void readPaths(ModView& m, const ScriptNode& root)
{
    // Only keys at the top level of the descriptor count. Several replace_path lines add up, one
    // folder per line, and nothing is removed from m.replacePaths here.
    for (const ScriptNode& c : root.children) {
        if (c.key == "replace_path") {
            // The folder is brought to one spelling, because the rules ask for it as plain text
            // such as "map/strategicregions". A value of "map/./strategicregions/" loses the dot
            // in lexically_normal, which keeps a trailing slash; the loop below takes that off.
            std::string folder = fs::path(c.value).lexically_normal().generic_string();
            while (!folder.empty() && folder.back() == '/')
                folder.pop_back();
            m.replacePaths.insert(folder);
        }
        // An empty dependencies = { } does not make the mod dependent; the block needs at least
        // one entry.
        if (c.key == "dependencies" && c.block && !c.children.empty())
            m.dependent = true;
    }
}

} // namespace

// Judges the inner copy first, then looks for the outer .mod. Each way out calls readPaths exactly
// once: with the outer descriptor when one was read, otherwise with the inner one.
// CheckReplacedStates relies on the folders and on m.outerFile set here, so it has to run after
// this.
void CheckDescriptor(ModView& m, Reporter& r)
{
    std::string inner;
    // Declared outside the branches because the early returns below fall back on it. It stays
    // empty when descriptor.mod was not read or starts with a byte order mark, as neither branch
    // parses the text.
    ScriptNode innerRoot;
    const ReadStatus s = ReadWholeFile(m.path("descriptor.mod"), inner, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        r.report("descriptor-missing",
                 "descriptor.mod inside the mod folder " + ReadError(s, m.path("descriptor.mod")) +
                     ": some launches do not load a mod without it (a copy of the .mod beside the folder)",
                 InFile("descriptor.mod"));
    } else if (HasUtf8Bom(inner)) {
        r.report("descriptor-bom", "descriptor.mod starts with a UTF-8 byte order mark; save it without one",
                 InFile("descriptor.mod"));
    } else {
        // A reference, not a copy: what ParseScript puts into root has to be in innerRoot once
        // this branch ends.
        ScriptNode& root = innerRoot;
        const std::string problem = ParseScript(inner, root);
        // One finding at most. A parse problem takes the place of the missing name in the message,
        // since a file that broke off early may well have the line further down.
        if (!problem.empty() || !root.find("name"))
            r.report("descriptor-inner",
                     "descriptor.mod inside the mod folder " +
                         (problem.empty() ? std::string("has no name= line") : "cannot be read: " + problem) +
                         "; it should hold the same lines as the .mod beside the folder",
                     InFile("descriptor.mod"));
    }

    // The launcher lists mod/NAME.mod beside mod/NAME/; any .mod there whose path
    // names this folder counts.
    std::error_code ec;
    // A relative m.dir such as "." has no usable name or parent, so it is made absolute before it
    // is taken apart.
    fs::path folder = fs::absolute(fs::path(m.dir), ec).lexically_normal();
    // After normalising, "/u/mod/NAME/" and "/u/mod/NAME/." both end in a slash and have an empty
    // filename. Taking the parent once gives "/u/mod/NAME"; without this step the name would be
    // empty and the parent would be the mod folder itself.
    if (folder.has_filename() == false)
        folder = folder.parent_path();
    const fs::path parent = folder.parent_path();
    // The folderName option stands in for the real folder name when the mod is judged under
    // another one. From here on the descriptor's file name and its path= are held to this name.
    const std::string name = m.options.folderName.empty() ? folder.filename().string() : m.options.folderName;
    std::string outerText, outerName;
    const fs::path same =
        m.options.outerDescriptor.empty() ? parent / (name + ".mod") : fs::path(m.options.outerDescriptor);
    // Three outcomes matter. A file that was read is used even if its path= is wrong, which is
    // judged later. One that is there but unreadable ends the check. Only a missing one leads to
    // the search below, and not when the outerDescriptor option named the file, as then no other
    // will do.
    const ReadStatus outerStatus = ReadWholeFile(same.string(), outerText, kMaxTextBytes);
    if (outerStatus == ReadStatus::Ok) {
        outerName = same.filename().string();
    } else if (outerStatus != ReadStatus::Missing) {
        // Something unreadable stands where the launcher looks: say what.
        r.report("descriptor-keys", same.filename().string() + " " + ReadError(outerStatus, same.string()),
                 InFile("../" + same.filename().string()));
        // The inner copy is the only source left for replace_path and dependencies, so the rules
        // that ask about them still get an answer.
        readPaths(m, innerRoot);
        return;
    } else if (m.options.outerDescriptor.empty()) {
        // The error_code forms of the constructor and of increment keep a folder that cannot be
        // listed from throwing; the loop just ends and the search finds nothing.
        for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".mod")
                continue;
            std::string text;
            if (ReadWholeFile(it->path().string(), text, kMaxTextBytes) != ReadStatus::Ok)
                continue;
            ScriptNode root;
            // The parse result is ignored on purpose of the search alone: path= may have been read
            // before the problem. The chosen text is parsed again below, and a problem is reported
            // there.
            ParseScript(text, root);
            const ScriptNode* p = root.find("path");
            // Only the last part of the path is compared, so "mod/NAME" matches the name NAME. The
            // first match wins, in whatever order the directory is listed.
            if (p && fs::path(p->value).lexically_normal().filename() == name) {
                outerText = text;
                outerName = it->path().filename().string();
                break;
            }
        }
    }
    // outerName doubles as the sign that a descriptor was found, as it is set only together with
    // outerText.
    if (outerName.empty()) {
        r.report("descriptor-outer-missing",
                 "No " + name + ".mod beside the mod folder: the launcher does not list the mod",
                 InFile("../" + name + ".mod"));
        readPaths(m, innerRoot);
        return;
    }
    const std::string file = "../" + outerName;
    // Set only once a descriptor has been read. After the earlier returns it keeps its former
    // value, and CheckReplacedStates names descriptor.mod if that is empty.
    m.outerFile = file;
    ScriptNode root;
    const std::string problem = ParseScript(outerText, root);
    if (!problem.empty()) {
        r.report("descriptor-keys", outerName + " cannot be read: " + problem, InFile(file));
        readPaths(m, root);
        return;
    }
    // Each missing key gives its own finding, and the check goes on with the lines that are there.
    for (const char* key : {"name", "path"})
        if (!root.find(key))
            r.report("descriptor-keys", outerName + " has no " + key + "= line", InFile(file));
    if (const ScriptNode* p = root.find("path")) {
        // Relative paths start at the game's user folder, two levels above
        // mod/NAME; a copy outside a mod/ folder can only be held to its name.
        fs::path target(p->value);
        // For a mod in /u/mod/NAME, path="mod/NAME" is joined to /u, two levels up, and gives
        // /u/mod/NAME. For one in /tmp/NAME the parent is not called mod, so only the last part,
        // NAME, is compared.
        bool leads = false;
        if (target.is_relative() && parent.filename() != "mod")
            leads = target.lexically_normal().filename() == name;
        else {
            // The folder the mod is judged under may not exist yet (a mod
            // checked before it is moved into place): compare names first.
            const fs::path want = target.is_relative() ? parent.parent_path() / target : target;
            // The comparison by name needs nothing on disk. fs::equivalent then accepts another
            // way to the same folder, such as a symbolic link, and with ec a missing path counts
            // as no match instead of throwing. The real folder counts only when no folderName was
            // given, since otherwise the mod is held to that name.
            leads = want.lexically_normal() == (parent / name).lexically_normal() ||
                    fs::equivalent(want, parent / name, ec) ||
                    (m.options.folderName.empty() && fs::equivalent(want, folder, ec));
        }
        if (!leads)
            r.report("descriptor-path", outerName + ": path=\"" + p->value + "\" does not lead to this mod folder",
                     InFile(file, p->line));
    }
    // This has to come before m.replaced is asked on the next line, so that the outer descriptor's
    // folders are known by then.
    readPaths(m, root);
    if (!m.replaced("map/strategicregions"))
        r.report("descriptor-replace-regions",
                 outerName + " lacks replace_path=\"map/strategicregions\": the base game's regions stay and "
                             "assign provinces twice, unless the mod overrides every base region file by name",
                 InFile(file));
    const ScriptNode* version = root.find("supported_version");
    if (!version) {
        r.report("descriptor-version", outerName + " has no supported_version= line", InFile(file));
    } else {
        // Only the first two parts are judged. "1.19.3" gives major 1 and minor 19 and passes,
        // "1.18.*" is reported, and a lone "1" fails for want of a second part.
        const std::vector<std::string> parts = SplitFields(version->value, '.');
        long long major = 0, minor = 0;
        const bool anyMinor = parts.size() >= 2 && parts[1] == "*";
        const bool ok =
            parts.size() >= 2 && ParseInteger(parts[0], major) && (anyMinor || ParseInteger(parts[1], minor));
        // With "1.*" minor is never parsed and stays 0, so anyMinor has to be tested before the
        // comparison with 19.
        if (!ok || major != 1 || (!anyMinor && minor < 19))
            r.report("descriptor-version",
                     outerName + ": supported_version=\"" + version->value +
                         "\" is older than the current game; the launcher marks the mod out of date (use \"1.20.*\")",
                     InFile(file, version->line));
    }
}

// The base game's states stay unless the descriptor replaces them; they name
// base provinces, which a map of its own may not have. Judged once the
// definitions are read.
void CheckReplacedStates(ModView& m, Reporter& r)
{
    // Without the definitions nobody can tell which base provinces are lacking, so the rule stays
    // silent rather than guess.
    if (m.replaced("history/states") || !m.definitionsRead || m.keepsBaseProvinces())
        return;
    const std::string file = m.outerFile.empty() ? "descriptor.mod" : m.outerFile;
    // The rfind drops the "../" that CheckDescriptor put in front, and a plain "descriptor.mod"
    // comes through whole because npos + 1 is 0. The count printed is one below m.defined, but not
    // below 0.
    r.report("descriptor-replace-path",
             file.substr(file.rfind('/') + 1) +
                 " lacks replace_path=\"history/states\": the base game's states stay and name provinces that "
                 "this map does not have (it defines " +
                 std::to_string(m.defined > 0 ? m.defined - 1 : 0) + " of the base game's " +
                 std::to_string(kBaseCounts.provinces) + ")",
             InFile(file));
}

// Files the game ships in its own map/ folder: a default.map key may name them
// without the mod having a copy.
void CheckDefaultMap(ModView& m, Reporter& r)
{
    const std::string file = "map/default.map";
    std::string text;
    // No text means no finding from here, as a mod may leave default.map out.
    if (!m.readText(file, text))
        return;
    ScriptNode root;
    const std::string problem = ParseScript(text, root);
    // Collects all the missing keys, joined as "rivers, seasons", so that the file gets one
    // finding and not one per key.
    std::string lacking;
    for (const char* key :
         {"definitions", "provinces", "positions", "terrain", "rivers", "heightmap", "tree_definition", "continent",
          "adjacency_rules", "adjacencies", "ambient_object", "seasons", "tree"})
        if (!root.find(key))
            lacking += std::string(lacking.empty() ? "" : ", ") + key;
    if (!problem.empty() || !lacking.empty())
        r.report("default-map",
                 "map/default.map " + (problem.empty() ? "lacks " + lacking : "cannot be read: " + problem) +
                     " (leave the file out to use the standard names)",
                 InFile(file));
    // This also runs after a parse problem, over the nodes that were read up to then.
    for (const ScriptNode& node : root.children) {
        // Only key = value lines can name a file; blocks, bare words and empty values are passed
        // over.
        if (node.block || node.key.empty() || node.value.empty())
            continue;
        // Normalising makes "./rivers.bmp" the same name as "rivers.bmp" before the lookup. Either
        // the mod's own copy or a base game file that still loads is enough.
        const std::string name = fs::path(node.value).lexically_normal().generic_string();
        if (m.exists("map/" + name) || m.baseLoads("map/" + name))
            continue;
        r.report("default-map-file",
                 "map/default.map: " + node.key + " = \"" + node.value +
                     "\" names a file that the mod does not have in map/ and the game does not ship",
                 InFile(file, node.line));
    }
}

} // namespace vm::check

namespace vm::check {

void ReportAccessProblems(const ModView& m, Reporter& r)
{
    // The problem text is set straight after the file name, so it has to read on from it as the
    // rest of a sentence.
    for (const auto& [file, problem] : m.accessProblems())
        r.report("mod-file-access", file + " " + problem + ": it is left out of the check", InFile(file));
}

} // namespace vm::check
