#include "gamemap/Internal.h"

#include <unordered_set>

namespace vm::gamemap {

namespace detail {

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string makeName(std::uint64_t seed)
{
    static const char* const onsets[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v",
                                         "z", "br", "dr", "gr", "kr", "st", "th", "tr", "sh", "vel", "al"};
    static const char* const vowels[] = {"a", "e", "i", "o", "u", "a", "e", "o", "ai", "ea", "ou", "ia"};
    static const char* const codas[] = {"", "", "", "n", "r", "l", "s", "m", "nd", "rk", "th", "st"};
    std::uint64_t h = mix(seed);
    const int syllables = 2 + static_cast<int>(h % 3 == 0);
    h = mix(h);
    std::string name;
    for (int i = 0; i < syllables; ++i) {
        name += onsets[h % (sizeof onsets / sizeof *onsets)];
        h = mix(h);
        name += vowels[h % (sizeof vowels / sizeof *vowels)];
        h = mix(h);
        if (i + 1 == syllables || h % 4 == 0)
            name += codas[(h >> 8) % (sizeof codas / sizeof *codas)];
        h = mix(h);
    }
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

namespace {

bool vowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// Adjectives as people would form them: Kora -> Koran, Tebe -> Teban, Morst -> Morstian.
std::string adjective(const std::string& name, std::uint64_t h)
{
    const char last = name.back();
    if (last == 'a')
        return name + "n";
    if (vowel(last))
        return name.substr(0, name.size() - 1) + "an";
    static const char* const endings[] = {"ian", "ese", "ish", "ic"};
    return name + endings[h % 4];
}

// Female names end in a: Dorun -> Doruna, Tebe -> Teba.
std::string feminine(const std::string& name)
{
    const char last = name.back();
    if (last == 'a')
        return name;
    if (vowel(last))
        return name.substr(0, name.size() - 1) + "a";
    return name + "a";
}

} // namespace

void buildNames(GameMap& gm)
{
    const Model& m = gm.model;
    std::unordered_set<std::string> used;
    auto unique = [&](std::uint64_t seed) {
        for (std::uint64_t salt = 0;; ++salt) {
            std::string name = makeName(seed ^ mix(salt));
            if (used.insert(name).second)
                return name;
        }
    };
    auto provinceSeed = [&](int id) {
        const ProvinceInfo& p = m.prov[id];
        return (std::uint64_t(std::uint32_t(p.first.x)) << 40) ^ (std::uint64_t(std::uint32_t(p.first.y)) << 20) ^
               std::uint64_t(p.pixels);
    };
    for (std::size_t s = 0; s < m.states.size(); ++s)
        gm.stateNames.push_back(unique(mix(1) ^ (m.states[s].empty() ? mix(s) : provinceSeed(m.states[s][0]))));
    for (std::size_t r = 0; r < gm.regions.size(); ++r)
        gm.regionNames.push_back(unique(mix(2) ^ (gm.regions[r].provinces.empty() ? mix(r) : provinceSeed(gm.regions[r].provinces[0]))));
    if (!gm.withCountries)
        return;
    // Countries after states and regions, so that theirs keep their names.
    for (std::size_t k = 0; k < gm.countries.size(); ++k) {
        Country& c = gm.countries[k];
        const std::uint64_t seed = (std::uint64_t(std::uint32_t(c.first.x)) << 32) ^ std::uint64_t(std::uint32_t(c.first.y));
        c.name = unique(mix(3) ^ seed);
        c.adjective = adjective(c.name, mix(seed));
        for (std::uint64_t i = 0; i < 8; ++i) {
            c.maleNames.push_back(makeName(mix(4) ^ mix(seed + i)));
            c.femaleNames.push_back(feminine(makeName(mix(5) ^ mix(seed + i))));
            c.surnames.push_back(makeName(mix(6) ^ mix(seed + i)));
        }
        c.leader = c.maleNames[0] + " " + c.surnames[0];
    }
    gm.victoryNames.clear();
    for (const StateFill& f : gm.fill)
        gm.victoryNames.push_back(makeName(mix(7) ^ provinceSeed(f.victoryProvince)));
}

} // namespace detail

const std::vector<std::string>& GameLanguages()
{
    static const std::vector<std::string> languages = {"braz_por", "english", "french",  "german",       "japanese",
                                                       "korean",   "polish",  "russian", "simp_chinese", "spanish"};
    return languages;
}

std::string LocalisationFile(const GameMap& map, const std::string& language)
{
    std::string s = "\xEF\xBB\xBFl_" + language + ":\n";
    for (std::size_t k = 0; k < map.stateNames.size(); ++k)
        s += " STATE_" + std::to_string(k + 1) + ":0 \"" + map.stateNames[k] + "\"\n";
    for (std::size_t k = 0; k < map.regionNames.size(); ++k)
        s += " STRATEGICREGION_" + std::to_string(k + 1) + ":0 \"" + map.regionNames[k] + "\"\n";
    return s;
}

} // namespace vm::gamemap
