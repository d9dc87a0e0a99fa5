/*
 * Saves the whole workspace to one file and brings it back, or resets it to an empty start. Saving
 * packs the maps, describes them together with all other state in a manifest, and writes header,
 * manifest and bands to a side file that then takes the real name. Opening checks the header,
 * decodes everything into a Decoded apart from the workspace, and assigns it only once nothing is
 * left to refuse. The manifest has no field tags, so manifest() and decode() must write and read
 * the same items in the same order; a change to one needs the same change in the other.
 */
#include "project/Project.h"

#include "core/Platform.h"
#include "edits/EditsJson.h"
#include "project/MapPack.h"
#include "project/WorkState.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace vm::project {

namespace {

// The file: magic, format version, the file's whole size (a file cut short
// is told from a damaged one), the manifest's size, the manifest (everything
// but the maps, then each map's size, type and band sizes), then the bands
// of every map in manifest order. Numbers are little-endian.
constexpr char kMagic[16] = {'V', 'E', 'L', 'L', 'M', 'A', 'R', 'K', 'P', 'R', 'O', 'J', '\r', '\n', '\x1a', '\n'};
// 16 bytes of magic, 4 of format, 8 of file size and 8 of manifest size: 36 in all.
constexpr std::size_t kHeaderBytes = sizeof kMagic + 4 + 8 + 8;
// zlib never shrinks data by more than about 1032 to 1: a band that claims
// more is damaged (and would make us allocate for nothing).
constexpr std::uint64_t kMaxRatio = 1100;
// Longest side accepted from a file, 65536. It keeps the size arithmetic in decode() far from
// overflow.
constexpr int kMaxSide = 1 << 16;

// Appends values to a byte string, low byte first whatever the machine's own order: u32(258) gives
// the bytes 2, 1, 0, 0. Reader has a matching call for each of these.
class Writer {
public:
    std::string bytes;
    void u8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(v >> (8 * i));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<unsigned>(v >> (8 * i)));
    }
    // Negative numbers travel as their 32-bit pattern: -1 becomes four bytes of 255, and
    // Reader::i32 turns them back.
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v)
    {
        // The bits are copied, not printed as text, so the value returns exactly as it was.
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    // Length first, then the raw bytes, so a string may hold any byte, line breaks and zeros
    // included.
    void str(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes += s;
    }
};

