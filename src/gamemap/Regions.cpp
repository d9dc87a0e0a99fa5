/*
 * Groups provinces into strategic regions, gives each region twelve months of weather and writes
 * the game's text for them. buildRegions comes first: it forms land regions from whole states,
 * then sea regions, and attaches lakes to the result. BuildWeather needs those province lists, and
 * StrategicRegionFile prints the weather it stores in each region. A region's place in gm.regions
 * is its identity: regionOf holds that index and the files print it plus one, so reordering the
 * list later would break both.
 */
#include "gamemap/Internal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace vm::gamemap {

using namespace detail;

namespace {

// Land regions hold about 8 to 12 states, sea regions about 20 to 40 sea provinces.
constexpr int kStatesPerRegion = 10;
// Also decides which land parts get regions of their own, and a cluster of small islands needs
// twice this number.
constexpr int kMinStatesPerRegion = 4;
constexpr int kSeaPerRegion = 30;
constexpr int kMinSeaPerRegion = 10;

double clamp01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// -cos of the month's angle: -1 in January, 1 in July (north of the equator).
const double kSeason[12] = {-1.0, -0.866, -0.5, 0.0, 0.5, 0.866, 1.0, 0.866, 0.5, 0.0, -0.5, -0.866};
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Weather of one month from the latitude (degrees, north positive), the
// mean height above the water plane in metres, the desert share of the land
// and its inland share (land pixels in provinces without a coast).
Period period(int month, double lat, double metres, double desert, double inland, bool naval)
{
    // 0 at the equator and 1 at a pole.
    const double a = std::fabs(lat) / 90;
    // South of the equator the seasons are turned round, so January is the warmest month there.
    const double season = lat < 0 ? -kSeason[month] : kSeason[month];
    // Yearly mean at sea level: 27 C at the equator, 12.5 at 45 degrees and -23 at a pole.
    const double mean = 27 - 42 * a * a - 8 * a;
    // The swing between seasons grows from 2 degrees at the equator to 18 at a pole, and is halved
    // over the sea. At 45 degrees it is 10 on land, so July has 22.5 C and January 2.5.
    const double amplitude = (2 + 16 * a) * (naval ? 0.5 : 1.0);
    // Air cools by 6.5 degrees for each 1000 metres of height.
    const double t = mean + amplitude * season - metres * 0.0065;
    // Half the day-to-day range: 14 C by the sea, up to 25 C deep inland or in desert.
    const double spread = naval ? 7 : 7 + 5.5 * clamp01(inland + 0.5 * desert);

    // Degrees from latitude 50 in either hemisphere, the centre of the second rain belt.
    const double band = std::fabs(lat) - 50;
    // A constant plus two humps, one at the equator and one at latitude 50. It gives about 0.73 at
    // the equator, 0.28 at 25 degrees and 0.47 at 50.
    double wet = 0.1 + 0.6 / (1 + (lat / 10) * (lat / 10)) + 0.35 / (1 + (band / 15) * (band / 15));
    if (std::fabs(lat) < 35)
        wet *= 1 + 0.25 * season; // tropical rains come in summer
    wet = clamp01(wet * (1 - 0.8 * desert));

    Period p{};
    p.tMin = t - spread;
    p.tMax = t + spread;
    // The share of wet weather that falls as snow: 0 from 2 C upwards, a half at -1 and 1 from -4
    // downwards. Rain takes the rest, so both fade into each other.
    const double frozen = clamp01((2 - t) / 6);
    p.rainLight = wet * 0.6 * (1 - frozen);
    p.rainHeavy = wet * 0.25 * (1 - frozen);
    p.snow = wet * 0.7 * frozen;
    // Blizzards begin below -5 C and reach their full share at -15.
    p.blizzard = t < -5 ? wet * 0.3 * frozen * clamp01((-5 - t) / 10) : 0;
    // Heavy rain counts double: 0.3 light and 0.125 heavy give 0.275.
    p.mud = naval ? 0 : clamp01(0.5 * (p.rainLight + 2 * p.rainHeavy));
    p.sandstorm = !naval && desert > 0.5 ? (t > 20 ? 0.15 : 0.05) : 0;
    // Starts below -1.5 C and reaches 1 at -9.5.
    p.arcticWater = naval ? clamp01((-1.5 - t) / 8) : 0;
    // What the listed phenomena leave of 1. In cold seas snow, blizzard and arctic water can add
    // up to more than 1, so the rest is clamped. Mud lies on the ground and is not part of the
    // sum.
    p.noPhenomenon =
        clamp01(1 - (p.rainLight + p.rainHeavy + p.snow + p.blizzard + p.sandstorm + p.arcticWater));
    // Snow stays on the ground only in the cold months.
    p.minSnowLevel = !naval && t < 0 ? 0.05 + 0.25 * clamp01(-t / 20) : 0;
    return p;
}

// Sea regions of at least about 2,000 pixels at 5632 x 2048: a smaller one
// joins the neighbouring sea region it shares the longest border with,
// smallest first; one alone in its sea body stays as it is.
void joinSmallSeaRegions(const Model& m, std::vector<std::vector<int>>& regions)
{
    // The limit follows the map's area: half the width and half the height make it 500. It is at
    // least 1, even on a tiny map.
    const long long minPixels = std::max<long long>(1, 2000LL * m.cols * m.rows / (5632LL * 2048));
    const int count = static_cast<int>(regions.size());
    // Land and lakes stay at -1, which keeps their borders out of the count below.
    std::vector<int> regionOf(m.land + m.sea + m.lake + 1, -1);
    std::vector<long long> pixels(count, 0);
    for (int g = 0; g < count; ++g)
        for (int id : regions[g]) {
            regionOf[id] = g;
            pixels[g] += m.prov[id].pixels;
        }
    std::vector<char> gone(count, 0);
    // Each pass either merges a region away or lifts one to the limit, so the loop ends. The
    // smallest is searched afresh because a merge changes the sizes, and the merged region may
    // still be too small.
    for (;;) {
        int small = -1;
        for (int g = 0; g < count; ++g)
            if (!gone[g] && pixels[g] < minPixels && (small < 0 || pixels[g] < pixels[small]))
                small = g;
        if (small < 0)
            break;
        std::map<int, long long> border;
        for (int id : regions[small])
            for (const Neighbour& nb : m.adj[id])
                if (regionOf[nb.id] >= 0 && regionOf[nb.id] != small)
                    border[regionOf[nb.id]] += nb.border;
        int best = -1;
        // Regions come in ascending order and only a longer border replaces the best, so a tie
        // goes to the lower index.
        for (const auto& [g, length] : border)
            if (best < 0 || length > border[best])
                best = g;
        if (best < 0) {
            // Not its true size: the value only stops this region from being picked again.
            pixels[small] = minPixels; // alone in its sea body: kept
            continue;
        }
        for (int id : regions[small])
            regionOf[id] = best;
        regions[best].insert(regions[best].end(), regions[small].begin(), regions[small].end());
        regions[small].clear();
        pixels[best] += pixels[small];
        gone[small] = 1;
    }
    // Emptied lists stay in place until now, because regionOf, pixels and gone refer to regions by
    // index.
    regions.erase(std::remove_if(regions.begin(), regions.end(), [](const std::vector<int>& r) { return r.empty(); }),
                  regions.end());
}

} // namespace

