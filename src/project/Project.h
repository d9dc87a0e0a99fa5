#pragma once
// A project: one file holding the whole work (every map losslessly, the
// lists, the form, the random state, the folders and the stale marks), so
// that opening it carries on exactly where saving left off.
#include "core/Workspace.h"
#include "pipeline/Pipeline.h"

#include <cstdint>
#include <string>

namespace vm::project {

// The file's format version; a file from a newer one is refused.
constexpr std::uint32_t kProjectFormat = 1;
// Larger files are refused before anything is read.
constexpr std::uint64_t kMaxProjectBytes = 1ull << 30;
// The file dialogs' filter.
constexpr const char* kProjectFilter = "Vellmark projects (*.vmproj);;All files (*.*)";

// Success, or what went wrong in words for the user.
struct Outcome {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
};

// Writes the project to path (through a temporary file beside it, so a
// failed save leaves an older file as it was).
Outcome SaveProject(const Workspace& ws, const pipeline::Pipeline& p, const std::string& path);

// Reads the project at path into ws and p. Everything is decoded first: on
// any failure the workspace and the pipeline are left exactly as they were.
Outcome OpenProject(Workspace& ws, pipeline::Pipeline& p, const std::string& path);

// Back to the start of a run: no maps, the form's start values, the random
// source and the once-per-run flags as at start, nothing stale. The folders
// are kept.
void NewProject(Workspace& ws, pipeline::Pipeline& p);

} // namespace vm::project
