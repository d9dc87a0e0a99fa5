#pragma once
// Putting a new mod in place of an old one so that, whenever the program
// stops, the mod folder is the whole old mod or the whole new one.
//
// The export writes the new mod into a staging folder beside the old one and
// checks it there; then the steps of SwapPlan put it in place. Every step is
// one rename (or a copy or removal of something the launcher does not list),
// so a process killed between two steps leaves a state that
// RepairLeftovers, run by the next export of that name, tidies up.
#include <functional>
#include <string>
#include <vector>

namespace vm {

// Where an export of the mod `name` keeps things in the game's mod folder.
// The launcher lists only .mod files, so it lists none of the extra names.
struct ModPlaces {
    ModPlaces(const std::string& modFolder, const std::string& modName);

    std::string folder;             // the game's mod folder
    std::string name;
    std::string mod;                // NAME
    std::string descriptor;         // NAME.mod
    std::string staging;            // .NAME.vellmark-new: the new mod while it is written and checked
    std::string stagedDescriptor;   // .NAME.mod.vellmark-new: its NAME.mod
    std::string ready;              // .NAME.vellmark-ready: written and checked, moved in next
    std::string previous;           // NAME.previous: the mod the last export replaced
    std::string previousDescriptor; // NAME.mod.previous: its NAME.mod
    std::string trash;              // .NAME.vellmark-old: removed after the swap
    std::string descriptorCopy;     // .NAME.mod.vellmark-copy: NAME.mod.previous while it is copied
    std::string lock;               // .NAME.vellmark-lock
};

// True when something (a file, folder or link) is at path.
bool PathExists(const std::string& path);
// Removes a file, a folder with everything in it, or a link (never what it
// points to). True when nothing is left at path.
bool RemovePath(const std::string& path);
// Renames from to the free name to (false, changing nothing, when something
// is there: a rename onto an empty folder would replace it on POSIX).
bool MovePath(const std::string& from, const std::string& to);
// The system's reason the last RemovePath, MovePath or folder creation on this
// thread failed ("Permission denied"), for the message that names the path.
std::string LastPathError();
void SetLastPathError(const std::string& reason);

struct SwapStep {
    std::string what; // for the message when it fails
    std::function<bool()> run;
};

// The steps that put the staged mod (staging and stagedDescriptor) in place of
// places.mod and places.descriptor. keepPrevious: the replaced mod becomes
// NAME.previous and its descriptor NAME.mod.previous (any older ones must be
// gone already). exchange: swap the old and the new folder in one step where
// the system can (and fall back to two renames where it cannot); false: the
// two renames always, with the folder missing for the moment between them.
std::vector<SwapStep> SwapPlan(const ModPlaces& places, bool keepPrevious, bool exchange = true);

// Tidies up after an export that stopped part way, before the next one of the
// same name starts: a checked new mod whose swap was cut between its two
// renames is moved in; staging folders, a staged descriptor and the removed
// side of a swap are deleted. Returns one line for the user per thing done
// that they should know of; empty when there was nothing.
std::vector<std::string> RepairLeftovers(const ModPlaces& places);

} // namespace vm