// Reads what Writer wrote; any read past the end sets failed and gives zeros.
class Reader {
public:
    // Keeps only a pointer: the bytes must outlive the Reader. The failed flag stays set once
    // raised, so callers can read a run of fields and test it once at the end.
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    bool failed = false;
    std::size_t left() const { return size_ - pos_; }
    unsigned u8()
    {
        if (pos_ >= size_) {
            failed = true;
            return 0;
        }
        return data_[pos_++];
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    int i32() { return static_cast<int>(u32()); }
    double f64()
    {
        const std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string str()
    {
        const std::uint32_t n = u32();
        // Compared with what is left before anything is allocated, so a damaged length cannot ask
        // for gigabytes.
        if (n > left()) {
            failed = true;
            return std::string();
        }
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // A count of items of at least minBytes each: one the rest cannot hold fails.
    std::size_t count(std::size_t minBytes)
    {
        const std::uint32_t n = u32();
        // Multiplied in 64 bits so that a huge count cannot wrap round and pass. With 100 bytes
        // left and items of 19 bytes, 5 passes (95) and 6 fails (114). Callers may therefore size
        // a vector by the result.
        if (static_cast<std::uint64_t>(n) * minBytes > left()) {
            failed = true;
            return 0;
        }
        return n;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Each entry takes 19 bytes: two 4-byte coordinates, 3 colour bytes, a 4-byte size, 1 coastal byte
// and 3 terrain colour bytes. readProvs passes that 19 to count(), so a new field must change
// both.
void writeProvs(Writer& w, const ProvList& list)
{
    w.u32(static_cast<std::uint32_t>(list.size()));
    for (const Prov& p : list) {
        w.i32(p.Position.x);
        w.i32(p.Position.y);
        for (int c = 0; c < 3; ++c)
            w.u8(p.Colour[c]);
        w.i32(p.Size);
        w.u8(p.Coastal ? 1 : 0);
        for (int c = 0; c < 3; ++c)
            w.u8(p.TerrainColour[c]);
    }
}

// On a short read the entries left over are filled with zeros; the caller finds out from r.failed.
ProvList readProvs(Reader& r)
{
    ProvList list(r.count(19));
    for (Prov& p : list) {
        p.Position.x = r.i32();
        p.Position.y = r.i32();
        for (int c = 0; c < 3; ++c)
            p.Colour[c] = static_cast<uchar>(r.u8());
        p.Size = r.i32();
        p.Coastal = r.u8() != 0;
        for (int c = 0; c < 3; ++c)
            p.TerrainColour[c] = static_cast<uchar>(r.u8());
    }
    return list;
}

// Builds the part of the file that describes everything but the pixels. The packed maps must be in
// MapFields() order, since each takes its name from the same index there.
std::string manifest(const Workspace& ws, const pipeline::Pipeline& p, const std::vector<PackedMap>& maps)
{
    Writer w;
    w.str(ws.GlobalPath);
    w.str(ws.ModFolder);
    w.str(ws.LastExportedMod);
    w.str(EditsToJson(ws.Edits)); // the world edits, as their file writes them
    w.u32(ws.random.state());
    w.u8(ws.NoiseSeeded);
    w.f64(ws.NoiseSeed);
    w.u8(ws.LoadResolutionWarned);
    w.u8(ws.ExportResolutionWarned);

    // Flags, controls and maps are stored with their names, so decode() matches them by name and
    // their tables can be reordered without breaking saved files.
    w.u32(static_cast<std::uint32_t>(FlagFields().size()));
    for (const FlagField& f : FlagFields()) {
        w.str(f.name);
        w.u8(ws.*f.flag);
    }
    w.u32(static_cast<std::uint32_t>(ControlTable().size()));
    for (const ControlSpec& c : ControlTable()) {
        w.str(c.name);
        w.i32(ws.form.value(c.name));
        w.str(ws.form.text(c.name));
        w.u8(ws.form.enabled(c.name));
    }
    writeProvs(w, ws.LandProvinces);
    writeProvs(w, ws.SeaProvinces);
    writeProvs(w, ws.LakeProvinces);
    w.u32(static_cast<std::uint32_t>(ws.StateList.size()));
    for (const State& s : ws.StateList) {
        w.i32(s.Seed.x);
        w.i32(s.Seed.y);
        w.u32(static_cast<std::uint32_t>(s.Provinces.size()));
        for (int id : s.Provinces)
            w.i32(id);
    }

    // The stale marks are saved too, so an opened project still knows which maps were made from
    // inputs that have changed since. Here the position is the slot number, so the order of
    // MapSlot is part of the format.
    const pipeline::Pipeline::Ages ages = p.ages();
    w.u32(pipeline::kSlotCount);
    for (int k = 0; k < pipeline::kSlotCount; ++k) {
        const auto& print = ages.prints[k];
        w.u8(print.valid);
        w.u64(print.hash);
        w.i32(print.rows);
        w.i32(print.cols);
        w.i32(print.type);
        w.u64(ages.versions[k]);
        w.u32(static_cast<std::uint32_t>(ages.madeFrom[k].size()));
        for (const auto& [slot, version] : ages.madeFrom[k]) {
            w.u32(static_cast<std::uint32_t>(slot));
            w.u64(version);
        }
    }

    w.u32(static_cast<std::uint32_t>(maps.size()));
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const PackedMap& map = maps[m];
        w.str(MapFields()[m].name);
        w.i32(map.rows);
        w.i32(map.cols);
        w.i32(map.type);
        w.i32(map.bandRows);
        w.u32(static_cast<std::uint32_t>(map.bands.size()));
        // Only the band sizes go here. SaveProject writes the bands themselves in this same order,
        // and decode() finds each one by adding up the sizes.
        for (const auto& band : map.bands)
            w.u64(band.size());
    }
    return w.bytes;
}

Outcome failure(const std::string& text)
{
    return {false, text};
}

std::string sizeText(std::uint64_t bytes)
{
    // 1610612736 bytes read as "1.50 GB, 1610612736 bytes": the exact count shows the difference
    // when a file is just over the limit.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f GB, %llu bytes", bytes / double(1ull << 30),
                  static_cast<unsigned long long>(bytes));
    return text;
}

// Looks a flag up by its member pointer, as s.flags has only positions, in FlagFields() order. A
// flag that is not in the table counts as false.
bool flagOf(const WorkState& s, bool Workspace::*flag)
{
    for (std::size_t k = 0; k < FlagFields().size() && k < s.flags.size(); ++k)
        if (FlagFields()[k].flag == flag)
            return s.flags[k];
    return false;
}

// Everything a project holds, decoded and checked, before any of it is used.
struct Decoded {
    std::string globalPath, modFolder, lastExportedMod;
    std::vector<WorldEdit> edits;
    WorkState state;
    std::vector<cv::Mat> maps; // MapFields() order
};

// Decodes the project's bytes into d; the reason it cannot, otherwise.
std::string decode(const std::vector<unsigned char>& file, Decoded& d)
{
    const std::string damaged = "The project file is damaged";
    Reader header(file.data(), file.size());
    header.u32(); // skipping the magic, checked by the caller
    header.u32();
    header.u32();
    header.u32();
    header.u32(); // format
    header.u64(); // size
    const std::uint64_t manifestBytes = header.u64();
    // The caller has made sure the file holds at least a header, so this subtraction cannot wrap
    // below zero.
    if (manifestBytes > file.size() - kHeaderBytes)
        return damaged + " (its contents list runs past its end)";
    // This reader ends where the manifest ends, so a bad count or length inside it cannot run on
    // into the band data.
    Reader r(file.data() + kHeaderBytes, static_cast<std::size_t>(manifestBytes));

    d.globalPath = r.str();
    d.modFolder = r.str();
    d.lastExportedMod = r.str();
    {
        std::string problem;
        const std::string edits = r.str();
        // A failed read gives an empty string, so the parser is skipped then and the shortage is
        // reported further down.
        if (!r.failed && !ParseEdits(edits, d.edits, problem))
            return damaged + " (its world edits cannot be read: " + problem + ")";
    }
    WorkState& s = d.state;
    s.random = r.u32();
    s.noiseSeeded = r.u8() != 0;
    s.noiseSeed = r.f64();
    s.loadResolutionWarned = r.u8() != 0;
    s.exportResolutionWarned = r.u8() != 0;

    // -1 means the file has not named this flag. That is told apart from a stored 0, because a
    // missing flag refuses the project while a flag that is off is fine.
    std::vector<int> flags(FlagFields().size(), -1);
    // 5 is the least an entry can take: 4 bytes for the length of an empty name and 1 for the
    // value. The minimum sizes in the loops below are worked out the same way.
    for (std::size_t n = r.count(5), i = 0; i < n && !r.failed; ++i) {
        const std::string name = r.str();
        const bool on = r.u8() != 0;
        for (std::size_t f = 0; f < FlagFields().size(); ++f)
            if (name == FlagFields()[f].name)
                flags[f] = on;
    }
    for (std::size_t f = 0; f < flags.size(); ++f) {
        if (!r.failed && flags[f] < 0)
            return damaged + " (it does not say whether the " + std::string(FlagFields()[f].name) + " map is made)";
        s.flags.push_back(flags[f] > 0);
    }
    // Controls this version does not know are passed over; one the file
    // lacks keeps its start value.
    for (std::size_t n = r.count(13), i = 0; i < n && !r.failed; ++i) {
        const std::string name = r.str();
        const int value = r.i32();
        const std::string text = r.str();
        const bool enabled = r.u8() != 0;
        // All four values have been read by now, so passing over an unknown control leaves the
        // reader at the start of the next one.
        if (const ControlSpec* c = FindControl(name)) {
            if (c->kind == ControlKind::LineEdit)
                s.form.setText(name, text);
            else
                s.form.setValue(name, value);
            s.form.setEnabled(name, enabled);
        }
    }
    s.landProvinces = readProvs(r);
    s.seaProvinces = readProvs(r);
    s.lakeProvinces = readProvs(r);
    s.states.resize(r.count(12));
    for (State& state : s.states) {
        state.Seed.x = r.i32();
        state.Seed.y = r.i32();
        state.Provinces.resize(r.count(4));
        for (int& id : state.Provinces)
            id = r.i32();
    }

    // A read past the end gives 0, which also differs from the slot count. Testing r.failed
    // afterwards leaves that case to the message about a list that ends too early.
    if (r.u32() != pipeline::kSlotCount && !r.failed)
        return damaged + " (its stale marks are for another set of maps)";
    for (int k = 0; k < pipeline::kSlotCount && !r.failed; ++k) {
        auto& print = s.ages.prints[k];
        print.valid = r.u8() != 0;
        print.hash = r.u64();
        print.rows = r.i32();
        print.cols = r.i32();
        print.type = r.i32();
        s.ages.versions[k] = r.u64();
        for (std::size_t n = r.count(12), i = 0; i < n && !r.failed; ++i) {
            const std::uint32_t slot = r.u32();
            const std::uint64_t version = r.u64();
            // Checked before the cast, as the number must name one of the slots 0 to 10.
            if (slot >= static_cast<std::uint32_t>(pipeline::kSlotCount))
                return damaged + " (a stale mark names an unknown map)";
            s.ages.madeFrom[k].emplace_back(static_cast<pipeline::MapSlot>(slot), version);
        }
    }

    // The maps' headers; their bands follow the manifest.
    std::vector<PackedMap> packed(MapFields().size());
    // Tells a map that was stored empty from one the file never mentions; in packed both look the
    // same.
    std::vector<bool> present(MapFields().size(), false);
    // Where the next band starts in the file. It never passes the file's end, since each band's
    // size is checked against the rest before it is added, so the subtraction below cannot wrap.
    std::uint64_t offset = kHeaderBytes + manifestBytes;
    for (std::size_t n = r.count(24), i = 0; i < n && !r.failed; ++i) {
        PackedMap map;
        const std::string name = r.str();
        map.rows = r.i32();
        map.cols = r.i32();
        map.type = r.i32();
        map.bandRows = r.i32();
        const std::size_t bands = r.count(8);
        if (r.failed)
            break;
        // Limits depth and channels, then rebuilds the type from the two, so stray bits in the
        // stored number are refused before OpenCV is asked to create such a matrix.
        const bool sizeOk = map.rows >= 0 && map.cols >= 0 && map.rows <= kMaxSide && map.cols <= kMaxSide &&
                            CV_MAT_DEPTH(map.type) <= CV_64F && CV_MAT_CN(map.type) <= 4 &&
                            map.type == CV_MAKETYPE(CV_MAT_DEPTH(map.type), CV_MAT_CN(map.type));
        // An empty map must have no bands, any other exactly as many as its rows need: 2048 rows
        // in bands of 124 need 17.
        const bool bandsOk = map.empty() ? bands == 0
                                         : map.bandRows > 0 &&
                                               bands == static_cast<std::size_t>(
                                                            (std::int64_t{map.rows} + map.bandRows - 1) / map.bandRows);
        if (!sizeOk || !bandsOk)
            return damaged + " (the " + name + " map has an impossible size)";
        const std::uint64_t rowBytes = static_cast<std::uint64_t>(map.cols) * CV_ELEM_SIZE(map.type);
        map.bands.resize(bands);
        for (std::size_t b = 0; b < bands; ++b) {
            const std::uint64_t size = r.u64();
            // The last band may be shorter: with 2048 rows in bands of 124, band 16 has 2048 -
            // 1984 = 64.
            const std::uint64_t rows = std::min<std::uint64_t>(map.bandRows, map.rows - b * map.bandRows);
            // The size is held to the rest of the file first, which also keeps the product small.
            // A band of 124 rows of 16896 bytes unpacks to 2095104 bytes, so fewer than 1904
            // packed bytes are refused. The extra 1024 leaves room for tiny bands.
            if (r.failed || size > file.size() - offset || rows * rowBytes > size * kMaxRatio + 1024)
                return damaged + " (the " + name + " map's data does not fit the file)";
            map.bands[b].assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                file.begin() + static_cast<std::ptrdiff_t>(offset + size));
            offset += size;
        }
        // A map name that is not in the table is dropped, but its bands have already moved offset
        // on, so the maps after it are still found.
        for (std::size_t f = 0; f < MapFields().size(); ++f)
            if (name == MapFields()[f].name) {
                packed[f] = std::move(map);
                present[f] = true;
            }
    }
    // Reads after a failure give zeros, so whatever was decoded up to here counts only if this
    // test passes.
    if (r.failed)
        return damaged + " (its contents list ends too early)";
    // Header, manifest and bands must account for every byte of the file.
    if (offset != file.size())
        return damaged + " (its size does not match its contents)";
    for (std::size_t f = 0; f < MapFields().size(); ++f) {
        const MapField& field = MapFields()[f];
        // A map may be stored empty as long as its flag is off or it has none. A flag that says
        // the map is made, over an empty map, would let later steps read pixels that are not
        // there.
        const bool flagged = field.flag != nullptr && flagOf(s, field.flag);
        if (!present[f] || (flagged && packed[f].empty()))
            return "The project file has no " + std::string(field.title) + " (" + field.name +
                   "), so it cannot be carried on";
    }
    std::vector<const PackedMap*> refs;
    for (const PackedMap& map : packed)
        refs.push_back(&map);
    // The costly step comes last, after every check that needs only the sizes.
    if (!UnpackMaps(refs, d.maps))
        return damaged + " (a map's data is corrupt)";
    return std::string();
}

} // namespace

Outcome SaveProject(const Workspace& ws, const pipeline::Pipeline& p, const std::string& path)
{
    // The new file grows beside the old one under another name, so a save that fails halfway
    // leaves the earlier project as it was.
    const std::string partial = path + ".saving";
    try {
        std::vector<const cv::Mat*> maps;
        for (const MapField& f : MapFields())
            maps.push_back(&(ws.*f.map));
        const std::vector<PackedMap> packed = PackMaps(maps);
        const std::string list = manifest(ws, p, packed);
        // The total goes into the header before the bands are written, so it is added up from the
        // packed sizes; OpenProject compares it with the real length.
        std::uint64_t total = kHeaderBytes + list.size();
        for (const PackedMap& map : packed)
            total += map.bytes();

        Writer head;
        head.bytes.assign(kMagic, sizeof kMagic);
        head.u32(kProjectFormat);
        head.u64(total);
        head.u64(list.size());
        bool written = false;
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(head.bytes.data(), static_cast<std::streamsize>(head.bytes.size()));
            out.write(list.data(), static_cast<std::streamsize>(list.size()));
            for (const PackedMap& map : packed)
                for (const auto& band : map.bands)
                    out.write(reinterpret_cast<const char*>(band.data()), static_cast<std::streamsize>(band.size()));
            // Closed by hand because the last buffered bytes are written only now, and a full disk
            // may show up first here. The stream must also be closed before the file is measured
            // and renamed.
            out.close();
            written = !out.fail();
        }
        std::error_code ec;
        // The tests run from left to right: the rename is tried only when the stream reported no
        // error and the file on disk has exactly the expected length.
        if (!written || std::filesystem::file_size(partial, ec) != total || ec || !RenameReplacing(partial, path)) {
            std::filesystem::remove(partial, ec);
            return failure("The project could not be written (is the disk full or the folder read-only?):\n" + path);
        }
    } catch (const std::bad_alloc&) {
        std::error_code ec;
        // The partial file may not exist yet if packing ran out of memory; the error code form of
        // remove() then does nothing and does not throw.
        std::filesystem::remove(partial, ec);
        return failure("There is not enough memory to save the project:\n" + path);
    }
    return {};
}