namespace detail {

// Regions are appended to gm.regions, which is expected to be empty, while regionOf is set up
// afresh. Inside, landRegions first holds unit numbers and later province ids. Lakes come last
// because they attach to regions that already exist.
void buildRegions(GameMap& gm)
{
    const Model& m = gm.model;
    const int total = m.land + m.sea + m.lake;
    gm.regionOf.assign(total + 1, -1);
    std::vector<std::vector<int>> landRegions, seaRegions;

    // Land: whole states (and any land province without a state) as units.
    std::vector<int> unitOf(m.land + 1, -1);
    std::vector<std::vector<int>> units;
    for (const std::vector<int>& s : m.states)
        if (!s.empty()) {
            for (int id : s)
                unitOf[id] = static_cast<int>(units.size());
            units.push_back(s);
        }
    // A stateless province becomes a unit of one and from here on counts like a state in the size
    // limits.
    for (int id = 1; id <= m.land; ++id)
        if (unitOf[id] < 0) {
            unitOf[id] = static_cast<int>(units.size());
            units.push_back({id});
        }
    const int unitCount = static_cast<int>(units.size());
    std::vector<cv::Point2d> unitCentre(unitCount);
    std::vector<double> unitWeight(unitCount);
    std::vector<std::vector<std::pair<int, int>>> rawUnits(unitCount);
    // Collects each unit's weighted centre and its borders. A neighbouring unit is listed once for
    // each pair of touching provinces, so rawUnits can hold it several times before collapse.
    for (int u = 0; u < unitCount; ++u) {
        CentreSum c;
        for (int id : units[u]) {
            c.add(m.prov[id].cx, m.prov[id].cy, static_cast<double>(m.prov[id].pixels), m.cols);
            for (const Neighbour& nb : m.adj[id])
                if (nb.id <= m.land && unitOf[nb.id] != u)
                    rawUnits[u].push_back({unitOf[nb.id], nb.border});
        }
        unitCentre[u] = c.centre(m.cols);
        unitWeight[u] = c.weight;
    }
    const Graph unitGraph = collapse(rawUnits);
    // One buffer serves both the land and the sea partition, so it is sized for the larger of the
    // two.
    std::vector<int> scratch(std::max(unitCount, m.sea), -1);

    std::vector<std::vector<int>> landParts = components(unitGraph);
    std::vector<char> big(landParts.size(), 0);
    int largest = -1;
    for (int p = 0; p < static_cast<int>(landParts.size()); ++p) {
        big[p] = static_cast<int>(landParts[p].size()) >= kMinStatesPerRegion;
        if (largest < 0 || landParts[p].size() > landParts[largest].size())
            largest = p;
    }
    // When no part reaches the minimum, the largest is taken anyway. Otherwise the small parts
    // would find no region to join, and nearestRegion would stay -1 and be used as an index.
    if (largest >= 0 && std::find(big.begin(), big.end(), 1) == big.end())
        big[largest] = 1;
    // Units of small parts keep -1, so the distance search below looks only at regions of the big
    // parts.
    std::vector<int> unitRegion(unitCount, -1);
    for (int p = 0; p < static_cast<int>(landParts.size()); ++p) {
        if (!big[p])
            continue;
        for (const std::vector<int>& group : partition(landParts[p], unitGraph, unitCentre, unitWeight,
                                                       kStatesPerRegion, kMinStatesPerRegion, m.cols, scratch)) {
            for (int u : group)
                unitRegion[u] = static_cast<int>(landRegions.size());
            landRegions.emplace_back(group);
        }
    }
    // Islands too small for a region of their own join the nearest land
    // region, unless they lie closer to each other than to any such region and
    // together hold enough states for regions of their own (an archipelago).
    std::vector<int> small;
    for (int p = 0; p < static_cast<int>(landParts.size()); ++p)
        if (!big[p])
            small.push_back(p);
    const int smallCount = static_cast<int>(small.size());
    std::vector<double> toRegion(smallCount, 0);
    std::vector<int> nearestRegion(smallCount, -1);
    // Compares every unit of the small part with every placed unit, so the distance is that
    // between the closest pair of centres, not between the middles of the parts.
    for (int i = 0; i < smallCount; ++i)
        for (int u : landParts[small[i]])
            for (int v = 0; v < unitCount; ++v) {
                if (unitRegion[v] < 0)
                    continue;
                const double d = distance2(unitCentre[u], unitCentre[v], m.cols);
                if (nearestRegion[i] < 0 || d < toRegion[i]) {
                    toRegion[i] = d;
                    nearestRegion[i] = unitRegion[v];
                }
            }
    std::vector<int> cluster(smallCount);
    std::iota(cluster.begin(), cluster.end(), 0);
    // Climbs to the cluster's root and shortens the path on the way.
    auto clusterOf = [&](int i) {
        while (cluster[i] != i)
            i = cluster[i] = cluster[cluster[i]];
        return i;
    };
    for (int i = 0; i < smallCount; ++i)
        for (int j = i + 1; j < smallCount; ++j) {
            double d = -1;
            for (int u : landParts[small[i]])
                for (int v : landParts[small[j]]) {
                    const double e = distance2(unitCentre[u], unitCentre[v], m.cols);
                    if (d < 0 || e < d)
                        d = e;
                }
            // The gap has to be smaller than both distances to a region: with 50 and 80, a gap of
            // 40 joins the two parts and one of 60 does not.
            if (d < std::min(toRegion[i], toRegion[j])) {
                const int ri = clusterOf(i), rj = clusterOf(j);
                // The lower index becomes the root, so a root is the first member of its cluster.
                // The loop below depends on that when it starts collecting at c.
                cluster[std::max(ri, rj)] = std::min(ri, rj);
            }
        }
    for (int c = 0; c < smallCount; ++c) {
        if (clusterOf(c) != c)
            continue;
        std::vector<int> members; // small parts of this cluster
        int states = 0;
        for (int i = c; i < smallCount; ++i)
            if (clusterOf(i) == c) {
                members.push_back(i);
                states += static_cast<int>(landParts[small[i]].size());
            }
        // With fewer than 8 states the cluster is given up, and each part goes to its own nearest
        // region, which may differ from part to part.
        if (states < 2 * kMinStatesPerRegion) {
            for (int i : members)
                for (int u : landParts[small[i]])
                    landRegions[nearestRegion[i]].push_back(u);
            continue;
        }
        // Regions of the archipelago: parts go to the nearest of seeds far apart.
        const int k = std::max(1, (states + kStatesPerRegion / 2) / kStatesPerRegion);
        std::vector<cv::Point2d> centre(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            CentreSum sum;
            for (int u : landParts[small[members[i]]])
                sum.add(unitCentre[u].x, unitCentre[u].y, unitWeight[u], m.cols);
            centre[i] = sum.centre(m.cols);
        }
        // k is the state count divided by ten and rounded: 14 gives 1 and 15 gives 2. The seeds
        // are indices into centre, and what follows goes by the number returned, not by k.
        const std::vector<int> seeds = FarthestSeeds(centre, 0, k, m.cols);
        const std::size_t first = landRegions.size();
        landRegions.resize(first + seeds.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            std::size_t nearest = 0;
            // Only a smaller distance replaces the choice, so a tie stays with the earlier seed. A
            // part goes to one region as a whole.
            for (std::size_t s = 1; s < seeds.size(); ++s)
                if (distance2(centre[i], centre[seeds[s]], m.cols) < distance2(centre[i], centre[seeds[nearest]], m.cols))
                    nearest = s;
            for (int u : landParts[small[members[i]]])
                landRegions[first + nearest].push_back(u);
        }
        // A seed that no part chose leaves an empty list. Only the tail from first on is searched,
        // so the indices kept in nearestRegion for later clusters still hold.
        landRegions.erase(std::remove_if(landRegions.begin() + static_cast<long>(first), landRegions.end(),
                                         [](const std::vector<int>& r) { return r.empty(); }),
                          landRegions.end());
    }
    // Units to provinces.
    for (std::vector<int>& region : landRegions) {
        // From here on the lists hold province ids instead of unit numbers.
        std::vector<int> ids;
        for (int u : region)
            ids.insert(ids.end(), units[u].begin(), units[u].end());
        region = std::move(ids);
    }

    // Sea: connected groups of sea provinces.
    if (m.sea > 0) {
        std::vector<std::vector<std::pair<int, int>>> rawSea(m.sea);
        std::vector<cv::Point2d> seaCentre(m.sea);
        std::vector<double> seaWeight(m.sea);
        // Sea provinces follow the land in the numbering, so with 100 land provinces id 101
        // becomes index 0. Lakes come after the sea, and the upper bound below leaves them out.
        for (int i = 0; i < m.sea; ++i) {
            const int id = m.land + 1 + i;
            seaCentre[i] = {m.prov[id].cx, m.prov[id].cy};
            seaWeight[i] = static_cast<double>(m.prov[id].pixels);
            for (const Neighbour& nb : m.adj[id])
                if (nb.id > m.land && nb.id <= m.land + m.sea)
                    rawSea[i].push_back({nb.id - m.land - 1, nb.border});
        }
        const Graph seaGraph = collapse(rawSea);
        for (const std::vector<int>& part : components(seaGraph))
            for (std::vector<int>& group : partition(part, seaGraph, seaCentre, seaWeight, kSeaPerRegion,
                                                     kMinSeaPerRegion, m.cols, scratch)) {
                // Turns graph indices back into province ids; merging and sorting below both need
                // ids.
                for (int& i : group)
                    i += m.land + 1;
                seaRegions.push_back(std::move(group));
            }
    }

    // This runs before the regions are numbered, so a merge leaves no gap.
    if (gm.fitGame)
        joinSmallSeaRegions(m, seaRegions);

    // Region order: land regions, then sea regions, each by their smallest province.
    for (std::vector<int>& r : landRegions)
        std::sort(r.begin(), r.end());
    // The ids inside each region are already sorted, and comparing two lists is then decided by
    // their smallest province.
    std::sort(landRegions.begin(), landRegions.end());
    std::sort(seaRegions.begin(), seaRegions.end());
    for (const std::vector<int>& r : landRegions) {
        Region region;
        region.provinces = r;
        gm.regions.push_back(region);
    }
    for (const std::vector<int>& r : seaRegions) {
        Region region;
        region.naval = true;
        region.provinces = r;
        gm.regions.push_back(region);
    }
    // The lake steps read regionOf, so land and sea have to be entered first. Lakes are still -1
    // at this point.
    for (int g = 0; g < static_cast<int>(gm.regions.size()); ++g)
        for (int id : gm.regions[g].provinces)
            gm.regionOf[id] = g;

    // Lakes join the region of the land province they share most border with;
    // failing that, of a neighbouring lake, the nearest land province, a sea
    // neighbour, or else one region of their own.
    const int firstLake = m.land + m.sea + 1;
    // Returns the region of the accepted neighbour with the longest single border, or -1 if there
    // is none. Borders with several provinces of one region are not added up, and on a tie the
    // neighbour listed first wins.
    auto byBorder = [&](int id, auto accept) {
        int best = -1, most = 0;
        for (const Neighbour& nb : m.adj[id])
            if (accept(nb.id) && gm.regionOf[nb.id] >= 0 && nb.border > most) {
                most = nb.border;
                best = gm.regionOf[nb.id];
            }
        return best;
    };
    for (int id = firstLake; id <= total; ++id)
        gm.regionOf[id] = byBorder(id, [&](int n) { return n <= m.land; });
    // A lake that touches only lakes takes its region from one that already has it. Passes repeat
    // until one changes nothing, so a chain of lakes is filled from its land end however the ids
    // run.
    for (bool changed = true; changed;) {
        changed = false;
        for (int id = firstLake; id <= total; ++id)
            if (gm.regionOf[id] < 0) {
                gm.regionOf[id] = byBorder(id, [&](int n) { return n >= firstLake; });
                changed = changed || gm.regionOf[id] >= 0;
            }
    }
    // What is left are lakes with no tie to land, directly or through other lakes. They go by the
    // distance between centres to the nearest land province.
    for (int id = firstLake; id <= total; ++id) {
        if (gm.regionOf[id] >= 0)
            continue;
        int best = -1;
        double bestD = 0;
        const cv::Point2d c(m.prov[id].cx, m.prov[id].cy);
        for (int l = 1; l <= m.land; ++l) {
            const double d = distance2(c, {m.prov[l].cx, m.prov[l].cy}, m.cols);
            if (gm.regionOf[l] >= 0 && (best < 0 || d < bestD)) {
                bestD = d;
                best = l;
            }
        }
        // The sea neighbour is asked only when no land province has a region, as on a map without
        // land.
        gm.regionOf[id] = best >= 0 ? gm.regionOf[best] : byBorder(id, [&](int n) { return n > m.land && n < firstLake; });
    }
    // The lakes still left share one region, created when the first of them needs it. It goes to
    // the end of the list, so existing indices stay valid.
    int lakeRegion = -1;
    for (int id = firstLake; id <= total; ++id) {
        if (gm.regionOf[id] < 0) {
            if (lakeRegion < 0) {
                lakeRegion = static_cast<int>(gm.regions.size());
                gm.regions.emplace_back();
            }
            gm.regionOf[id] = lakeRegion;
        }
        gm.regions[gm.regionOf[id]].provinces.push_back(id);
    }
    for (Region& r : gm.regions)
        std::sort(r.provinces.begin(), r.provinces.end());
}

} // namespace detail

