/*
 * Writes one text file per state into a folder the user picks and confirms. The button handler
 * hands over to SaveStates, which reports failures, while WriteStates turns list indices into ids
 * and WriteStateFiles names the files. A file that fails is counted and the remaining ones are
 * still written.
 */
#include "states/StateFiles.h"

#include "core/Handlers.h"
#include "states/States.h"

#include <fstream>

namespace vm {

namespace {

// Writes the nine lines of one state file; false when it could not be written.
bool writeStateFile(const std::string& path, int k, const std::vector<int>& ids)
{
    std::ofstream out(path); // text mode: the platform's line ends
    if (!out)
        return false;
    out << "state={\n";
    out << "\tid=" << k << "\n";
    out << "\tname=\"STATE_" << k << "\"\n";
    out << "\tprovinces={\n";
    out << "\t\t";
    // A space follows each id, the last one too; a state without provinces leaves a line of two
    // tabs.
    for (int id : ids)
        out << id << ' ';
    out << "\n";
    out << "\t}\n";
    out << "\tmanpower=0\n";
    out << "\tbuildings_max_level_factor=1.000\n";
    out << "}\n";
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // check below.
    out.close();
    return !out.fail();
}

} // namespace

int WriteStateFiles(const std::vector<std::vector<int>>& states, const std::string& Dir)
{
    int failed = 0;
    for (std::size_t s = 0; s < states.size(); ++s) {
        // Ids follow list position from 1: the first state goes to "1-State_1.txt". Dir is joined
        // as it is, so it must already end in a separator.
        const int k = static_cast<int>(s) + 1;
        const std::string path = Dir + std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        if (!writeStateFile(path, k, states[s]))
            ++failed;
    }
    return failed;
}

int WriteStates(const Workspace& ws, const std::string& Dir)
{
    std::vector<std::vector<int>> states;
    for (const State& state : ws.StateList) {
        states.emplace_back();
        // Province indices start at 0 and the ids in the file at 1, so index 0 is written as 1.
        for (int i : state.Provinces)
            states.back().push_back(i + 1);
    }
    return WriteStateFiles(states, Dir);
}

bool SaveStates(Workspace& ws, const std::string& Dir)
{
    const int failed = WriteStates(ws, Dir);
    if (failed > 0)
        ws.ui.information("Save Error", std::to_string(failed) + " of " + std::to_string(ws.StateList.size()) +
                                            " state file(s) could not be written to:\n" + Dir);
    return failed == 0;
}

void ButtonStateOpenFile_Pressed(Workspace& ws)
{
    if (!Require(ws, ws.StatesValid, "State Map Error", "State map required, click generate to create a valid map"))
        return;
    std::string folder = ws.ui.folder("State Output Folder", ws.GlobalPath);
    if (folder.empty())
        return;
    // Supplies the separator that the path building in WriteStateFiles relies on.
    folder += "/";
    if (ws.ui.question("Save Files", "This is going to write " + std::to_string(ws.StateList.size()) +
                                         " file(s) to " + folder + "\nDo you wish to continue?"))
        SaveStates(ws, folder);
}

} // namespace vm