Outcome OpenProject(Workspace& ws, pipeline::Pipeline& p, const std::string& path)
{
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec))
        return failure("The project could not be opened:\n" + path);
    // Checked before the buffer is allocated, because the whole file is read into memory at once.
    if (size > kMaxProjectBytes)
        return failure("The project file is too large to open (" + sizeText(size) +
                       "); a project is at most 1 GB:\n" + path);
    // Declared outside the try block so that the decoded parts are still there for the assignments
    // after it. An early return just drops it, with the workspace untouched.
    Decoded d;
    try {
        std::vector<unsigned char> file(static_cast<std::size_t>(size));
        {
            std::ifstream in(path, std::ios::binary);
            in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
            if (!in || in.gcount() != static_cast<std::streamsize>(file.size()))
                return failure("The project could not be read:\n" + path);
        }
        // The length is tested first, so memcmp never reads past a shorter file. An empty file
        // ends here too.
        if (file.size() < sizeof kMagic || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
            return failure("This is not a Vellmark project file:\n" + path);
        if (file.size() < kHeaderBytes)
            return failure("The project file is cut short: it was not written or copied completely:\n" + path);
        Reader header(file.data() + sizeof kMagic, file.size() - sizeof kMagic);
        const std::uint32_t format = header.u32();
        const std::uint64_t total = header.u64();
        // Tested before the sizes and the manifest, so a project in a later format gets this
        // message and not one about damage.
        if (format > kProjectFormat)
            return failure("This project was saved by a newer version of Vellmark (project format " +
                           std::to_string(format) + "; this version reads format " + std::to_string(kProjectFormat) +
                           "). Open it with that version or a later one:\n" + path);
        if (format == 0)
            return failure("This is not a Vellmark project file:\n" + path);
        // A file shorter than its header says was cut short, while a longer one is reported as
        // damaged below. Once both tests pass, decode() can rely on the real length.
        if (total > file.size())
            return failure("The project file is cut short (" + std::to_string(file.size()) + " of " +
                           std::to_string(total) + " bytes): it was not written or copied completely:\n" + path);
        if (total != file.size())
            return failure("The project file is damaged (it is longer than it says):\n" + path);
        const std::string problem = decode(file, d);
        if (!problem.empty())
            return failure(problem + ":\n" + path);
    } catch (const std::bad_alloc&) {
        return failure("There is not enough memory to open the project:\n" + path);
    } catch (const cv::Exception&) {
        return failure("There is not enough memory to open the project:\n" + path);
    }

    // Nothing below can fail: the workspace changes all at once.
    for (std::size_t f = 0; f < MapFields().size(); ++f)
        ws.*MapFields()[f].map = d.maps[f];
    // The flags, form, province lists and stale marks go in after the maps they describe. The
    // paths and the world edits are kept outside this state, so they are moved over one by one
    // below.
    ApplyState(std::move(d.state), ws, p);
    ws.GlobalPath = std::move(d.globalPath);
    ws.ModFolder = std::move(d.modFolder);
    ws.LastExportedMod = std::move(d.lastExportedMod);
    ws.Edits = std::move(d.edits);
    return {};
}

// Goes through the same ApplyState as opening does, with a fresh state in place of a decoded one.
// GlobalPath and ModFolder are left alone, so a new project goes on with the folders already set.
void NewProject(Workspace& ws, pipeline::Pipeline& p)
{
    for (const MapField& f : MapFields())
        ws.*f.map = cv::Mat();
    WorkState start;
    // One entry for each of FlagFields(), since the flags are matched by position; all false, as
    // every map has just been emptied.
    start.flags.assign(FlagFields().size(), false);
    ApplyState(std::move(start), ws, p);
    ws.LastExportedMod.clear();
    ws.Edits.clear();
}

} // namespace vm::project
