#include "export/StagedInstall.h"

#include "core/Platform.h"

#include <filesystem>
#include <system_error>

namespace vm {

namespace fs = std::filesystem;

namespace {

std::string join(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).string();
}

// NAME.mod.previous becomes a copy of NAME.mod in one step (or goes, when
// there is no NAME.mod), so the two previous names always belong together.
bool keepDescriptor(const ModPlaces& p)
{
    std::error_code ec;
    if (!fs::exists(p.descriptor, ec))
        return RemovePath(p.previousDescriptor);
    if (!RemovePath(p.descriptorCopy) || !fs::copy_file(p.descriptor, p.descriptorCopy, ec) || ec)
        return false;
    return RenameReplacing(p.descriptorCopy, p.previousDescriptor);
}

// partner holds the new mod: afterwards NAME holds it and partner the old one.
bool swapIn(const ModPlaces& p, const std::string& partner)
{
    switch (ExchangePaths(partner, p.mod)) {
    case ExchangeResult::Done:
        return true;
    case ExchangeResult::Failed:
        MovePath(partner, p.staging); // undone: the repair removes it as a staging folder
        return false;
    case ExchangeResult::Unsupported:
        break;
    }
    // Two renames. In between NAME is missing and the new mod waits under the
    // name that tells the next export to move it in.
    return MovePath(partner, p.ready) && MovePath(p.mod, partner) && MovePath(p.ready, p.mod);
}

} // namespace

ModPlaces::ModPlaces(const std::string& modFolder, const std::string& modName)
    : folder(modFolder),
      name(modName),
      mod(join(modFolder, modName)),
      descriptor(join(modFolder, modName + ".mod")),
      staging(join(modFolder, "." + modName + ".vellmark-new")),
      stagedDescriptor(join(modFolder, "." + modName + ".mod.vellmark-new")),
      ready(join(modFolder, "." + modName + ".vellmark-ready")),
      previous(join(modFolder, modName + ".previous")),
      previousDescriptor(join(modFolder, modName + ".mod.previous")),
      trash(join(modFolder, "." + modName + ".vellmark-old")),
      descriptorCopy(join(modFolder, "." + modName + ".mod.vellmark-copy")),
      lock(join(modFolder, "." + modName + ".vellmark-lock"))
{
}

bool PathExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

namespace {
thread_local std::string lastPathError;
} // namespace

std::string LastPathError()
{
    return lastPathError;
}

void SetLastPathError(const std::string& reason)
{
    lastPathError = reason;
}

bool RemovePath(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return true;
    if (fs::is_directory(status))
        fs::remove_all(path, ec);
    else
        fs::remove(path, ec);
    if (!PathExists(path))
        return true;
    SetLastPathError(ec ? ec.message() : "something in it could not be removed");
    return false;
}

bool MovePath(const std::string& from, const std::string& to)
{
    if (PathExists(to)) {
        SetLastPathError("something is already at " + to);
        return false;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        SetLastPathError(ec.message());
    return !ec;
}

std::vector<SwapStep> SwapPlan(const ModPlaces& p, bool keepPrevious, bool exchange)
{
    std::vector<SwapStep> steps;
    const bool replacing = PathExists(p.mod);
    if (!replacing) {
        steps.push_back({"moving " + p.staging + " to " + p.mod, [p] { return MovePath(p.staging, p.mod); }});
    } else {
        // The old mod ends up under this name.
        const std::string partner = keepPrevious ? p.previous : p.trash;
        if (keepPrevious)
            steps.push_back({"copying " + p.descriptor + " to " + p.previousDescriptor,
                             [p] { return keepDescriptor(p); }});
        if (exchange) {
            steps.push_back({"moving " + p.staging + " to " + partner,
                             [p, partner] { return MovePath(p.staging, partner); }});
            steps.push_back({"swapping " + partner + " and " + p.mod, [p, partner] { return swapIn(p, partner); }});
        } else {
            steps.push_back({"moving " + p.staging + " to " + p.ready, [p] { return MovePath(p.staging, p.ready); }});
            steps.push_back({"moving " + p.mod + " to " + partner, [p, partner] { return MovePath(p.mod, partner); }});
            steps.push_back({"moving " + p.ready + " to " + p.mod, [p] { return MovePath(p.ready, p.mod); }});
        }
    }
    steps.push_back({"replacing " + p.descriptor + " with " + p.stagedDescriptor,
                     [p] { return RenameReplacing(p.stagedDescriptor, p.descriptor); }});
    // The new mod is in place: what cannot be removed now, the next export
    // removes.
    if (replacing)
        steps.push_back({"removing " + p.trash, [p] {
                             RemovePath(p.trash);
                             return true;
                         }});
    return steps;
}

std::vector<std::string> RepairLeftovers(const ModPlaces& p)
{
    std::vector<std::string> lines;
    const auto removeStaging = [&lines](const std::string& path) {
        lines.push_back(RemovePath(path) ? "A staging folder left by an interrupted export was removed: " + path
                                         : "A staging folder left by an interrupted export could not be removed: " +
                                               path);
    };
    if (PathExists(p.ready)) {
        // Checked and complete: it was cut off between the two renames that
        // move it in, so it takes the place that was left empty. While that
        // place stays empty it is the mod, and stays.
        if (!PathExists(p.mod)) {
            if (MovePath(p.ready, p.mod)) {
                if (PathExists(p.stagedDescriptor))
                    RenameReplacing(p.stagedDescriptor, p.descriptor);
                lines.push_back("An interrupted export was completed: its new mod was moved into " + p.mod);
            } else {
                lines.push_back("An interrupted export left its new mod in " + p.ready +
                                ", and it could not be moved to " + p.mod);
            }
        } else {
            removeStaging(p.ready);
        }
    }
    if (PathExists(p.staging))
        removeStaging(p.staging);
    if (!PathExists(p.ready))
        RemovePath(p.stagedDescriptor);
    RemovePath(p.descriptorCopy);
    // The side a swap took out; without the mod in place it may be the only
    // copy of it.
    if (PathExists(p.mod))
        RemovePath(p.trash);
    return lines;
}

} // namespace vm
