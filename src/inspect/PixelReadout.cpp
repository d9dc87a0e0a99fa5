/*
 * Tells which province and state lie under a pixel and puts the answer into words. MapLookup
 * gathers the facts once from the workspace: provinces, a colour index, state membership and pixel
 * counts. DescribePixel then joins them for one position into a PixelFacts, which ReadoutLine and
 * ReadoutDetails turn into text. The lookup keeps a pointer to the workspace's province map, so
 * the workspace must outlive it, and a new lookup is needed to pick up changed provinces or
 * states.
 */
#include "inspect/PixelReadout.h"

#include "provinces/Definitions.h"


namespace vm::inspect {

namespace {

// Packs red, green and blue into the low 24 bits: bytes 192, 68, 150 in blue, green, red order
// give 0x9644C0. The top byte is always 0.
std::uint32_t colourKey(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

// Red, green, blue: the order of definition.csv.
std::string rgb(const cv::Vec3b& c)
{
    return std::to_string(c[2]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[0]);
}

// Both callers test the tag first, so an owner without one is not passed in.
std::string ownerText(const Owner& owner)
{
    return owner.name.empty() ? owner.tag : owner.tag + " " + owner.name;
}

} // namespace

const char* TypeName(ProvinceType type)
{
    switch (type) {
    case ProvinceType::Land: return "land";
    case ProvinceType::Sea: return "sea";
    case ProvinceType::Lake: return "lake";
    }
    return "";
}

MapLookup::MapLookup(const Workspace& ws, StateLabels labels) : labels_(std::move(labels))
{
    const cv::Mat& source = ws.ProvinceMap;
    // Without a usable map the lookup stays unfilled, and DescribePixel reports the provinces as
    // unknown.
    if (!ws.ProvinceMapValid || source.empty() || source.type() != CV_8UC3)
        return;

    const std::size_t total = ws.LandProvinces.size() + ws.SeaProvinces.size() + ws.LakeProvinces.size();
    provinces_.reserve(total);
    index_.reserve(total * 2 + 1);
    // Land comes first, so a land province has the same index in provinces_ as in LandProvinces;
    // the state pass below relies on that. Ids run on across the lists: after 3 land provinces the
    // first sea province has index 3 and id 4.
    for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
        const ProvinceType type = list == &ws.LandProvinces  ? ProvinceType::Land
                                  : list == &ws.SeaProvinces ? ProvinceType::Sea
                                                             : ProvinceType::Lake;
        for (const Prov& p : *list) {
            ProvinceFacts f;
            f.id = static_cast<int>(provinces_.size()) + 1;
            f.type = type;
            f.terrain = type == ProvinceType::Land ? LandTerrainWord(p.TerrainColour)
                        : type == ProvinceType::Sea ? "ocean"
                                                    : "lakes";
            f.coastal = type != ProvinceType::Lake && p.Coastal; // as definition.csv writes it
            f.colour = p.Colour;
            // A repeated colour belongs to its first record, as in the export's model.
            index_.emplace(colourKey(p.Colour), static_cast<int>(provinces_.size()));
            provinces_.push_back(f);
        }
    }

    if (ws.StatesValid) {
        const int land = static_cast<int>(ws.LandProvinces.size());
        stateSizes_.assign(ws.StateList.size(), 0);
        for (std::size_t s = 0; s < ws.StateList.size(); ++s) {
            for (int p : ws.StateList[s].Provinces) {
                // State entries are indices into the land list, and those outside it are skipped
                // without being counted.
                if (p < 0 || p >= land)
                    continue;
                ++stateSizes_[s];
                // A province listed by two states counts in both sizes but keeps the first state.
                if (provinces_[static_cast<std::size_t>(p)].state < 0)
                    provinces_[static_cast<std::size_t>(p)].state = static_cast<int>(s);
            }
        }
    }

