// The economy of a world with countries: resources in a few basins by
// terrain and climate, factories, dockyards, naval and air bases and
// infrastructure by the states' categories and people, and each country's
// research, politics, graphical culture and convoys. World totals follow the
// base game's, scaled by the number of states. Nothing draws from the random
// source: where the maps leave a choice open, a hash of the place decides,
// and only integer and basic double arithmetic decide anything.
#include "gamemap/Internal.h"

#include "imaging/Palettes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vm::gamemap {

using namespace detail;

namespace {

// The base game's 1936 states; world totals scale by our states against it.
constexpr double kBaseStates = 969;
constexpr double kBaseCivilian = 792, kBaseMilitary = 303, kBaseDockyards = 146;

// Resources as the base game holds them: world total, share of states
// holding it, and the heavy tail of the amounts (the k-th largest holder gets
// 1 / (k + c)^power, c for the base game's number of holders).
struct ResourceKind {
    const char* name;
    double total, share;
    int power;
    double c;
};
const ResourceKind kResources[kResourceKinds] = {
    {"oil", 1235, 0.069, 1, 0.6},      {"steel", 2488, 0.14, 1, 10.9},  {"aluminium", 1196, 0.085, 2, 19.1},
    {"rubber", 1036, 0.031, 2, 2.5},   {"tungsten", 1241, 0.064, 2, 8.0}, {"chromium", 1279, 0.083, 2, 14.0},
    {"coal", 1350, 0.14, 1, 1.8},
};
enum { Oil, Steel, Aluminium, Rubber, Tungsten, Chromium, Coal };

enum Terrain { Plains, Hills, Forest, Jungle, Marsh, Mountain, Desert, Urban, TerrainKinds };

int terrainOf(const cv::Vec3b& c)
{
    if (c == colour::Hills)
        return Hills;
    if (c == colour::Forest)
        return Forest;
    if (c == colour::Jungle)
        return Jungle;
    if (c == colour::Marsh)
        return Marsh;
    if (c == colour::Mountain)
        return Mountain;
    if (c == colour::Desert)
        return Desert;
    if (c == colour::Urban)
        return Urban;
    return Plains;
}

struct CategoryFacts {
    const char* name;
    int slots;
    double factories; // the base game's mean factories per state
    double dockyards; // share of its coastal states with a dockyard
    int rank;         // larger is bigger
};
const CategoryFacts kCategories[] = {
    {"wasteland", 0, 0, 0, 0},        {"enclave", 0, 0, 0, 0},           {"tiny_island", 0, 0, 0, 0},
    {"pastoral", 1, 0.1, 0, 1},       {"small_island", 1, 0.2, 0, 1},   {"large_island", 3, 1.0, 0.1, 3},
    {"rural", 2, 0.5, 0.05, 2},       {"town", 4, 1.2, 0.15, 3},        {"large_town", 5, 1.5, 0.2, 4},
    {"city", 6, 2.7, 0.36, 5},        {"large_city", 8, 4.3, 0.65, 6},  {"metropolis", 10, 7, 0.7, 7},
    {"megalopolis", 12, 8, 1.0, 8},
};

const CategoryFacts& facts(const char* category)
{
    for (const CategoryFacts& f : kCategories)
        if (std::strcmp(f.name, category) == 0)
            return f;
    return kCategories[6]; // rural
}

// What the economy needs to know of a state.
struct StateFacts {
    long long pixels = 0;
    double terrain[TerrainKinds] = {};
    double lat = 0, lon = 0;
    cv::Point2d centre;
    int port = 0;          // the largest coastal province, 0 inland
    bool dockyardRow = false; // buildings.txt has a dockyard spot for it
    std::uint64_t key = 0; // a hash of where it is
    bool real = true;      // a state with building slots, not a rock at sea
};

// The states that count for the world's totals: those with slots (tiny
// islands, wastelands and enclaves hold nothing), or all of them when none has.
int realStates(const std::vector<StateFacts>& sf)
{
    int n = 0;
    for (const StateFacts& f : sf)
        n += f.real;
    return std::max(1, n);
}

// 0..1 from a hash.
double unit(std::uint64_t h)
{
    return static_cast<double>(h % 1000) / 1000.0;
}

// Splits total over weights (the first the largest share) into whole amounts
// of at least 1 that add up to total (total >= weights.size()).
std::vector<int> shares(const std::vector<double>& weights, int total)
{
    const int n = static_cast<int>(weights.size());
    std::vector<int> out(n, 1);
    if (n == 0)
        return out;
    double sum = 0;
    for (double w : weights)
        sum += w;
    const int spare = total - n;
    std::vector<double> frac(n, 0);
    int given = 0;
    for (int i = 0; i < n; ++i) {
        const double raw = sum > 0 ? spare * weights[i] / sum : 0;
        const int whole = static_cast<int>(raw);
        out[i] += whole;
        given += whole;
        frac[i] = raw - whole;
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return frac[a] > frac[b]; });
    for (int k = 0; given < spare; ++k, ++given)
        ++out[order[k % n]];
    return out;
}

