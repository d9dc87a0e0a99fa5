// Opening a project from any bytes: refused with a message or opened whole,
// never a crash, a hang or a half-changed workspace.
#include "project/Project.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vm::fuzz::WriteInput(std::to_string(getpid()) + "-input.vmproj", data, size);
    vm::fuzz::QuietUserInterface ui;
    vm::Workspace ws(ui);
    vm::fuzz::PrepareWorkspace(ws);
    vm::pipeline::Pipeline p(ws);
    vm::project::OpenProject(ws, p, path);
    return 0;
}