    // Each province's pixels, run by run: the colour table is asked only
    // where the colour changes.
    map_ = &source;
    size_ = source.size();
    const int cols = source.cols;
    for (int y = 0; y < source.rows; ++y) {
        const cv::Vec3b* row = source.ptr<cv::Vec3b>(y);
        // No key can equal this value, because colourKey leaves the top byte 0, so the first run
        // of each row is looked up.
        std::uint32_t lastKey = 0xFFFFFFFFu;
        int last = -1;
        int x = 0;
        while (x < cols) {
            const cv::Vec3b c = row[x];
            int end = x + 1;
            while (end < cols && row[end] == c)
                ++end;
            const std::uint32_t key = colourKey(c);
            if (key != lastKey) {
                const auto it = index_.find(key);
                last = it == index_.end() ? -1 : it->second;
                lastKey = key;
            }
            // A run from x 10 to 14 ends with end at 15 and adds 5. Colours without a province
            // record are not counted.
            if (last >= 0)
                provinces_[static_cast<std::size_t>(last)].pixels += end - x;
            x = end;
        }
    }
}

// Returns an index into provinces(), not an id, or -1. The pixel is read from the live map, so its
// size and type are tested again in case the image was replaced after the lookup was built; a
// colour unknown to the index also gives -1.
int MapLookup::provinceAt(int x, int y) const
{
    if (map_ == nullptr || map_->size() != size_ || map_->type() != CV_8UC3 || x < 0 || y < 0 || x >= size_.width ||
        y >= size_.height)
        return -1;
    const auto it = index_.find(colourKey(map_->at<cv::Vec3b>(y, x)));
    return it == index_.end() ? -1 : it->second;
}

// Labels, when given, replace the workspace's own states altogether. Their table is indexed by the
// province id, which starts at 1, and an id past its end means no state.
int MapLookup::stateOf(const ProvinceFacts& province) const
{
    if (labels_.stateOfProvince.empty())
        return province.state;
    const auto id = static_cast<std::size_t>(province.id);
    return id < labels_.stateOfProvince.size() ? labels_.stateOfProvince[id] : -1;
}

std::optional<StateFacts> MapLookup::state(int index) const
{
    // The sizes must come from the same source that stateOf uses, or the index would point at a
    // different state.
    const std::vector<int>& sizes = labels_.stateOfProvince.empty() ? stateSizes_ : labels_.sizes;
    if (index < 0 || index >= static_cast<int>(sizes.size()))
        return std::nullopt;
    const auto s = static_cast<std::size_t>(index);
    StateFacts f;
    f.id = index + 1;
    f.provinces = sizes[s];
    // Names and owners may be shorter than the sizes; a state beyond their end keeps the default
    // fields.
    if (s < labels_.names.size())
        f.name = labels_.names[s];
    if (s < labels_.owners.size())
        f.owner = labels_.owners[s];
    return f;
}

PixelFacts DescribePixel(const MapLookup& lookup, cv::Size shownSize, int x, int y, cv::Vec3b colour)
{
    PixelFacts facts;
    facts.x = x;
    facts.y = y;
    facts.colour = colour;
    // Coordinates in the shown image match the province map only when both have the same size. A
    // false flag means no usable map, while a true one without a province means an unknown colour
    // or a position off the map.
    facts.provincesKnown = !lookup.size().empty() && lookup.size() == shownSize;
    if (!facts.provincesKnown)
        return facts;
    const int index = lookup.provinceAt(x, y);
    if (index < 0)
        return facts;
    facts.province = lookup.provinces()[static_cast<std::size_t>(index)];
    // The copy's state is replaced by the one stateOf picks, so the text shows the labelled state.
    // With -1 the next call returns no state.
    facts.province->state = lookup.stateOf(*facts.province);
    facts.state = lookup.state(facts.province->state);
    return facts;
}

PixelFacts DescribePixel(const MapLookup& lookup, const cv::Mat& shown, int x, int y)
{
    cv::Vec3b colour(0, 0, 0);
    if (x >= 0 && y >= 0 && x < shown.cols && y < shown.rows && shown.depth() == CV_8U) {
        // The depth test above makes a channel one byte, so x times the channel count is the byte
        // offset. Images with fewer than three channels repeat the first one as grey, and a
        // position outside the image reads as black.
        const uchar* p = shown.ptr<uchar>(y) + static_cast<std::size_t>(x) * shown.channels();
        colour = shown.channels() >= 3 ? cv::Vec3b(p[0], p[1], p[2]) : cv::Vec3b(p[0], p[0], p[0]);
    }
    return DescribePixel(lookup, shown.size(), x, y, colour);
}

// Parts are added only as far as the facts reach, giving for example "x 5, y 7 | colour 150, 68,
// 192 | province 4 (sea, ocean, coastal)".
std::string ReadoutLine(const PixelFacts& facts)
{
    std::string s = "x " + std::to_string(facts.x) + ", y " + std::to_string(facts.y) + " | colour " + rgb(facts.colour);
    if (!facts.provincesKnown)
        return s;
    if (!facts.province)
        return s + " | no province";
    const ProvinceFacts& p = *facts.province;
    s += " | province " + std::to_string(p.id) + " (" + TypeName(p.type) + ", " + p.terrain +
         (p.coastal ? ", coastal)" : ")");
    if (facts.state) {
        s += " | state " + std::to_string(facts.state->id);
        if (!facts.state->name.empty())
            s += " " + facts.state->name;
        if (!facts.state->owner.tag.empty())
            s += " | owner " + ownerText(facts.state->owner);
    }
    return s;
}

// Unlike the one-line form, this one gives the pixel count and writes "none yet" for a missing
// state name or owner.
std::string ReadoutDetails(const PixelFacts& facts)
{
    std::string s = "At x " + std::to_string(facts.x) + ", y " + std::to_string(facts.y) + "\n";
    if (!facts.province)
        return s + (facts.provincesKnown ? "No province here" : "No province map");
    const ProvinceFacts& p = *facts.province;
    s += "\nProvince " + std::to_string(p.id) + "\n";
    s += std::string("Type: ") + TypeName(p.type) + "\n";
    s += std::string("Terrain: ") + p.terrain + "\n";
    s += std::string("Coastal: ") + (p.coastal ? "yes" : "no") + "\n";
    s += "Size: " + std::to_string(p.pixels) + " pixels\n";
    s += "Colour: " + rgb(p.colour);
    if (!facts.state)
        return s;
    const StateFacts& st = *facts.state;
    s += "\n\nState " + std::to_string(st.id) + "\n";
    s += "Name: " + (st.name.empty() ? std::string("none yet") : st.name) + "\n";
    s += "Provinces: " + std::to_string(st.provinces) + "\n";
    s += "Owner: " + (st.owner.tag.empty() ? std::string("none yet") : ownerText(st.owner));
    return s;
}

} // namespace vm::inspect