// Hands out units one at a time to the member of the highest weight / (units
// so far + 1) with room left (the lowest index on a tie); returns what could
// not be placed.
int handOut(const std::vector<double>& weight, const std::vector<int>& room, std::vector<int>& units, int count)
{
    for (; count > 0; --count) {
        int best = -1;
        double bestScore = 0;
        for (std::size_t i = 0; i < weight.size(); ++i) {
            if (units[i] >= room[i] || weight[i] <= 0)
                continue;
            const double score = weight[i] / (units[i] + 1);
            if (best < 0 || score > bestScore) {
                best = static_cast<int>(i);
                bestScore = score;
            }
        }
        if (best < 0)
            break;
        ++units[best];
    }
    return count;
}

std::vector<StateFacts> stateFacts(const GameMap& gm, const Workspace& ws)
{
    const Model& m = gm.model;
    std::vector<StateFacts> out(m.states.size());
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        StateFacts& f = out[s];
        CentreSum sum;
        for (int id : m.states[s]) {
            const ProvinceInfo& p = m.prov[id];
            f.pixels += p.pixels;
            const cv::Vec3b colour = id - 1 < static_cast<int>(ws.LandProvinces.size())
                                         ? ws.LandProvinces[id - 1].TerrainColour
                                         : colour::Plains;
            f.terrain[terrainOf(colour)] += static_cast<double>(p.pixels);
            sum.add(p.cx, p.cy, static_cast<double>(p.pixels), m.cols);
            if (m.coastal(id) && (f.port == 0 || p.pixels > m.prov[f.port].pixels))
                f.port = id;
        }
        for (double& t : f.terrain)
            t = f.pixels > 0 ? t / static_cast<double>(f.pixels) : 0;
        f.centre = sum.centre(m.cols);
        // The weather's latitude: the map spans 80 N to 60 S.
        f.lat = m.rows > 0 ? 80 - 140 * (f.centre.y + 0.5) / m.rows : 0;
        f.lon = m.cols > 0 ? 360 * (f.centre.x + 0.5) / m.cols - 180 : 0;
        f.dockyardRow = f.port != 0 && m.prov[f.port].offshore.x >= 0;
        const int first = m.states[s].empty() ? 0 : m.states[s][0];
        const cv::Point p = first > 0 ? m.prov[first].first : cv::Point(0, 0);
        f.key = mix(static_cast<std::uint64_t>(p.y) * 65536 + static_cast<std::uint64_t>(p.x) + 1);
    }
    return out;
}

// How well a state suits each resource, from its terrain, climate and people.
double suitability(int kind, const StateFacts& f, double people)
{
    const double* t = f.terrain;
    const double warm = std::clamp((40 - std::fabs(f.lat)) / 25, 0.0, 1.0);
    switch (kind) {
    case Oil:
        return t[Plains] + 0.6 * t[Mountain] + 0.8 * t[Desert] + 0.2 * t[Hills] + 0.2 * t[Marsh];
    case Steel:
        return (0.15 + t[Hills] + t[Mountain]) * people;
    case Aluminium:
        return (0.6 * t[Hills] + 0.4 * t[Plains] + 0.5 * t[Jungle] + 0.4 * t[Forest] + 0.3 * t[Mountain]) *
               (0.5 + warm);
    case Rubber:
        return std::fabs(f.lat) < 25 ? t[Jungle] : 0;
    case Tungsten:
        return t[Mountain] + 0.6 * t[Jungle] + 0.3 * t[Hills];
    case Chromium:
        return 0.6 * t[Plains] + t[Mountain] + 0.8 * t[Hills];
    default: // coal: where industry is
        return (0.2 + t[Hills] + t[Mountain] + 0.3 * t[Forest]) * people * people;
    }
}