// Sums heights, desert and coast over each region's provinces, weighted by pixels, and turns the
// averages into weather with period. It writes into the existing regions, so running it again
// replaces the old values.
void BuildWeather(GameMap& gm)
{
    const Model& m = gm.model;
    for (Region& r : gm.regions) {
        double pixels = 0, rowSum = 0, landPixels = 0, height = 0, desert = 0, inland = 0;
        double seaPixels = 0, seaHeight = 0, shorePixels = 0;
        for (int id : r.provinces) {
            const ProvinceInfo& p = m.prov[id];
            pixels += static_cast<double>(p.pixels);
            rowSum += p.cy * static_cast<double>(p.pixels);
            if (p.type == ProvType::Land) {
                landPixels += static_cast<double>(p.pixels);
                height += static_cast<double>(p.heightSum);
                desert += static_cast<double>(p.desertPixels);
                // A land province without a port sea counts as inland with its whole area.
                if (p.portSea == 0)
                    inland += static_cast<double>(p.pixels);
            } else if (p.type == ProvType::Sea) {
                seaPixels += static_cast<double>(p.pixels);
                seaHeight += static_cast<double>(p.heightSum);
                // A sea province that touches land at any point counts as shore with all its
                // pixels.
                bool shore = false;
                for (const Neighbour& nb : m.adj[id])
                    shore |= m.prov[nb.id].type == ProvType::Land;
                if (shore)
                    shorePixels += static_cast<double>(p.pixels);
            }
        }
        // The mean row weighted by pixels; a region without any takes the middle of the map.
        const double row = pixels > 0 ? rowSum / pixels : m.rows / 2.0;
        // The top edge of the map is 80 degrees north and the bottom edge 60 south. The half pixel
        // takes the middle of the row: with 2048 rows, row 1023.5 gives 10 degrees.
        const double lat = m.rows > 0 ? 80 - 140 * (row + 0.5) / m.rows : 0;
        // Without land the height falls back to 95, which gives 0 metres below and leaves the
        // temperature as it is.
        const double meanHeight = landPixels > 0 ? height / landPixels : 95;
        // Each step above 95 counts as 25 metres: a mean of 115 gives 500 metres, or 3.25 degrees
        // less. Land lower than that counts as 0.
        const double metres = std::max(0.0, meanHeight - 95) * 25;
        const double desertShare = landPixels > 0 ? desert / landPixels : 0;
        const double inlandShare = landPixels > 0 ? inland / landPixels : 0;
        for (int month = 0; month < 12; ++month)
            r.weather[month] = period(month, lat, metres, desertShare, inlandShare, r.naval);
        // Open ocean: at least 5 below the water plane on average, and most of
        // its water away from any coast; anything else is a shelf sea.
        if (r.naval && seaPixels > 0)
            r.navalTerrain = seaHeight <= 90 * seaPixels && shorePixels * 2 < seaPixels ? "water_deep_ocean"
                                                                                         : "water_shallow_sea";
    }
}

