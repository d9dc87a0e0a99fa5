// The modder's edits on the generated states and countries. Each edit is
// checked whole before anything changes: it works on copies of the state
// list, the owners and the chosen names, and only an edit that keeps the
// game's rules is committed. States stay numbered 1..S: a state an edit
// empties is removed and the later ones move down; new states come last.
// Tags never change: a new country takes the next tag.
#include "gamemap/Internal.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

namespace vm::gamemap {

namespace detail {

namespace {

using Op = WorldEdit::Op;

// The vectors run in parallel: entry s of each describes the same state, so whoever adds a state
// must push to all of them. The exception is owner, which stays empty in a world without
// countries.
struct Work {
    std::vector<std::vector<int>> states; // ascending province ids
    std::vector<int> owner;               // per state, with countries
    std::vector<std::string> names;       // chosen names per state
    std::vector<int> origin;              // the state's index before the edit, -1 for a new one
};

// Thrown by refuse() from any depth of a check and caught in apply(), so the checks need no error
// codes.
struct Refusal {
    std::string why;
};

class Editor {
public:
    // The landmasses are worked out once and kept for the editor's life. That holds because edits
    // regroup provinces into states but never change the provinces themselves.
    explicit Editor(GameMap& gm) : gm_(gm), m_(gm.model) { landmasses(m_, landmass_, landmassPixels_); }

    // Turns a refusal into a result with its reason. Other exceptions pass through to the caller.
    EditResult apply(const WorldEdit& e)
    {
        try {
            run(e);
        } catch (const Refusal& r) {
            return {false, r.why};
        }
        return {true, std::string()};
    }

private:
    bool countries() const { return gm_.withCountries; }

    // Marked noreturn so that functions such as country() may end in a refusal without a return
    // value.
    [[noreturn]] static void refuse(const std::string& why) { throw Refusal{why}; }

    Work copy() const
    {
        Work w;
        w.states = m_.states;
        if (countries())
            for (const StateFill& f : gm_.fill)
                w.owner.push_back(f.country);
        w.names = gm_.chosenStateNames;
        // The chosen names may be fewer than the states; the missing ones become empty, so that
        // names can be indexed by state like the other vectors.
        w.names.resize(m_.states.size());
        w.origin.resize(m_.states.size());
        // Each state starts as its own origin. commit() uses this to follow a state whose index
        // changes.
        for (std::size_t s = 0; s < w.origin.size(); ++s)
            w.origin[s] = static_cast<int>(s);
        return w;
    }

    // Turns a state number of the files, from 1, into an index from 0: state 3 becomes index 2.
    // Ids from an edit must pass through here before they index anything.
    int state(int id) const
    {
        if (id < 1 || id > static_cast<int>(m_.states.size()))
            refuse("there is no state " + std::to_string(id) + " (the world has states 1 to " +
                   std::to_string(m_.states.size()) + ")");
        return id - 1;
    }

    // A land province in a state.
    int province(int id) const
    {
        // Entry 0 of prov stands for no province, so the ids run from 1 to the size less one.
        const int total = static_cast<int>(m_.prov.size()) - 1;
        // The range is tested before the pixels are read, or a wrong id would index outside prov.
        // An id without pixels counts as missing.
        if (id < 1 || id > total || m_.prov[id].pixels == 0)
            refuse("there is no province " + std::to_string(id));
        if (m_.prov[id].type != ProvType::Land)
            refuse("province " + std::to_string(id) + " is " +
                   (m_.prov[id].type == ProvType::Lake ? "a lake" : "sea") + ": a state holds only land");
        // Callers use the province's state as an index straight away, so a province with state -1
        // must stop here.
        if (m_.prov[id].state < 0)
            refuse("province " + std::to_string(id) + " is in no state");
        return id;
    }

    // Also refuses in a world without countries, so an edit that calls this first may then rely on
    // owners and fill being there.
    int country(const std::string& tag) const
    {
        if (!countries())
            refuse("the world has no countries (tick Countries)");
        for (std::size_t k = 0; k < gm_.countries.size(); ++k)
            if (gm_.countries[k].tag == tag)
                return static_cast<int>(k);
        refuse("there is no country " + tag);
    }