void placeResources(GameMap& gm, const std::vector<StateFacts>& sf)
{
    const Model& m = gm.model;
    const int states = static_cast<int>(sf.size());
    std::vector<long long> manpower(states);
    for (int s = 0; s < states; ++s)
        manpower[s] = gm.fill[s].manpower;
    std::vector<long long> sorted = manpower;
    std::sort(sorted.begin(), sorted.end());
    const double median = std::max<double>(1, static_cast<double>(sorted[sorted.size() / 2]));
    long long land = 0;
    for (const StateFacts& f : sf)
        land += f.pixels;
    // About two states' area around a basin's centre.
    const int real = realStates(sf);
    const double reach2 = 2.0 * static_cast<double>(land) / real;
    const double scale = real / kBaseStates;

    for (int kind = 0; kind < kResourceKinds; ++kind) {
        const ResourceKind& r = kResources[kind];
        const int holders = std::min(real, std::max(1, static_cast<int>(std::lround(real * r.share))));
        const int total = std::max(holders, static_cast<int>(std::lround(r.total * scale)));
        std::vector<double> q(states);
        bool any = false;
        for (int s = 0; s < states; ++s) {
            const double people = manpower[s] / (manpower[s] + median);
            q[s] = sf[s].real ? suitability(kind, sf[s], people) * (0.5 + unit(mix(sf[s].key + 7919 * (kind + 1)))) : 0;
            any = any || q[s] > 0;
        }
        if (!any) // no jungle in the tropics: the warmest forest, else the warmest land
            for (int s = 0; s < states; ++s) {
                const double warmth = 1 / (1 + std::fabs(sf[s].lat));
                q[s] = sf[s].real ? (kind == Rubber ? sf[s].terrain[Forest] + 0.01 : 1) * warmth : 0;
            }
        // Basins: the best states far enough apart.
        const int basins = std::max(1, static_cast<int>(std::lround(holders / 5.0)));
        const double apart2 = static_cast<double>(land) / basins * 0.5;
        std::vector<int> order(states);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return q[a] > q[b]; });
        std::vector<int> seeds;
        for (int s : order) {
            if (static_cast<int>(seeds.size()) >= basins || q[s] <= 0)
                break;
            bool far = true;
            for (int t : seeds)
                far = far && distance2(sf[s].centre, sf[t].centre, m.cols) >= apart2;
            if (far)
                seeds.push_back(s);
        }
        std::vector<double> w(states, 0);
        for (int s = 0; s < states; ++s) {
            double nearest = -1;
            for (int t : seeds) {
                const double d = distance2(sf[s].centre, sf[t].centre, m.cols);
                if (nearest < 0 || d < nearest)
                    nearest = d;
            }
            w[s] = q[s] * reach2 / (reach2 + std::max(0.0, nearest));
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return w[a] > w[b]; });
        std::vector<int> chosen;
        for (int s : order)
            if (static_cast<int>(chosen.size()) < holders && w[s] > 0)
                chosen.push_back(s);
        // Heavy-tailed amounts, the best placed state the largest.
        const double c = std::max(0.5, r.c * holders / (r.share * kBaseStates));
        std::vector<double> tail(chosen.size());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const double base = 1 / (static_cast<double>(k) + c);
            tail[k] = r.power == 2 ? base * base : base;
        }
        const std::vector<int> amounts = shares(tail, std::max(total, static_cast<int>(chosen.size())));
        for (std::size_t k = 0; k < chosen.size(); ++k)
            gm.economy[chosen[k]].resources[kind] = amounts[k];
    }
}

// densityRank: the state's place among the real states by people per pixel, densest first.
int infrastructureLevel(const CategoryFacts& cat, const StateFacts& f, int densityRank, int states)
{
    // Mostly 2; 1 in wastes and the emptiest land; 3 in the densest; 4-5 only in the biggest cities.
    if (!f.real || cat.rank <= 1 || f.terrain[Desert] + f.terrain[Mountain] >= 0.6)
        return 1;
    if (cat.rank >= 7 && densityRank * 100 < states * 3)
        return 5;
    if (cat.rank >= 6 && densityRank * 100 < states * 10)
        return 4;
    if (densityRank * 100 < states * 35)
        return 3;
    if (densityRank * 100 >= states * 90)
        return 1;
    return 2;
}

