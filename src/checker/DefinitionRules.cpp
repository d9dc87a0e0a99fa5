// Definitions family: map/definition.csv against continent.txt and the
// terrain types the game and the mod define.
#include "checker/ModView.h"

#include <set>

namespace vm::check {

// Each entry's first string is the id that CheckDefinitions passes to report(), so renaming a rule
// means changing both places. The level given here stands for the rule in general;
// definition-missing is the one rule whose report call passes a level of its own, Error or Warn
// depending on the case.
const std::vector<Rule> kDefinitionRules = {
    {"definition-missing", Level::Error, true,
     "No map/definition.csv (WARN: the mod has no provinces.bmp of another size than the base game's, so the base "
     "game's definitions load for the base map)",
     "the map cannot be loaded; with the base game's map the base definitions load", "W-MAP, REAL",
     "Write definition.csv: one line per province colour."},
    {"definition-bom", Level::Warn, false, "definition.csv starts with a byte order mark",
     "the first line may not be read as line 0", "KIT", "Save definition.csv without a byte order mark."},
    {"definition-row", Level::Error, false, "A definition.csv line is not id;r;g;b;type;coastal;terrain;continent",
     "the line's province is missing and later ids shift", "W-MAP", "Give the line its eight fields."},
    {"definition-id-gap", Level::Error, false, "Ids do not run 0, 1, 2, ... in line order, or repeat",
     "every later province takes the next line's data", "W-MAP",
     "Number the lines 0, 1, 2, ... without gaps, starting with 0;0;0;0;land;false;unknown;0."},
    {"definition-duplicate-colour", Level::Error, false, "Two provinces share one colour",
     "one of them gets all the pixels, the other none", "W-MAP", "Give each province a colour of its own."},
    {"definition-type", Level::Error, false, "A province type that is not land, sea or lake", "the province is invalid",
     "W-MAP", "Use land, sea or lake."},
    {"definition-terrain", Level::Warn, false,
     "A terrain the game does not define for the type (nor the mod in common/terrain)",
     "the province gets no terrain modifiers", "W-MAP, REAL",
     "Use a terrain of the type, or define it in common/terrain."},
    {"definition-continent", Level::Error, false, "A land province with continent 0 or beyond continent.txt",
     "MAP_ERROR \"prov N has no continent\"", "W-MAP, KIT",
     "Give every land province a continent from 1 to the number of entries in continent.txt."},
};

// Terrain categories defined by the mod itself (common/terrain/*.txt,
// categories = { NAME = { ... } }) are valid in definition.csv.
void ReadModTerrains(ModView& m)
{
    // Assigns the whole set, so names from an earlier call do not add up. CheckDefinitions looks
    // terrains up in it, so this has to run first or the mod's own terrains are reported as
    // unknown.
    m.modTerrains = m.definedIn("common/terrain", {"categories"});
}

// Counts the entries of the continents block; their names and order play no part. Run it before
// CheckDefinitions, which uses the count as the highest valid continent number: three entries
// allow land provinces 1 to 3. Without the file or the block the count stays as it was.
void ReadContinents(ModView& m)
{
    std::string text;
    if (!m.readText("map/continent.txt", text))
        return;
    ScriptNode root;
    ParseScript(text, root);
    if (const ScriptNode* c = root.find("continents"))
        m.continents = static_cast<int>(c->children.size());
}
// Fills the province tables of the model (provs, byId, byColour, duplicate) while it reports, so a
// row with a bad type, terrain or continent is still stored. Needs the results of ReadModTerrains
// and ReadContinents. If the csv cannot be read, it returns early with definitionsRead false and
// leaves the tables untouched.
void CheckDefinitions(ModView& m, Reporter& r)
{
    std::string text;
    const ReadStatus s = ReadWholeFile(m.path("map/definition.csv"), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        // Missing, the base game's file loads: fine for a provinces.bmp of the
        // base map's size (a played mod ships one), which the base colours may fit.
        Bmp own;
        ReadStatus bmpStatus = ReadStatus::Ok;
        ReadBmpFile(m.path("map/provinces.bmp"), own, false, kMaxBitmapBytes, bmpStatus);
        // A mod without its own bitmap counts as using the base map, and so does one whose bitmap
        // has the base size of 5632 by 2048.
        const bool baseMap = bmpStatus == ReadStatus::Missing || (own.width == 5632 && own.height == 2048);
        // Only an absent csv can be inherited. One that exists but fails to read, for instance by
        // exceeding the size limit, stays an error even on the base map.
        const bool inherited = s == ReadStatus::Missing && baseMap;
        r.report(inherited ? Level::Warn : Level::Error, "definition-missing",
                 "map/definition.csv " + ReadError(s, m.path("map/definition.csv")) +
                     (inherited ? ": the base game's definitions load, and this mod's provinces are not checked"
                                : ""),
                 InFile("map/definition.csv"));
        m.definitionsRead = false;
        return;
    }
    const std::string file = "map/definition.csv";
    if (HasUtf8Bom(text))
        r.report("definition-bom", "definition.csv starts with a byte order mark; the game's own has none",
                 InFile(file, 1));
    std::vector<std::string> problems;
    // Problems and rows are handled independently: bad lines are reported, and the rows that did
    // parse still go through the checks below.
    const std::vector<DefinitionRow> rows = ParseDefinitions(text, problems);
    for (const std::string& p : problems) {
        long long line = 0;
        ParseInteger(p.substr(5, p.find(':') - 5), line);
        r.report("definition-row", "definition.csv " + p, InFile(file, static_cast<int>(line)));
    }
    if (rows.empty() || rows[0].id != 0) {
        r.report("definition-id-gap",
                 "definition.csv does not start with the line 0;0;0;0;land;false;unknown;0: every province "
                 "takes the next line's data",
                 InFile(file, rows.empty() ? 1 : rows[0].line));
    } else {
        // Compares each id with its position and stops at the first mismatch, since one gap shifts
        // everything after it. With ids 0, 1, 3, 4 it reports 3 where 2 is due and stays silent
        // about 4.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (rows[k].id != static_cast<long long>(k)) {
                r.report("definition-id-gap",
                         "definition.csv line " + std::to_string(rows[k].line) + " has id " +
                             std::to_string(rows[k].id) + " where " + std::to_string(k) +
                             " is due: ids must run 0, 1, 2, ... in line order, or every later province takes "
                             "the next line's data",
                         InFile(file, rows[k].line));
                break;
            }
        }
    }
    // A count of zero, from an absent file or an empty block, falls back to the base game's
    // number.
    const int continents = m.continents > 0 ? m.continents : kBaseContinents;
    static const std::set<std::string> landTerrains = {"plains", "forest", "hills",  "mountain",
                                                       "desert", "marsh",  "jungle", "urban"};
    for (const DefinitionRow& row : rows) {
        // Id 0 is the placeholder line and gets no Province, so an index into provs is not the id.
        if (row.id == 0)
            continue;
        // The first row with an id wins; a repeat is not stored, which keeps byId and provs one to
        // one. Ids 0, 1, 1 give two reports, one from the order check above and one here.
        if (m.byId.count(row.id)) {
            r.report("definition-id-gap",
                     "definition.csv line " + std::to_string(row.line) + " repeats id " + std::to_string(row.id),
                     InFile(file, row.line));
            continue;
        }
        Province p;
        p.id = row.id;
        // OpenCV's usual channel order is blue, green, red, the reverse of the csv's columns.
        p.bgr = cv::Vec3b(static_cast<uchar>(row.b), static_cast<uchar>(row.g), static_cast<uchar>(row.r));
        p.kind = row.type == "land"   ? Kind::Land
                 : row.type == "sea"  ? Kind::Sea
                 : row.type == "lake" ? Kind::Lake
                                    : Kind::Other;
        p.coastal = row.coastal;
        p.terrain = row.terrain;
        p.continent = row.continent;
        p.line = row.line;
        // Taken before push_back, so it is the position the new province will get. The maps hold
        // indices rather than pointers because the vector may move its elements as it grows.
        const int idx = static_cast<int>(m.provs.size());
        m.byId[row.id] = idx;
        const std::uint32_t key = ColourKey(p.bgr);
        const auto dup = m.byColour.find(key);
        m.provs.push_back(p);
        Loc loc = InFile(file, row.line);
        loc.provinces = {static_cast<int>(row.id)};
        // The first province keeps the colour in byColour and later ones only enter duplicate, so
        // a third province of the same colour is also reported against the first.
        if (dup != m.byColour.end()) {
            m.duplicate.insert(idx);
            r.report("definition-duplicate-colour",
                     "Province " + std::to_string(row.id) + " has the same colour (" + std::to_string(row.r) + ", " +
                         std::to_string(row.g) + ", " + std::to_string(row.b) + ") as province " +
                         std::to_string(m.provs[dup->second].id) + ": one of them gets all the pixels",
                     loc);
        } else {
            m.byColour[key] = idx;
        }
        // Without a known type there is no terrain list or continent range to check against, so
        // the remaining checks are skipped.
        if (p.kind == Kind::Other) {
            r.report("definition-type",
                     "Province " + std::to_string(row.id) + " has type \"" + row.type + "\" (land, sea or lake)", loc);
            continue;
        }
        // A terrain from the mod is accepted for every type. Otherwise the type decides: "forest"
        // passes for land but not for sea, which takes only "ocean".
        const bool terrainOk = m.modTerrains.count(row.terrain) != 0 ? true
                               : p.kind == Kind::Land              ? landTerrains.count(row.terrain) != 0
                               : p.kind == Kind::Sea               ? row.terrain == "ocean"
                                                                   : row.terrain == "lakes";
        if (!terrainOk)
            r.report("definition-terrain",
                     "Province " + std::to_string(row.id) + " (" + row.type + ") has terrain \"" + row.terrain + "\"" +
                         (p.kind == Kind::Land  ? " (one of plains, forest, hills, mountain, desert, marsh, "
                                                  "jungle, urban)"
                          : p.kind == Kind::Sea ? " (ocean)"
                                                : " (lakes)"),
                     loc);
        // Land needs 1 to the count, while a lake may also have 0; sea is not checked. With 3
        // continents, 0 and 4 fail for land, but only 4 fails for a lake.
        if ((p.kind == Kind::Land && (row.continent < 1 || row.continent > continents)) ||
            (p.kind == Kind::Lake && (row.continent < 0 || row.continent > continents)))
            r.report("definition-continent",
                     "Province " + std::to_string(row.id) + " has continent " + std::to_string(row.continent) +
                         " but the map has continents 1 to " + std::to_string(continents) +
                         ": the game says it has no continent",
                     loc);
    }
    m.defined = m.provs.size();
}

} // namespace vm::check