    void needCountries() const
    {
        if (!countries())
            refuse("the world has no countries (tick Countries)");
    }

    // The result is sorted and free of duplicates, which the binary searches in shares() and in
    // MoveProvinces depend on.
    std::vector<int> landmassesOf(const std::vector<int>& ids) const
    {
        std::vector<int> out;
        for (int id : ids)
            out.push_back(landmass_[id]);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Only b has to be sorted; a is walked from start to end.
    static bool shares(const std::vector<int>& a, const std::vector<int>& b)
    {
        for (int x : a)
            if (std::binary_search(b.begin(), b.end(), x))
                return true;
        return false;
    }

    // Moves provinces out of their states in w (those left empty stay, to be removed).
    static void takeOut(Work& w, const GameMap& gm, const std::vector<int>& ids)
    {
        for (int id : ids) {
            // The model's prov still holds the state indices from before the edit. They fit w
            // because copy() keeps that numbering and new states are added at the end.
            std::vector<int>& from = w.states[gm.model.prov[id].state];
            from.erase(std::find(from.begin(), from.end(), id));
        }
    }

    // Removes the states the edit emptied, refuses a country left without
    // land, and commits.
    void commit(Work w)
    {
        // All that follows up to the owner check works on w and kept, so a refusal here has not
        // yet touched the state lists. From the capitals onwards the world is changed and nothing
        // may refuse any more.
        Work kept;
        for (std::size_t s = 0; s < w.states.size(); ++s) {
            // Only a state that this edit emptied is dropped. One that was empty before stays, so
            // an unrelated edit does not shift the numbers of the states after it.
            const bool emptyBefore = w.origin[s] >= 0 && m_.states[w.origin[s]].empty();
            if (w.states[s].empty() && !emptyBefore)
                continue;
            // Moves and merges append provinces at the end, so the ascending order is restored
            // here for all edits.
            std::sort(w.states[s].begin(), w.states[s].end());
            kept.states.push_back(std::move(w.states[s]));
            if (countries())
                kept.owner.push_back(w.owner[s]);
            kept.names.push_back(std::move(w.names[s]));
            kept.origin.push_back(w.origin[s]);
        }
        if (countries()) {
            std::vector<int> held(gm_.countries.size(), 0);
            // Each owner must be an index into gm_.countries, which is why NewCountry adds its
            // country before it commits.
            for (int o : kept.owner)
                ++held[o];
            for (std::size_t k = 0; k < held.size(); ++k)
                if (held[k] == 0)
                    refuse("country " + gm_.countries[k].tag + " would be left without land");
        }

        // The state indices that chosen capitals name move with their states.
        std::vector<int> now(m_.states.size(), -1);
        // Maps old indices to new ones. With four states of which index 1 was emptied, now becomes
        // 0, -1, 1, 2. New states have origin -1 and are skipped.
        for (std::size_t s = 0; s < kept.origin.size(); ++s)
            if (kept.origin[s] >= 0 && now[kept.origin[s]] < 0)
                now[kept.origin[s]] = static_cast<int>(s);
        for (Country& c : gm_.countries)
            if (c.chosenCapital >= 0)
                c.chosenCapital = c.chosenCapital < static_cast<int>(now.size()) ? now[c.chosenCapital] : -1;

        // Cleared through the old lists before they are replaced, so that no province keeps an
        // index from the old numbering.
        for (const std::vector<int>& ids : m_.states)
            for (int id : ids)
                m_.prov[id].state = -1;
        m_.states = std::move(kept.states);
        for (std::size_t s = 0; s < m_.states.size(); ++s)
            for (int id : m_.states[s])
                m_.prov[id].state = static_cast<int>(s);
        gm_.chosenStateNames = std::move(kept.names);
        if (countries()) {
            // Only the owner is carried over; the rest of each StateFill starts from its defaults
            // and is left to refill().
            gm_.fill.assign(m_.states.size(), StateFill());
            for (std::size_t s = 0; s < m_.states.size(); ++s)
                gm_.fill[s].country = kept.owner[s];
            refill();
        }
    }

    // Renews what depends on the states and their owners. SetCapital calls it directly, because a
    // new capital changes no state list.
    void refill()
    {
        fillStates(gm_);
        // One entry per country, in the order of gm_.countries, negative where no capital was
        // chosen.
        std::vector<int> chosen;
        for (const Country& c : gm_.countries)
            chosen.push_back(c.chosenCapital);
        countryTotals(gm_, chosen);
        chooseMajors(gm_);
    }

    // Checks the whole list before the caller moves anything, so one bad id refuses the edit.
    std::vector<int> provinces(const std::vector<int>& ids) const
    {
        std::vector<int> out;
        for (int id : ids)
            out.push_back(province(id));
        return out;
    }

    // Gives indices from 0 in the order of the edit, which matters to MergeStates, where the first
    // state is the one that stays.
    std::vector<int> stateList(const std::vector<int>& ids) const
    {
        std::vector<int> out;
        for (int id : ids)
            out.push_back(state(id));
        return out;
    }

    // A country name no other chosen name takes (the country files are named after it).
    void uniqueName(const std::string& name, int except) const
    {
        auto lower = [](std::string s) {
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which bytes of non-ASCII letters can be where char is signed.
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        // Compares without regard to case, and only with countries that carry a chosen name.
        // except is the country being renamed, so it may change the case of its own name; a new
        // country passes -1, which matches none.
        for (std::size_t k = 0; k < gm_.countries.size(); ++k)
            if (static_cast<int>(k) != except && gm_.countries[k].named && lower(gm_.countries[k].name) == lower(name))
                refuse("country " + gm_.countries[k].tag + " is called " + gm_.countries[k].name + " already");
    }

    // Each case makes its checks first. Edits that change states or owners then alter a copy and
    // hand it to commit(); renames, colours and capitals are written directly, since they move no
    // state.
    void run(const WorldEdit& e)
    {
        switch (e.op) {
        case Op::MoveProvinces: {
            const int to = state(e.state);
            std::vector<int> moving;
            // Provinces already in the target are skipped without complaint; the edit is refused
            // only if none is left to move.
            for (int id : provinces(e.provinces))
                if (m_.prov[id].state != to)
                    moving.push_back(id);
            if (moving.empty())
                refuse("the provinces are in state " + std::to_string(e.state) + " already");
            // The target may itself lie on several landmasses, and a province may join on any of
            // them. An empty target has none, so every move into it is refused.
            const std::vector<int> land = landmassesOf(m_.states[to]);
            for (int id : moving)
                if (!std::binary_search(land.begin(), land.end(), landmass_[id]))
                    refuse("province " + std::to_string(id) + " lies on other land than state " +
                           std::to_string(e.state) + " (a state may not reach across the water)");
            Work w = copy();
            // If this takes a state's last province, the state stays in w as an empty entry, and
            // commit() removes it and closes the gap.
            takeOut(w, gm_, moving);
            w.states[to].insert(w.states[to].end(), moving.begin(), moving.end());
            commit(std::move(w));
            return;
        }
        case Op::NewState: {
            const std::vector<int> ids = provinces(e.provinces);
            if (landmassesOf(ids).size() > 1)
                refuse("the provinces lie on more than one landmass (a state may not reach across the water)");
            Work w = copy();
            takeOut(w, gm_, ids);
            w.states.push_back(ids);
            // The new state belongs to the owner of the first listed province, even when the
            // others come from different countries. The model still has the old state index here,
            // which fits the old fill.
            if (countries())
                w.owner.push_back(gm_.fill[m_.prov[ids[0]].state].country);
            w.names.emplace_back();
            // With origin -1 the state inherits no chosen capital. Taking all provinces of a state
            // thus replaces it: the old one goes, with its name.
            w.origin.push_back(-1);
            commit(std::move(w));
            return;
        }
        case Op::MergeStates: {
            const std::vector<int> list = stateList(e.states);
            const std::vector<int> first = landmassesOf(m_.states[list[0]]);
            // Each later state needs one landmass in common with the first listed state; sharing
            // one with another of the list is not enough.
            for (std::size_t k = 1; k < list.size(); ++k)
                if (!shares(first, landmassesOf(m_.states[list[k]])))
                    refuse("state " + std::to_string(e.states[k]) + " lies on other land than state " +
                           std::to_string(e.states[0]) + " (a state may not reach across the water)");
            Work w = copy();
            // The first listed state keeps its index, name and owner and takes in the land of the
            // others, also across country borders. The others are emptied for commit() to drop,
            // and a country that loses its last state this way makes commit() refuse.
            for (std::size_t k = 1; k < list.size(); ++k) {
                w.states[list[0]].insert(w.states[list[0]].end(), w.states[list[k]].begin(), w.states[list[k]].end());
                w.states[list[k]].clear();
            }
            commit(std::move(w));
            return;
        }
        case Op::SplitState: {
            const int s = state(e.state);
            const std::vector<int>& ids = m_.states[s];
            // Connected parts over land borders inside the state, in order of their lowest province.
            std::map<int, int> part;
            std::vector<std::vector<int>> parts;
            // The ids ascend, so each part is started by its lowest province and parts[0] holds
            // the lowest of the state. With provinces 3, 5, 8, 9 and borders 3-8 and 5-9, the
            // parts are 3, 8 and 5, 9.
            for (int start : ids) {
                if (part.count(start))
                    continue;
                const int p = static_cast<int>(parts.size());
                parts.push_back({start});
                part[start] = p;
                // parts[p] is both the result and the queue. It grows while it is walked, so it
                // must be walked by index: push_back could invalidate an iterator.
                for (std::size_t i = 0; i < parts[p].size(); ++i)
                    for (const Neighbour& nb : m_.adj[parts[p][i]])
                        if (nb.id <= m_.land && m_.prov[nb.id].state == s && !part.count(nb.id)) {
                            // Marked when found, not when visited, so a province bordering several
                            // others enters the queue once.
                            part[nb.id] = p;
                            parts[p].push_back(nb.id);
                        }
            }
            if (parts.size() < 2)
                refuse("state " + std::to_string(e.state) + " is in one piece: there is nothing to split");
            Work w = copy();
            // The first part keeps the state's index, name and any chosen capital. The others
            // become new unnamed states of the same owner, numbered last.
            w.states[s] = parts[0];
            for (std::size_t p = 1; p < parts.size(); ++p) {
                w.states.push_back(parts[p]);
                if (countries())
                    w.owner.push_back(w.owner[s]);
                w.names.emplace_back();
                w.origin.push_back(-1);
            }
            commit(std::move(w));
            return;
        }
        case Op::SetOwner: {
            const int k = country(e.country);
            const std::vector<int> list = stateList(e.states);
            Work w = copy();
            // Only owners change, so the state numbers stay as they are. Taking a country's last
            // state is refused in commit().
            for (int s : list)
                w.owner[s] = k;
            commit(std::move(w));
            return;
        }
        case Op::NewCountry: {
            needCountries();
            const std::vector<int> list = stateList(e.states);
            // The index the country will have once it is added. States are given to it in w before
            // it exists, so until then k must not be used to index gm_.countries.
            const int k = static_cast<int>(gm_.countries.size());
            // An empty tag is how CountryTag tells that the tags have run out.
            if (CountryTag(k).empty())
                refuse("the world has as many countries as there are tags");
            uniqueName(e.name, -1);
            Work w = copy();
            for (int s : list)
                w.owner[s] = k;
            // Checked before the country exists, so that a refusal leaves none behind.
            std::vector<int> held(gm_.countries.size(), 0);
            // The states given to the new country are left out, since held has no entry for k yet.
            for (int o : w.owner)
                if (o < k)
                    ++held[o];
            for (std::size_t c = 0; c < held.size(); ++c)
                if (held[c] == 0)
                    refuse("country " + gm_.countries[c].tag + " would be left without land");
            Country c;
            c.tag = CountryTag(k);
            c.name = e.name;
            c.named = true;
            // Starts beyond every real point, so the first province looked at always replaces it.
            c.first = cv::Point(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
            std::set<int> neighbours;
            for (int s : list)
                for (int id : m_.states[s]) {
                    const cv::Point p = m_.prov[id].first;
                    // Keeps the topmost point and, on the same row, the leftmost: (12, 7) beats
                    // (3, 9), and (3, 7) would beat both.
                    if (p.y < c.first.y || (p.y == c.first.y && p.x < c.first.x))
                        c.first = p;
                    // Owners are read from w, after the transfer, so land that the new country
                    // also receives does not count as a neighbour. The old state indices still
                    // fit, since no state has been removed.
                    for (const Neighbour& nb : m_.adj[id])
                        if (nb.id <= m_.land && m_.prov[nb.id].state >= 0 && w.owner[m_.prov[nb.id].state] != k)
                            neighbours.insert(w.owner[m_.prov[nb.id].state]);
                }
            c.colour = newCountryColour(gm_, neighbours);
            setPopularity(c, k);
            // The order counts from here: designFlag() reads the country's colour from the list,
            // so the country must be complete and added first, and commit() counts land for every
            // country in the list, this one included.
            gm_.countries.push_back(c);
            designFlag(gm_, k);
            commit(std::move(w));
            return;
        }
        case Op::SetCapital: {
            const int k = country(e.country);
            const int s = state(e.state);
            // country() has already refused a world without countries, so fill can be indexed
            // here.
            if (gm_.fill[s].country != k)
                refuse("state " + std::to_string(e.state) + " belongs to " + gm_.countries[gm_.fill[s].country].tag +
                       ", not " + e.country);
            // Stored as an index from 0; commit() moves it when later edits renumber the states.
            gm_.countries[k].chosenCapital = s;
            refill();
            return;
        }
        case Op::RenameState: {
            const int s = state(e.state);
            // Makes sure there is an entry for every state before one is written by index.
            gm_.chosenStateNames.resize(m_.states.size());
            gm_.chosenStateNames[s] = e.name;
            return;
        }
        case Op::RenameCountry: {
            const int k = country(e.country);
            // Passes k, so the country's own present name does not stand in the way.
            uniqueName(e.name, k);
            gm_.countries[k].name = e.name;
            gm_.countries[k].named = true;
            return;
        }
        case Op::SetColour: {
            const int k = country(e.country);
            // The edit gives red, green, blue, while the colour is stored as blue, green, red, so
            // the order is turned round: 200, 30, 40 becomes 40, 30, 200.
            const cv::Vec3b colour(static_cast<uchar>(e.colour[2]), static_cast<uchar>(e.colour[1]),
                                   static_cast<uchar>(e.colour[0]));
            // Only an exactly equal colour is refused; a nearly equal one passes.
            for (std::size_t c = 0; c < gm_.countries.size(); ++c)
                if (static_cast<int>(c) != k && gm_.countries[c].colour == colour)
                    refuse("country " + gm_.countries[c].tag + " has that colour");
            gm_.countries[k].colour = colour;
            // The flag is built on the country's colour, so it has to be designed again, after the
            // new colour is stored.
            designFlag(gm_, k);
            return;
        }
        }
    }

    GameMap& gm_;
    // Refers to the model inside gm_, so a change through either is seen by both.
    Model& m_;
    std::vector<int> landmass_;
    std::vector<long long> landmassPixels_;
};

// Counts from 1 for the reader: the edit at index 0 is reported as edit 1.
std::string describe(std::size_t index, const WorldEdit& e)
{
    return "edit " + std::to_string(index + 1) + " (" + EditOpName(e.op) + ")";
}

} // namespace

// The edits run in order, and each sees the state numbers the earlier ones left. A refused edit
// adds a note; strict then stops, while otherwise the rest still run. Edits applied before a
// refusal stay in place in both cases.
void applyEdits(GameMap& gm, const std::vector<WorldEdit>& edits, std::vector<std::string>& notes, bool strict)
{
    if (edits.empty())
        return;
    gm.chosenStateNames.resize(gm.model.states.size());
    // One editor serves the whole list, so the landmasses are computed once and not for every
    // edit.
    Editor editor(gm);
    for (std::size_t k = 0; k < edits.size(); ++k) {
        const EditResult r = editor.apply(edits[k]);
        if (r.applied)
            continue;
        notes.push_back(describe(k, edits[k]) + ": " + r.message);
        if (strict)
            return;
    }
}

} // namespace detail

// Applies a single edit and returns its refusal to the caller instead of noting it. Each call
// builds a new editor and so computes the landmasses again; for a list, applyEdits() avoids that.
EditResult ApplyEdit(GameMap& gm, const WorldEdit& edit)
{
    gm.chosenStateNames.resize(gm.model.states.size());
    return detail::Editor(gm).apply(edit);
}

} // namespace vm::gamemap