void placeBuildings(GameMap& gm, const std::vector<StateFacts>& sf)
{
    const int states = static_cast<int>(sf.size());
    const int countries = static_cast<int>(gm.countries.size());
    const int real = realStates(sf);
    const double scale = real / kBaseStates;
    std::vector<char> isCapital(states, 0), isMajor(countries, 0);
    for (const Country& c : gm.countries)
        if (c.capital >= 0)
            isCapital[c.capital] = 1;
    for (int k : gm.majors)
        isMajor[k] = 1;
    std::vector<int> slots(states);
    for (int s = 0; s < states; ++s)
        slots[s] = facts(gm.fill[s].category).slots;

    // Dockyards: in the coastal states most likely to hold one, at most a
    // third of their slots, the rest for factories.
    {
        std::vector<int> eligible;
        double expected = 0;
        for (int s = 0; s < states; ++s)
            if (sf[s].dockyardRow && slots[s] >= 2 && facts(gm.fill[s].category).dockyards > 0) {
                eligible.push_back(s);
                expected += facts(gm.fill[s].category).dockyards;
            }
        std::stable_sort(eligible.begin(), eligible.end(), [&](int a, int b) {
            const double pa = facts(gm.fill[a].category).dockyards, pb = facts(gm.fill[b].category).dockyards;
            if (pa != pb)
                return pa > pb;
            return gm.fill[a].manpower > gm.fill[b].manpower;
        });
        eligible.resize(std::min(eligible.size(), static_cast<std::size_t>(std::max(1L, std::lround(expected)))));
        const int budget = static_cast<int>(std::lround(kBaseDockyards * scale));
        std::vector<double> weight;
        std::vector<int> room, units(eligible.size(), 0);
        for (int s : eligible) {
            weight.push_back(facts(gm.fill[s].category).factories * (isMajor[gm.fill[s].country] ? 2 : 1));
            room.push_back(std::max(1, slots[s] / 3));
        }
        handOut(weight, room, units, eligible.empty() ? 0 : std::max(budget, 1));
        for (std::size_t i = 0; i < eligible.size(); ++i)
            gm.economy[eligible[i]].dockyards = units[i];
    }

    // Factories: each country its share by its states' categories, at least
    // one (a one-state country typically three), about half in the capital.
    const int factories = std::max(1, static_cast<int>(std::lround((kBaseCivilian + kBaseMilitary) * scale)));
    std::vector<double> base(countries, 0);
    std::vector<int> room(countries, 0), minimum(countries, 0), total(countries, 0);
    for (int k = 0; k < countries; ++k) {
        const Country& c = gm.countries[k];
        for (int s : c.states) {
            base[k] += facts(gm.fill[s].category).factories;
            room[k] += slots[s] - gm.economy[s].dockyards;
        }
        base[k] += 0.1;
        if (room[k] == 0) {
            // Only islands without slots: one extra slot for the civilian factory every country has.
            gm.economy[c.capital].extraSlots = 1;
            ++slots[c.capital];
            room[k] = 1;
        }
        minimum[k] = 1;
        total[k] = minimum[k];
    }
    {
        int spare = factories;
        for (int k = 0; k < countries; ++k)
            spare -= minimum[k];
        std::vector<int> extra(countries, 0), extraRoom(countries);
        for (int k = 0; k < countries; ++k)
            extraRoom[k] = room[k] - minimum[k];
        // The largest countries hold about 41% of the world's factories, as
        // the base game's majors do; the rest goes to the others by their
        // states, and what finds no room to anyone with room.
        std::vector<double> majors(countries, 0), others(countries, 0);
        int majorShare = static_cast<int>(std::lround(0.41 * factories));
        for (int k = 0; k < countries; ++k) {
            (isMajor[k] ? majors : others)[k] = base[k];
            majorShare -= isMajor[k] ? minimum[k] : 0;
        }
        spare = std::max(0, spare);
        const int toMajors = std::clamp(majorShare, 0, spare);
        int left = handOut(majors, extraRoom, extra, toMajors);
        left = handOut(others, extraRoom, extra, spare - toMajors + left);
        handOut(base, extraRoom, extra, left);
        for (int k = 0; k < countries; ++k)
            total[k] += extra[k];
    }
    const double militaryShare = kBaseMilitary / (kBaseCivilian + kBaseMilitary);
    for (int k = 0; k < countries; ++k) {
        const Country& c = gm.countries[k];
        const int n = static_cast<int>(c.states.size());
        std::vector<double> weight(n);
        std::vector<int> free(n), units(n, 0);
        int capitalAt = 0;
        double others = 0;
        for (int i = 0; i < n; ++i) {
            const int s = c.states[i];
            weight[i] = facts(gm.fill[s].category).factories + 0.05;
            free[i] = slots[s] - gm.economy[s].dockyards;
            if (s == c.capital)
                capitalAt = i;
            else
                others += weight[i];
        }
        // The capital weighs as much as all the other states together.
        weight[capitalAt] = std::max(weight[capitalAt], others);
        total[k] -= handOut(weight, free, units, total[k]);
        const int military = total[k] <= 1 ? 0 : std::min(total[k] - 1, static_cast<int>(std::lround(total[k] * militaryShare)));
        // Arms factories spread like the factories; the rest civilian.
        std::vector<int> mil(n, 0);
        handOut(weight, units, mil, military);
        for (int i = 0; i < n; ++i) {
            StateEconomy& e = gm.economy[c.states[i]];
            e.military = mil[i];
            e.civilian = units[i] - mil[i];
        }
        // By 1939 a country of five factories or more has built more, arms first.
        if (total[k] >= 5) {
            std::vector<int> left(n), add(n, 0);
            for (int i = 0; i < n; ++i)
                left[i] = free[i] - units[i];
            const int mil39 = std::max(1, static_cast<int>(std::lround(total[k] * 0.25)));
            handOut(weight, left, add, mil39);
            for (int i = 0; i < n; ++i) {
                gm.economy[c.states[i]].military1939 = add[i];
                left[i] -= add[i];
                add[i] = 0;
            }
            handOut(weight, left, add, static_cast<int>(std::lround(total[k] * 0.1)));
            for (int i = 0; i < n; ++i)
                gm.economy[c.states[i]].civilian1939 = add[i];
        }
    }

    // Naval bases on most coastal states; air bases in about a third of the
    // states, the large ones first; infrastructure by how crowded a state is.
    std::vector<int> byDensity;
    for (int s = 0; s < states; ++s)
        if (sf[s].real)
            byDensity.push_back(s);
    std::stable_sort(byDensity.begin(), byDensity.end(), [&](int a, int b) {
        return gm.fill[a].manpower * std::max<long long>(1, sf[b].pixels) >
               gm.fill[b].manpower * std::max<long long>(1, sf[a].pixels);
    });
    std::vector<int> densityRank(states, states);
    for (std::size_t i = 0; i < byDensity.size(); ++i)
        densityRank[byDensity[i]] = static_cast<int>(i);
    int airBases = 0;
    for (int s = 0; s < states; ++s) {
        StateEconomy& e = gm.economy[s];
        const CategoryFacts& cat = facts(gm.fill[s].category);
        const bool major = isMajor[gm.fill[s].country] != 0;
        if (sf[s].port != 0 && (cat.rank >= 2 || isCapital[s] || e.dockyards > 0)) {
            e.navalProvince = sf[s].port;
            e.navalLevel = std::min(10, std::max(1, cat.rank - 2) / 2 + 1 + (e.dockyards > 0) + isCapital[s] +
                                            2 * (isCapital[s] && major));
        }
        if (isCapital[s])
            e.airBase = major ? 5 : 3;
        else if (cat.rank >= 4)
            e.airBase = cat.rank >= 7 ? 3 : cat.rank >= 5 ? 2 : 1;
        airBases += e.airBase > 0;
        gm.fill[s].infrastructure = infrastructureLevel(cat, sf[s], densityRank[s], real);
    }
    for (int s : byDensity) {
        if (airBases * 3 >= real)
            break;
        if (gm.economy[s].airBase == 0 && facts(gm.fill[s].category).slots > 0) {
            gm.economy[s].airBase = 1;
            ++airBases;
        }
    }
}