// regionIndex counts from 0 and must lie inside map.regions; the written id is one higher.
// BuildWeather has to run first, as the periods are printed as they are stored.
std::string StrategicRegionFile(const GameMap& map, int regionIndex)
{
    const Region& r = map.regions[regionIndex];
    const int id = regionIndex + 1;
    std::string s = "strategic_region={\n\tid=" + std::to_string(id) + "\n\tname=\"STRATEGICREGION_" +
                    std::to_string(id) + "\"\n\tprovinces={\n\t\t";
    for (int p : r.provinces)
        s += std::to_string(p) + " ";
    s += "\n\t}\n";
    // Only naval regions with sea pixels are given a terrain; for the others the pointer is
    // expected to be null and the line is left out.
    if (r.navalTerrain)
        s += "\tnaval_terrain=" + std::string(r.navalTerrain) + "\n";
    s += "\tweather={\n";
    for (int month = 0; month < 12; ++month) {
        const Period& p = r.weather[month];
        const std::string m = std::to_string(month);
        s += "\t\tperiod={\n";
        // Days and months both count from 0 here, so January runs from 0.0 to 30.0 and February
        // from 0.1 to 27.1.
        s += "\t\t\tbetween={ 0." + m + " " + std::to_string(kMonthDays[month] - 1) + "." + m + " }\n";
        s += "\t\t\ttemperature={ " + Fixed(p.tMin, 1) + " " + Fixed(p.tMax, 1) + " }\n";
        s += "\t\t\tno_phenomenon=" + Fixed(p.noPhenomenon, 3) + "\n";
        s += "\t\t\train_light=" + Fixed(p.rainLight, 3) + "\n";
        s += "\t\t\train_heavy=" + Fixed(p.rainHeavy, 3) + "\n";
        s += "\t\t\tsnow=" + Fixed(p.snow, 3) + "\n";
        s += "\t\t\tblizzard=" + Fixed(p.blizzard, 3) + "\n";
        s += "\t\t\tarctic_water=" + Fixed(p.arcticWater, 3) + "\n";
        s += "\t\t\tmud=" + Fixed(p.mud, 3) + "\n";
        s += "\t\t\tsandstorm=" + Fixed(p.sandstorm, 3) + "\n";
        s += "\t\t\tmin_snow_level=" + Fixed(p.minSnowLevel, 3) + "\n";
        s += "\t\t}\n";
    }
    s += "\t}\n}\n";
    return s;
}

// Writes two positions per region, one small and one big. The number stays the region's index plus
// one even when an empty region before it was skipped.
std::string WeatherPositionsFile(const GameMap& map)
{
    const Model& m = map.model;
    std::string s;
    for (std::size_t r = 0; r < map.regions.size(); ++r) {
        const std::vector<int> ids = bySize(m, map.regions[r].provinces);
        if (ids.empty())
            continue;
        const std::string region = std::to_string(r + 1) + ";";
        // The small position takes the second province in the order of bySize. A region with a
        // single province uses that province's second anchor instead, as its first one serves the
        // big position.
        const cv::Point small = ids.size() > 1 ? m.prov[ids[1]].anchor[0] : m.prov[ids[0]].anchor[1];
        s += region + coordinates(m, small, false) + ";small\n";
        s += region + coordinates(m, m.prov[ids[0]].anchor[0], false) + ";big\n";
    }
    return s;
}

} // namespace vm::gamemap
