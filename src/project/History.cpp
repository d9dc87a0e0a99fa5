#include "project/History.h"

#include <algorithm>
#include <new>

namespace vm::project {

std::size_t History::Level::bytes() const
{
    std::size_t total = 0;
    for (const PackedMap& m : maps)
        total += m.bytes();
    return total;
}

std::size_t History::bytes() const
{
    std::size_t total = 0;
    for (const Level& l : undo_)
        total += l.bytes();
    for (const Level& l : redo_)
        total += l.bytes();
    return total;
}

History::Level History::capture(const std::string& handler, const std::vector<pipeline::MapSlot>& mapSlots) const
{
    Level level;
    level.handler = handler;
    level.mapSlots = mapSlots;
    level.fields = FieldsOfSlots(mapSlots);
    std::vector<const cv::Mat*> maps;
    for (int f : level.fields)
        maps.push_back(&(ws_.*MapFields()[static_cast<std::size_t>(f)].map));
    level.maps = PackMaps(maps);
    level.state = CaptureState(ws_, p_);
    return level;
}

bool History::run(const std::string& handler, const std::function<void()>& press)
{
    // A drop on a tab without a loader (no handler) only says so.
    const std::vector<pipeline::MapSlot> writes =
        handler.empty() ? std::vector<pipeline::MapSlot>() : pipeline::WritesOf(handler);
    if (writes.empty())
        return p_.run(handler, press);

    // The press may write its maps in place: copy them (a plain copy is
    // quick) and pack only those it changed.
    std::vector<cv::Mat> before;
    WorkState state;
    std::vector<std::uint64_t> versions;
    bool keep = true;
    try {
        for (int f : FieldsOfSlots(writes))
            before.push_back((ws_.*MapFields()[static_cast<std::size_t>(f)].map).clone());
        state = CaptureState(ws_, p_);
    } catch (const std::bad_alloc&) {
        keep = false; // the press still runs; it cannot be undone
    } catch (const cv::Exception&) {
        keep = false;
    }
    for (pipeline::MapSlot s : writes)
        versions.push_back(p_.version(s));

    const bool ran = p_.run(handler, press);

    std::vector<pipeline::MapSlot> changed;
    for (std::size_t i = 0; i < writes.size(); ++i)
        if (p_.version(writes[i]) != versions[i])
            changed.push_back(writes[i]);
    if (changed.empty())
        return ran;
    redo_.clear();
    if (!keep) {
        undo_.clear(); // the older levels would not put back what this press changed
        return ran;
    }
    try {
        Level level;
        level.handler = handler;
        level.mapSlots = changed;
        const std::vector<int> all = FieldsOfSlots(writes);
        std::vector<const cv::Mat*> maps;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (std::find(changed.begin(), changed.end(), MapFields()[static_cast<std::size_t>(all[i])].slot) !=
                changed.end()) {
                level.fields.push_back(all[i]);
                maps.push_back(&before[i]);
            }
        level.maps = PackMaps(maps);
        level.state = std::move(state);
        undo_.push_back(std::move(level));
        trim();
    } catch (const std::bad_alloc&) {
        // No memory to keep it: the press stays, its undo is lost with the older ones.
        undo_.clear();
    }
    return ran;
}

void History::apply(Level& level)
{
    std::vector<const PackedMap*> packed;
    for (const PackedMap& m : level.maps)
        packed.push_back(&m);
    std::vector<cv::Mat> maps;
    if (!UnpackMaps(packed, maps))
        throw std::bad_alloc(); // packed by us in memory: only a failed allocation gets here
    for (std::size_t i = 0; i < level.fields.size(); ++i)
        ws_.*MapFields()[static_cast<std::size_t>(level.fields[i])].map = maps[i];
    ApplyState(std::move(level.state), ws_, p_);
}

bool History::step(std::deque<Level>& from, std::deque<Level>& to, std::vector<pipeline::MapSlot>* changed)
{
    if (from.empty())
        return false;
    try {
        Level now = capture(from.back().handler, from.back().mapSlots);
        apply(from.back());
        if (changed)
            *changed = now.mapSlots;
        from.pop_back();
        to.push_back(std::move(now));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const cv::Exception&) {
        return false;
    }
    trim();
    return true;
}

bool History::undo(std::vector<pipeline::MapSlot>* changed)
{
    return step(undo_, redo_, changed);
}

bool History::redo(std::vector<pipeline::MapSlot>* changed)
{
    return step(redo_, undo_, changed);
}

void History::clear()
{
    undo_.clear();
    redo_.clear();
}

void History::trim()
{
    // The oldest undo goes first, then the furthest redo; the next undo and
    // the next redo stay whatever their size.
    while (bytes() > budget_) {
        if (undo_.size() > 1)
            undo_.pop_front();
        else if (redo_.size() > 1)
            redo_.pop_front();
        else
            break;
    }
}

} // namespace vm::project
