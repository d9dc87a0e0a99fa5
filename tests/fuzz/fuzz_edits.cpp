// Reading a world-edits file from any bytes: refused with a message naming the
// edit, or read whole; what is read is written back and read again the same.
#include "edits/EditsJson.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vm::WorldEdit> edits;
    std::string error;
    if (!vm::ParseEdits(text, edits, error)) {
        if (error.empty() || !edits.empty())
            std::abort(); // a refusal says why and keeps nothing
        return 0;
    }
    std::vector<vm::WorldEdit> again;
    if (!vm::ParseEdits(vm::EditsToJson(edits), again, error) || again != edits)
        std::abort();
    return 0;
}
