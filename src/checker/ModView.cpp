/*
 * Answers questions about one mod folder and the map built from it, and gathers the findings the
 * checks produce. The file queries look at the disk under dir each time they are called, while the
 * province queries read arrays that the map and definition steps must have filled beforehand. File
 * problems that a query does not hand back to its caller go into a mutex-guarded map, to be
 * fetched later with accessProblems. Reporter keeps a count per rule, stores findings up to a
 * limit and sorts them into groups in finish. The free functions at the end join both halves: they
 * read or compare something for a ModView and report the failure themselves.
 */
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vm::check {

namespace fs = std::filesystem;

Loc InFile(const std::string& file, int line)
{
    Loc l;
    l.file = file;
    l.line = line;
    return l;
}

Loc AtPixels(std::vector<cv::Point> pixels)
{
    Loc l;
    l.pixels = std::move(pixels);
    return l;
}

// Just the value 1 takes the singular, so zero reads as "0 pixels".
std::string Plural(long long n, const std::string& one, const std::string& many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string At(cv::Point p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string KindName(Kind k)
{
    switch (k) {
    case Kind::Land: return "land";
    case Kind::Sea: return "sea";
    case Kind::Lake: return "lake";
    default: return "unknown";
    }
}

// Looks at the path a second time, after the failed read, to word the reason. The file may have
// changed in between, so the calls use the error_code overloads and fall back to a general wording
// when this second look fails.
std::string ReadError(ReadStatus s, const std::string& path)
{
    std::error_code ec;
    switch (s) {
    case ReadStatus::Missing: return "is missing";
    case ReadStatus::TooLarge: {
        const std::uintmax_t size = fs::file_size(path, ec);
        return ec ? "is too large to read" : "is too large to read (" + std::to_string(size) + " bytes)";
    }
    case ReadStatus::NotAFile:
        switch (fs::status(path, ec).type()) {
        case fs::file_type::directory: return "is a folder, not a file";
        case fs::file_type::fifo: return "is a FIFO (named pipe), not a file";
        case fs::file_type::block:
        case fs::file_type::character: return "is a device, not a file";
        case fs::file_type::socket: return "is a socket, not a file";
        default: return "is not a regular file";
        }
    default: return "cannot be read (no permission, or a read error)";
    }
}

// With ten ids and shown at 8, the first eight are joined by commas and " and 2 more" follows. An
// empty list gives an empty string.
std::string ListIds(const std::vector<long long>& ids, std::size_t shown)
{
    std::string s;
    for (std::size_t i = 0; i < ids.size() && i < shown; ++i)
        s += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > shown)
        s += " and " + std::to_string(ids.size() - shown) + " more";
    return s;
}

// Packs the channels in their stored order, blue in the lowest byte. Blue 10, green 20, red 30
// becomes 10 + 20 * 256 + 30 * 65536 = 1971210. The top byte stays zero, which ReadProvinceMap
// relies on for its "no colour yet" marker.
std::uint32_t ColourKey(const cv::Vec3b& c)
{
    return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
           static_cast<std::uint32_t>(c[2]) << 16;
}

// ---- the view ----

std::string ModView::path(const std::string& relative) const
{
    return (fs::path(dir) / relative).string();
}

bool ModView::exists(const std::string& relative) const
{
    std::error_code ec;
    // status follows links, so a link to a regular file counts as existing.
    const fs::file_status status = fs::status(fs::path(dir) / relative, ec);
    if (status.type() == fs::file_type::regular)
        return true;
    // A path that is absent, or whose status cannot be determined, gives false without a note.
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::none)
        noteAccess(relative, ReadError(ReadStatus::NotAFile, path(relative)));
    return false;
}

// A missing file is an ordinary answer here and leaves no trace, so a caller that requires the
// file has to report that itself.
bool ModView::readText(const std::string& relative, std::string& text) const
{
    const ReadStatus s = ReadWholeFile(path(relative), text, kMaxTextBytes);
    if (s != ReadStatus::Ok && s != ReadStatus::Missing)
        noteAccess(relative, ReadError(s, path(relative)));
    return s == ReadStatus::Ok;
}

// emplace keeps the first problem noted for a path, so a later note on the same path changes
// nothing. The map and its mutex are mutable so that const queries can record what they ran into.
void ModView::noteAccess(const std::string& relative, const std::string& problem) const
{
    const std::lock_guard<std::mutex> lock(accessMutex_);
    access_.emplace(relative, problem);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on noting
// problems.
std::map<std::string, std::string> ModView::accessProblems() const
{
    const std::lock_guard<std::mutex> lock(accessMutex_);
    return access_;
}

// Compares the whole folder name: an entry "history" does not replace "history/states".
bool ModView::replaced(const std::string& folder) const
{
    return replacePaths.count(folder) > 0;
}

namespace {

// Built once, on the first call. The set gives quick membership tests and the sorted order that
// baseFilesIn depends on.
const std::set<std::string>& baseFiles()
{
    static const std::set<std::string> files(BaseFiles().begin(), BaseFiles().end());
    return files;
}

} // namespace

bool ModView::baseLoads(const std::string& relative) const
{
    if (!baseFiles().count(relative))
        return false;
    const std::string folder = fs::path(relative).parent_path().generic_string();
    std::error_code ec;
    // symlink_status looks at the entry itself, so even a link to nothing counts as the mod's own
    // file and displaces the base one.
    const fs::file_type own = fs::symlink_status(fs::path(dir) / relative, ec).type();
    return !replaced(folder) && (own == fs::file_type::not_found || own == fs::file_type::none);
}

std::vector<std::string> ModView::baseFilesIn(const std::string& folder) const
{
    std::vector<std::string> out;
    const std::string prefix = folder + "/";
    // Paths that share a prefix stand next to each other in the sorted set, so the walk starts at
    // the first one not below "folder/" and stops at the first that lacks the prefix. A further
    // slash after the prefix marks a file in a subfolder, which is left out.
    for (auto it = baseFiles().lower_bound(prefix); it != baseFiles().end() && it->compare(0, prefix.size(), prefix) == 0;
         ++it)
        if (it->find('/', prefix.size()) == std::string::npos && baseLoads(*it))
            out.push_back(*it);
    return out;
}

// Depends on CheckDefinitions when the mod has its own definition.csv: until defined is filled it
// is 0 and the answer is false.
bool ModView::keepsBaseProvinces() const
{
    std::error_code ec;
    if (fs::symlink_status(fs::path(dir) / "map/definition.csv", ec).type() == fs::file_type::not_found)
        return true;
    // The comparison is strict: exactly kBaseCounts.provinces entries are not enough.
    return definitionsRead && defined > static_cast<std::size_t>(kBaseCounts.provinces);
}

// A file that cannot be read still gets an entry, with read false and the reason in readProblem.
// That reason is not passed to noteAccess, so the caller must look at read and report it.
std::vector<ScriptFile> ModView::parseScripts(const std::string& folder) const
{
    std::vector<ScriptFile> out;
    for (const std::string& file : filesIn(folder, ".txt", false)) {
        ScriptFile f;
        f.file = file;
        std::string text;
        const ReadStatus s = ReadWholeFile(path(file), text, kMaxTextBytes);
        f.read = s == ReadStatus::Ok;
        if (!f.read)
            f.readProblem = ReadError(s, path(file));
        if (f.read) {
            f.bom = HasUtf8Bom(text);
            f.problem = ParseScript(text, f.root);
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<std::string> ModView::filesIn(const std::string& relative, const std::string& extension,
                                          bool recursive) const
{
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path base = fs::path(dir) / relative;
    if (!fs::is_directory(base, ec))
        return out;
    // Folders are walked by hand so that one that cannot be read is noted and
    // the walk goes on; links to folders are not followed (no loops).
    std::vector<std::pair<fs::path, std::string>> folders{{base, relative}};
    while (!folders.empty()) {
        // Copies the entry out of the stack; a reference into folders would dangle after pop_back.
        const auto [folder, name] = folders.back();
        folders.pop_back();
        fs::directory_iterator it(folder, ec);
        // ec belongs to the folder being walked: it is set when opening or advancing fails, which
        // ends the loop and leads to the note below. Entries already collected are kept.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::directory_entry& e = *it;
            const std::string entry = name + "/" + e.path().filename().generic_string();
            std::error_code ec2;
            // own describes the entry itself and type what it leads to, which tells a real folder
            // from a link to one. The separate ec2 keeps a failure on one entry from ending the
            // walk of the folder.
            const fs::file_type own = e.symlink_status(ec2).type();
            const fs::file_type type = e.status(ec2).type();
            if (type == fs::file_type::directory && own == fs::file_type::directory && recursive) {
                folders.emplace_back(e.path(), entry);
                continue;
            }
            // The comparison is exact and includes the dot, so ".TXT" does not match ".txt".
            // Folders not descended into also reach this test: in a flat listing a folder called
            // "a.txt" gets past it and is noted as not being a file.
            if (e.path().extension() != extension)
                continue;
            if (type == fs::file_type::regular)
                out.push_back(entry);
            else if (type == fs::file_type::not_found)
                noteAccess(entry, "is a link to nothing");
            else
                noteAccess(entry, ReadError(ReadStatus::NotAFile, e.path().string()));
        }
        if (ec)
            noteAccess(name, "is a folder that cannot be read (" + ec.message() + ")");
        ec.clear();
    }
    // Directory iteration has no defined order; sorting keeps the results the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

std::set<std::string> ModView::definedIn(const std::string& folder, std::initializer_list<const char*> blocks) const
{
    std::set<std::string> names;
    for (const std::string& file : filesIn(folder, ".txt", false)) {
        std::string text;
        if (!readText(file, text))
            continue;
        ScriptNode root;
        // The returned problem is dropped, and names are taken from whatever the parser put into
        // root.
        ParseScript(text, root);
        for (const ScriptNode& block : root.children)
            for (const char* key : blocks)
                if (block.key == key)
                    for (const ScriptNode& c : block.children)
                        if (c.block && !c.key.empty())
                            names.insert(c.key);
    }
    return names;
}

int ModView::lookupId(long long id) const
{
    const auto it = byId.find(id);
    return it == byId.end() ? -1 : it->second;
}

// A colour without a definition has id -1, so it is located by its first pixel instead. If it has
// no pixel either, the Loc stays empty. idx must be a valid index into provs.
Loc ModView::ofProvince(int idx) const
{
    Loc l;
    if (provs[idx].id >= 0)
        l.provinces.push_back(static_cast<int>(provs[idx].id));
    else if (provs[idx].first.x >= 0)
        l.pixels.push_back(provs[idx].first);
    return l;
}

// Scans just the province's bounding box, so ScanRuns must have run. A province without pixels
// keeps minY at INT_MAX and maxY at -1, and the loops never start. Collection stops at
// kMaxPixelsPerFinding, so a large area yields its topmost pixels.
Loc ModView::regionPixels(int idx) const
{
    Loc loc;
    const Province& p = provs[idx];
    for (int y = p.minY; y <= p.maxY && loc.pixels.size() < static_cast<std::size_t>(kMaxPixelsPerFinding); ++y) {
        const int* r = index.ptr<int>(y);
        for (int x = p.minX; x <= p.maxX && loc.pixels.size() < static_cast<std::size_t>(kMaxPixelsPerFinding); ++x)
            if (r[x] == idx)
                loc.pixels.emplace_back(x, y);
    }
    return loc;
}

std::string ModView::provinceName(int idx) const
{
    const Province& p = provs[idx];
    if (p.id >= 0)
        return "province " + std::to_string(p.id);
    // bgr holds blue first; the channels are printed in reverse to read as red, green, blue.
    return "the area of undefined colour (" + std::to_string(p.bgr[2]) + ", " + std::to_string(p.bgr[1]) + ", " +
           std::to_string(p.bgr[0]) + ")";
}

std::string ModView::subject(int idx) const
{
    std::string s = provinceName(idx);
    // The name is never empty, so s[0] exists. The cast to unsigned char is needed because toupper
    // is undefined for negative values.
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

bool ModView::adjacent(int a, int b) const
{
    // Also covers the time before ScanNeighbours has run, when adjStart is empty. An index b
    // beyond the provinces is simply not found.
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) + 1 >= adjStart.size())
        return false;
    // The neighbours of a occupy adj from adjStart[a] up to, but not including, adjStart[a + 1].
    // With adjStart {0, 2, 3, 4} and adj {1, 2, 0, 0}, province 0 has neighbours 1 and 2. The
    // search needs each stretch sorted, as ScanNeighbours leaves it.
    return std::binary_search(adj.begin() + adjStart[a], adj.begin() + adjStart[a + 1], b);
}

bool ModView::touchesSea(int idx) const
{
    bool coastal = false;
    forNeighbours(idx, [&](int n) {
        coastal = coastal || (static_cast<std::size_t>(n) < defined && provs[n].kind == Kind::Sea);
    });
    return coastal;
}

int ModView::provinceAt(double x, double z) const
{
    // Written as !(x >= 0) rather than x < 0 so that NaN is rejected too, before the casts to int.
    if (index.empty() || !(x >= 0) || !(z >= 0) || x >= W || z >= H)
        return -1;
    const int col = static_cast<int>(x);
    // Image rows count from the top and z from the bottom: with H at 2048, z = 0.5 falls in row
    // 2047 and z = 2047.5 in row 0.
    const int row = H - 1 - static_cast<int>(z);
    return index.at<int>(row, col);
}

bool ModView::onStateLand(int idx) const
{
    // Without definitions or states nothing can be judged, so the answer is true and a caller does
    // not report a province merely because the lists are lacking.
    if (!definitionsRead || !statesRead)
        return true;
    if (idx < 0 || provs[idx].kind != Kind::Land)
        return false;
    // A base province may lie in a base state the mod keeps.
    return provs[idx].state >= 0 || (!replaced("history/states") && provs[idx].id <= kBaseCounts.provinces);
}

// baseFits wins when both conditions hold. When neither does, why is left as the caller passed it
// and the level is Error.
Level ModView::inheritedLevel(bool baseFits, std::string& why) const
{
    if (baseFits)
        why = ": the base game's file loads, and the map keeps the base provinces and states it names";
    else if (dependent)
        why = ": the mods this one depends on must supply it, or the base game's file loads";
    return baseFits || dependent ? Level::Warn : Level::Error;
}

Level ModView::missingLevel() const
{
    // W is 0 while no map has been read, or after an oversized one was dropped; with no size to
    // compare, the level stays at Warn.
    return W != 0 && (W != 5632 || H != 2048) ? Level::Error : Level::Warn;
}

// ---- the reporter ----

void Reporter::report(const std::string& rule, const std::string& message, Loc loc)
{
    // A rule id that FindRule does not know is reported as an Error rather than lost.
    const Rule* entry = FindRule(rule);
    report(entry ? entry->level : Level::Error, rule, message, std::move(loc));
}

// Counts each call, but stores a finding only while the count is within listed_. With a limit of 2
// and five calls, two findings are stored, the count is 5 and finish adds "... and 3 more".
void Reporter::report(Level level, const std::string& rule, const std::string& message, Loc loc)
{
    long long& count = perRule_[rule];
    if (++count > listed_) {
        // The level of the first unlisted finding is kept for the "more" entry; later ones do not
        // change it.
        overflowLevel_.emplace(rule, level);
        return;
    }
    Finding f;
    f.level = level;
    f.rule = rule;
    f.message = message;
    f.provinces = std::move(loc.provinces);
    f.state = loc.state;
    f.file = std::move(loc.file);
    f.line = loc.line;
    f.pixels = std::move(loc.pixels);
    if (f.pixels.size() > static_cast<std::size_t>(kMaxPixelsPerFinding))
        f.pixels.resize(kMaxPixelsPerFinding);
    findings_.push_back(std::move(f));
}

bool Reporter::room(const std::string& rule)
{
    const Rule* entry = FindRule(rule);
    return room(entry ? entry->level : Level::Error, rule);
}

// Has a side effect: false means the finding has already been counted, so calling report after it
// would count it twice. True counts nothing, because the report that follows does. Ask just once
// per actual finding.
bool Reporter::room(Level level, const std::string& rule)
{
    long long& count = perRule_[rule];
    if (count < listed_)
        return true;
    ++count;
    overflowLevel_.emplace(rule, level);
    return false;
}

// Moves the stored findings out but leaves the counts and overflow levels in place, so it is meant
// to be called once, after the last report.
std::vector<Finding> Reporter::finish()
{
    // Each rule's findings together, rules in the order of their first
    // finding, each list ended by its "... and N more".
    std::map<std::string, std::size_t> firstOf;
    std::vector<std::string> order;
    for (const Finding& f : findings_)
        if (firstOf.emplace(f.rule, order.size()).second)
            order.push_back(f.rule);
    std::vector<std::vector<Finding>> groups(order.size());
    for (Finding& f : findings_)
        groups[firstOf[f.rule]].push_back(std::move(f));
    findings_.clear();
    std::vector<Finding> out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (Finding& f : groups[g])
            out.push_back(std::move(f));
        const auto over = overflowLevel_.find(order[g]);
        if (over == overflowLevel_.end())
            continue;
        Finding more;
        more.level = over->second;
        more.rule = order[g];
        more.more = perRule_[order[g]] - listed_;
        more.message = "... and " + std::to_string(more.more) + " more";
        out.push_back(std::move(more));
    }
    return out;
}

// ---- shared steps ----

bool ReadModBitmap(const ModView& m, Reporter& r, const std::string& relative, Bmp& bmp, bool withPixels,
                   Level missingLevel, Level brokenLevel, const std::string& rule, const std::string& missingText)
{
    // Two kinds of failure are told apart: s says whether the file could be read at all, while
    // problem says that its content could not be taken as a bitmap. missingText is added solely
    // when the file is missing. Each failure is reported here, so a caller just stops on false.
    ReadStatus s = ReadStatus::Ok;
    const std::string problem = ReadBmpFile(m.path(relative), bmp, withPixels, kMaxBitmapBytes, s);
    if (s != ReadStatus::Ok) {
        r.report(s == ReadStatus::Missing ? missingLevel : brokenLevel, rule,
                 relative + " " + ReadError(s, m.path(relative)) + (s == ReadStatus::Missing ? missingText : ""),
                 InFile(relative));
        return false;
    }
    if (!problem.empty()) {
        r.report(brokenLevel, rule, relative + " cannot be read: " + problem, InFile(relative));
        return false;
    }
    return true;
}

bool SameSize(const ModView& m, Reporter& r, const std::string& file, const Bmp& bmp, Level level,
              const std::string& rule, int w, int h)
{
    // Without a map size there is nothing to compare with, so the bitmap passes instead of raising
    // a false mismatch.
    if (m.W == 0 || (bmp.width == w && bmp.height == h))
        return true;
    r.report(level, rule,
             file + " is " + std::to_string(bmp.width) + " x " + std::to_string(bmp.height) + " but must be " +
                 std::to_string(w) + " x " + std::to_string(h),
             InFile(file));
    return false;
}

void RequireShortHeader(Reporter& r, const std::string& file, const Bmp& bmp)
{
    if (bmp.headerSize != 40)
        r.report("bitmap-header",
                 file + " has a " + std::to_string(bmp.headerSize) +
                     "-byte header; the game reads only the 40-byte one",
                 InFile(file));
}

// On an unknown id, pid and loc are still filled, so a caller can go on using them after the -1.
// On an item that is no id, loc holds just the file and line.
int ListedProvince(const ModView& m, Reporter& r, const ScriptNode& item, const std::string& file,
                   const char* parseRule, const std::string& owner, long long& pid, Loc& loc, int state)
{
    loc = InFile(file, item.line);
    // List items must be bare values: 5 is accepted, while x = 5 has a key and is rejected even
    // though its value is a number.
    if (!ParseInteger(item.value, pid) || !item.key.empty()) {
        r.report(parseRule, file + ": \"" + item.value + "\" in provinces={ } is not a province id", loc);
        return -1;
    }
    loc.state = state;
    loc.provinces = {static_cast<int>(pid)};
    const int idx = m.lookupId(pid);
    if (idx < 0)
        r.report("province-unknown",
                 owner + " names province " + std::to_string(pid) + ", which definition.csv does not define", loc);
    return idx;
}

} // namespace vm::check