const char* const kSubTypes[4][5] = {
    {"conservatism", "liberalism", "socialism", nullptr, nullptr},
    {"marxism", "leninism", "stalinism", "anti_revisionism", nullptr},
    {"nazism", "gen_nazism", "fascism_ideology", "falangism", "rexism"},
    {"despotism", "oligarchism", "moderatism", "centrism", nullptr},
};

// The seven cultures by latitude and longitude bands, deserts and jungles.
const char* cultureOf(double lat, double lon, double desert, double jungle)
{
    const double a = std::fabs(lat);
    if (desert >= 0.3 && a < 45)
        return "middle_eastern";
    if (a < 23 || jungle >= 0.3) {
        if (lon < -30)
            return "southamerican";
        return lon < 60 ? "african" : "asian";
    }
    if (lat < 0)
        return lon < -30 ? "southamerican" : "commonwealth";
    if (a < 45)
        return lon < -30 ? "commonwealth" : lon < 60 ? "western_european" : "asian";
    if (lon < -30)
        return "commonwealth";
    return lon < 20 ? "western_european" : lon < 100 ? "eastern_european" : "asian";
}

void settlePolitics(GameMap& gm, const std::vector<StateFacts>& sf)
{
    const Model& m = gm.model;
    const int countries = static_cast<int>(gm.countries.size());
    gm.politics.assign(countries, CountryEconomy());
    std::vector<char> isMajor(countries, 0);
    for (int k : gm.majors)
        isMajor[k] = 1;
    std::vector<double> coastal(countries, 0), desert(countries, 0), jungle(countries, 0), perPerson(countries, 0);
    std::vector<int> navalLevels(countries, 0), dockyards(countries, 0);
    long long maxPixels = 1;
    for (const Country& c : gm.countries)
        maxPixels = std::max(maxPixels, c.pixels);
    for (int k = 0; k < countries; ++k) {
        const Country& c = gm.countries[k];
        CountryEconomy& p = gm.politics[k];
        double pixels = 0;
        for (int s : c.states) {
            const StateEconomy& e = gm.economy[s];
            p.factories += e.civilian + e.military + e.dockyards;
            navalLevels[k] += e.navalLevel;
            dockyards[k] += e.dockyards;
            coastal[k] += sf[s].port != 0 ? 1 : 0;
            desert[k] += sf[s].terrain[Desert] * static_cast<double>(sf[s].pixels);
            jungle[k] += sf[s].terrain[Jungle] * static_cast<double>(sf[s].pixels);
            pixels += static_cast<double>(sf[s].pixels);
        }
        coastal[k] /= std::max<std::size_t>(1, c.states.size());
        desert[k] /= std::max(1.0, pixels);
        jungle[k] /= std::max(1.0, pixels);
        perPerson[k] = p.factories * 1e6 / std::max<long long>(1, c.manpower);
    }
    std::vector<int> byFactories(countries);
    std::iota(byFactories.begin(), byFactories.end(), 0);
    std::stable_sort(byFactories.begin(), byFactories.end(),
                     [&](int a, int b) { return gm.politics[a].factories > gm.politics[b].factories; });

    // Ruling parties by quota, as the base game spreads them: communism in
    // large cold continental lands, fascism where industry crowds, democracy
    // on temperate coasts; the rest neutral.
    std::vector<int> ruling(countries, 3);
    const double quota[3] = {0.35, 0.06, 0.11};
    auto score = [&](int party, int k) {
        const Country& c = gm.countries[k];
        const StateFacts& cap = sf[c.capital];
        const double size = static_cast<double>(c.pixels) / static_cast<double>(maxPixels);
        const double h = unit(mix(cap.key + 104729ull * (party + 1)));
        const double a = std::fabs(cap.lat);
        switch (party) {
        case 1:
            return (a / 80) * (1 - coastal[k]) * (0.3 + size) + 0.3 * h;
        case 2:
            return perPerson[k] / (perPerson[k] + 1) * (0.5 + size) + 0.4 * h;
        default:
            return coastal[k] * (a >= 25 && a <= 60 ? 1 : 0.4) * (0.5 + perPerson[k] / (perPerson[k] + 1)) + 0.4 * h;
        }
    };
    for (int party : {1, 2, 0}) {
        const int want = static_cast<int>(std::lround(quota[party] * countries));
        std::vector<int> order;
        for (int k = 0; k < countries; ++k)
            if (ruling[k] == 3)
                order.push_back(k);
        std::vector<double> sc(countries);
        for (int k : order)
            sc[k] = score(party, k);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sc[a] > sc[b]; });
        for (int i = 0; i < want && i < static_cast<int>(order.size()); ++i)
            ruling[order[i]] = party;
    }

    for (int rank = 0; rank < countries; ++rank) {
        const int k = byFactories[rank];
        Country& c = gm.countries[k];
        CountryEconomy& p = gm.politics[k];
        const StateFacts& cap = sf[c.capital];
        const std::uint64_t h = mix(cap.key ^ 0x5EED5EEDull);
        p.techTier = isMajor[k] || p.factories >= 20 ? 2 : p.factories >= 5 ? 1 : 0;
        p.researchSlots = p.techTier == 2 ? (rank < 2 ? 4 : 3) : p.factories >= 10 ? 3 : 2;
        p.ruling = ruling[k];
        // The ruling party 60-95, the rest shared out by the hash.
        const int rulingShare = 60 + 5 * static_cast<int>(h % 8);
        int rest = 100 - rulingShare;
        int w[4], sum = 0;
        for (int i = 0; i < 4; ++i) {
            w[i] = i == p.ruling ? 0 : 1 + static_cast<int>((h >> (8 + 6 * i)) % 10);
            sum += w[i];
        }
        int last = -1;
        for (int i = 0; i < 4; ++i) {
            if (i == p.ruling)
                continue;
            c.popularity[i] = rest * w[i] / sum;
            last = i;
        }
        int given = rulingShare;
        for (int i = 0; i < 4; ++i)
            if (i != p.ruling)
                given += c.popularity[i];
        c.popularity[p.ruling] = rulingShare;
        c.popularity[last] += 100 - given;
        int kinds = 0;
        while (kinds < 5 && kSubTypes[p.ruling][kinds])
            ++kinds;
        p.leaderIdeology = kSubTypes[p.ruling][(h >> 40) % kinds];
        p.lastElectionMonth = p.ruling == 0 ? 2 + static_cast<int>((h >> 48) % 11) : 1;
        // Stability and war support in the base game's ranges.
        const int step = static_cast<int>((h >> 20) % 6);
        p.stability = (isMajor[k] ? 45 : 52) + 5 * step;
        p.warSupport = (isMajor[k] ? 28 : 15) + 2 * static_cast<int>((h >> 28) % 5) + (p.ruling == 1 || p.ruling == 2 ? 15 : 0);
        p.culture = cultureOf(cap.lat, cap.lon, desert[k], jungle[k]);
        p.landDoctrine = p.ruling == 2   ? "new_mobile_warfare"
                         : p.ruling == 1 ? "mass_assault"
                         : static_cast<double>(c.pixels) * 4 > static_cast<double>(maxPixels) ? "mass_assault"
                                                                                               : "grand_battleplan";
        p.navyDoctrine = dockyards[k] >= 3 ? "new_fleet_in_being"
                         : navalLevels[k] > 0 ? "new_convoy_raiding"
                                              : "new_base_strike";
        p.airDoctrine = p.factories >= 20 ? "new_strategic_destruction"
                        : p.ruling == 2   ? "new_battlefield_support"
                                          : "new_operational_integrity";
        p.convoys = navalLevels[k] > 0 ? std::min(1000, 10 * navalLevels[k] + 20 * dockyards[k]) : 0;
    }
    (void)m;
}

} // namespace

const char* ResourceName(int kind)
{
    return kind >= 0 && kind < kResourceKinds ? kResources[kind].name : "";
}

namespace detail {

void buildEconomy(GameMap& gm, const Workspace& ws)
{
    const int states = static_cast<int>(gm.model.states.size());
    gm.economy.assign(states, StateEconomy());
    gm.politics.clear();
    if (states == 0 || gm.countries.empty() || static_cast<int>(gm.fill.size()) != states)
        return;
    std::vector<StateFacts> sf = stateFacts(gm, ws);
    bool anyReal = false;
    for (int s = 0; s < states; ++s) {
        sf[s].real = facts(gm.fill[s].category).slots > 0;
        anyReal = anyReal || sf[s].real;
    }
    if (!anyReal)
        for (StateFacts& f : sf)
            f.real = true;
    placeResources(gm, sf);
    placeBuildings(gm, sf);
    settlePolitics(gm, sf);
}

} // namespace detail
} // namespace vm::gamemap
