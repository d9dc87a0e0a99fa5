/*
 * Makes up names from numbers, so the same map gives the same names again. buildNames derives a
 * seed from positions and sizes on the map, scrambles it with mix and has makeName or
 * makeCountryName spell it out. States, regions and countries share one set of used names, and
 * their order matters: a name taken earlier pushes a later owner on to its next salt. The regions,
 * fill and countries have to be in place before buildNames runs. LocalisationFile then prints the
 * state and region names.
 */
#include "gamemap/Internal.h"

#include <algorithm>
#include <unordered_set>

namespace vm::gamemap {

namespace detail {

// The SplitMix64 step. It maps 64-bit values one to one, so different inputs give different
// results, and it relies on unsigned overflow wrapping. A change to any constant here changes the
// made-up names.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Joins two syllables, or three when the first hash divides by 3. h is mixed again between the
// picks so that one choice does not decide the next.
std::string makeName(std::uint64_t seed)
{
    static const char* const onsets[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v",
                                         "z", "br", "dr", "gr", "kr", "st", "th", "tr", "sh", "vel", "al"};
    // Repeated entries act as weights: a, e and o stand twice among the twelve, and a quarter of
    // the codas are empty.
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
        // The last syllable draws a coda in any case, an inner one only when h divides by 4. The
        // pick uses the bits above the lowest eight, because after that test h % 12 could only be
        // 0, 4 or 8.
        if (i + 1 == syllables || h % 4 == 0)
            name += codas[(h >> 8) % (sizeof codas / sizeof *codas)];
        h = mix(h);
    }
    // Shifting the first letter to upper case works because the onsets begin with a plain
    // lower-case letter; a new entry has to do the same.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// Builds an opening, for seeds whose hash divides by 3 a middle, and an ending. The result need
// not be unique; buildNames calls again with another salt when the name is taken.
std::string makeCountryName(std::uint64_t seed)
{
    // Openings, middles and endings of plain syllables: a consonant (or two
    // that start English words) and a vowel; endings that close a country's name.
    static const char* const openings[] = {"ka", "ve", "lo", "mi", "to", "sa", "bra", "do", "ri", "ta", "ma", "no",
                                           "ga", "po", "ste", "da", "li", "ro", "tre", "be", "fa", "cor", "al", "el",
                                           "os", "ar", "pe", "ne", "ha", "vi"};
    static const char* const middles[] = {"la", "ri", "do", "ne", "va", "ta", "mo", "si", "le", "ra", "ni", "ba",
                                          "to", "ge", "ma", "lo"};
    static const char* const endings[] = {"ria", "nia", "lia", "dor", "mar", "ven", "tos", "ra", "na", "land", "via",
                                          "lon", "mos", "nor", "dan", "gar", "sa", "ca", "rin", "thia", "ta", "bia",
                                          "den", "stan"};
    auto pick = [](std::uint64_t h, const char* const* list, std::size_t n) { return std::string(list[h % n]); };
    std::uint64_t h = mix(seed);
    const bool three = h % 3 == 0;
    std::vector<std::string> syllables;
    h = mix(h);
    syllables.push_back(pick(h, openings, sizeof openings / sizeof *openings));
    if (three) {
        // A middle syllable that repeats none of the others.
        for (int tries = 0;; ++tries) {
            h = mix(h);
            const std::string mid = pick(h, middles, sizeof middles / sizeof *middles);
            // The 18th draw is accepted even when it repeats, which bounds the loop.
            if (mid != syllables[0] || tries > 16) {
                syllables.push_back(mid);
                break;
            }
        }
    }
    for (int tries = 0;; ++tries) {
        h = mix(h);
        const std::string end = pick(h, endings, sizeof endings / sizeof *endings);
        // The lists overlap, "ta" being an opening, a middle and an ending, so the ending is
        // compared with the syllables chosen before it.
        if (std::find(syllables.begin(), syllables.end(), end) == syllables.end() || tries > 16) {
            syllables.push_back(end);
            break;
        }
    }
    std::string name;
    for (const std::string& part : syllables) {
        // No letter doubled where two syllables meet: Ka + ara -> Kara.
        if (!name.empty() && name.back() == part[0])
            name += part.substr(1);
        else
            name += part;
    }
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

namespace {

bool vowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// A country's adjective, short and plain: Velria -> Velrian, Tosland -> Toslander, Kador -> Kadorian.
std::string countryAdjective(const std::string& name)
{
    // back() needs a name that is not empty.
    const char last = name.back();
    if (last == 'a')
        return name + "n";
    // The size test leaves the bare word "land" to the general rule at the end, as there would be
    // no stem before the ending.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "land") == 0)
        return name + "er";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "stan") == 0)
        return name + "i";
    // A final vowel other than a makes way for the ending: Tebe -> Teban.
    if (vowel(last))
        return name.substr(0, name.size() - 1) + "an";
    return name + "ian";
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

// The state and region names and the countries' name lists are appended to, so they are expected
// to be empty on entry. victoryNames is cleared first, and is left alone when the world has no
// countries.
void buildNames(GameMap& gm)
{
    const Model& m = gm.model;
    std::unordered_set<std::string> used;
    // Tries salts 0, 1, 2 and so on until a name is new, and records it in used.
    auto unique = [&](std::uint64_t seed) {
        for (std::uint64_t salt = 0;; ++salt) {
            std::string name = makeName(seed ^ mix(salt));
            if (used.insert(name).second)
                return name;
        }
    };
    // The seed comes from the province's own position and size, not its id, so renumbering does
    // not change the name. The three values lie 20 bits apart and do not overlap while y and the
    // pixel count stay below 1,048,576.
    auto provinceSeed = [&](int id) {
        const ProvinceInfo& p = m.prov[id];
        return (std::uint64_t(std::uint32_t(p.first.x)) << 40) ^ (std::uint64_t(std::uint32_t(p.first.y)) << 20) ^
               std::uint64_t(p.pixels);
    };
    // Names the modder chose first, so that no made-up name repeats one.
    const auto chosen = [&](std::size_t s) {
        // The list may be shorter than the states; a missing entry counts like an empty one and
        // leads to a made-up name.
        return s < gm.chosenStateNames.size() ? gm.chosenStateNames[s] : std::string();
    };
    for (std::size_t s = 0; s < m.states.size(); ++s)
        if (!chosen(s).empty())
            used.insert(chosen(s));
    for (const Country& c : gm.countries)
        if (c.named)
            used.insert(c.name);
    // The constants in mix(1) to mix(7) keep the kinds of name apart, so a state and a region that
    // start at the same province get different seeds. An empty state has no province to seed from
    // and uses its index.
    for (std::size_t s = 0; s < m.states.size(); ++s)
        gm.stateNames.push_back(!chosen(s).empty() ? chosen(s)
                                                   : unique(mix(1) ^ (m.states[s].empty() ? mix(s) : provinceSeed(m.states[s][0]))));
    for (std::size_t r = 0; r < gm.regions.size(); ++r)
        gm.regionNames.push_back(unique(mix(2) ^ (gm.regions[r].provinces.empty() ? mix(r) : provinceSeed(gm.regions[r].provinces[0]))));
    if (!gm.withCountries)
        return;
    // Countries after states and regions, so that theirs keep their names.
    for (std::size_t k = 0; k < gm.countries.size(); ++k) {
        Country& c = gm.countries[k];
        const std::uint64_t seed = (std::uint64_t(std::uint32_t(c.first.x)) << 32) ^ std::uint64_t(std::uint32_t(c.first.y));
        // A country named beforehand skips the loop and keeps its name. For the others c.name is
        // overwritten until it is one that nobody holds.
        for (std::uint64_t salt = 0; !c.named; ++salt) {
            c.name = makeCountryName(mix(3) ^ seed ^ mix(salt));
            if (used.insert(c.name).second)
                break;
        }
        c.adjective = countryAdjective(c.name);
        // Personal names do not go through used, so they may repeat within a country or between
        // countries.
        for (std::uint64_t i = 0; i < 8; ++i) {
            c.maleNames.push_back(makeName(mix(4) ^ mix(seed + i)));
            c.femaleNames.push_back(feminine(makeName(mix(5) ^ mix(seed + i))));
            c.surnames.push_back(makeName(mix(6) ^ mix(seed + i)));
        }
        c.leader = c.maleNames[0] + " " + c.surnames[0];
    }
    // One name per filled state, in the order of fill, seeded from its victory province. These may
    // repeat as well.
    gm.victoryNames.clear();
    for (const StateFill& f : gm.fill)
        gm.victoryNames.push_back(makeName(mix(7) ^ provinceSeed(f.victoryProvince)));
}

} // namespace detail

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& GameLanguages()
{
    static const std::vector<std::string> languages = {"braz_por", "english", "french",  "german",       "japanese",
                                                       "korean",   "polish",  "russian", "simp_chinese", "spanish"};
    return languages;
}

// The text opens with the UTF-8 byte order mark. Keys count from 1 and the lists from 0, so
// stateNames[0] is written under STATE_1. Region keys have to match the names that
// StrategicRegionFile writes. The language changes only the header, not the names.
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
