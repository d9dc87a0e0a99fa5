/*
 * Checks the text files written for states, first through SaveStates directly and then through the
 * button handler that asks for a folder and a confirmation. Each test works in its own temporary
 * folder, fills the workspace's state list by hand and reads the files back. The fake user
 * interface records messages, dialogs and questions, and supplies the paths and answers set
 * beforehand, so these have to be filled in before a handler is called.
 */
#include "core/Workspace.h"
#include "states/StateFiles.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// A fresh empty folder for one test, removed afterwards.
class StateFilesTest : public ::testing::Test {
protected:
    // The folder is named after the running test, so different tests don't share one. Clearing it
    // first removes what an interrupted earlier run may have left, since TearDown would not have
    // run then.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("vellmark_states_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string folder() const { return dir.string() + "/"; }

    // A file that can't be opened gives an empty string, so a missing file shows up as a text
    // mismatch.
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // State k holds just province k, counted from 0. The flag is set for the button handler, which
    // refuses to save without it; SaveStates itself works without the flag, as the exact text test
    // shows.
    static void addStates(Workspace& ws, int count)
    {
        for (int k = 0; k < count; ++k) {
            State s;
            s.Provinces = {k};
            ws.StateList.push_back(s);
        }
        ws.StatesValid = true;
    }

    fs::path dir;
    test::FakeUserInterface ui;
    Workspace ws{ui};
};

TEST_F(StateFilesTest, FileTextIsExact)
{
    State first;
    first.Provinces = {7};
    State second;
    second.Provinces = {3};
    State third;
    third.Provinces = {0, 4, 5};
    // The position in the list gives the number in the file name and the id, and both states and
    // provinces are written counting from 1: the third state becomes 3, and its provinces 0, 4, 5
    // become 1 5 6.
    ws.StateList = {first, second, third};
    SaveStates(ws, folder());

    EXPECT_EQ(read(dir / "3-State_3.txt"), "state={\n"
                                            "\tid=3\n"
                                            "\tname=\"STATE_3\"\n"
                                            "\tprovinces={\n"
                                            "\t\t1 5 6 \n"
                                            "\t}\n"
                                            "\tmanpower=0\n"
                                            "\tbuildings_max_level_factor=1.000\n"
                                            "}\n");
    // A single province still ends its line with a space.
    const std::string one = read(dir / "1-State_1.txt");
    EXPECT_NE(one.find("\tid=1\n\tname=\"STATE_1\"\n\tprovinces={\n\t\t8 \n\t}\n"), std::string::npos) << one;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StateFilesTest, TenStatesWriteTenFilesAndLeaveOthersAlone)
{
    { std::ofstream(dir / "11-State_11.txt") << "old"; }
    { std::ofstream(dir / "2-State_2.txt") << "replaced"; }
    addStates(ws, 10);
    SaveStates(ws, folder());

    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    // Ten files written plus the untouched number 11; the old number 2 is overwritten and so
    // counts once.
    EXPECT_EQ(files, 11);
    for (int k = 1; k <= 10; ++k) {
        const std::string name = std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        ASSERT_TRUE(fs::exists(dir / name)) << name;
        // With a start position of 0, rfind gives 0 only when the file begins with this text. The
        // line break after the id keeps id=1 from matching id=10.
        EXPECT_EQ(read(dir / name).rfind("state={\n\tid=" + std::to_string(k) + "\n", 0), 0u) << name;
    }
    EXPECT_EQ(read(dir / "11-State_11.txt"), "old");
}

TEST_F(StateFilesTest, EmptyListWritesNothing)
{
    SaveStates(ws, folder());
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StateFilesTest, FailedWritesAreReportedOnce)
{
    addStates(ws, 3);
    // Two of the three names are taken by folders, so only the first is written.
    fs::create_directories(dir / "2-State_2.txt");
    // A folder can't be opened as a file for writing, which makes these writes fail without
    // changing permissions.
    fs::create_directories(dir / "3-State_3.txt");
    SaveStates(ws, folder());
    EXPECT_TRUE(fs::is_regular_file(dir / "1-State_1.txt"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Save Error");
    EXPECT_NE(ui.messages[0].text.find("2 of 3"), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find(folder()), std::string::npos) << ui.messages[0].text;

    ui.messages.clear();
    // The missing folder is not created, so all three writes fail, again with a single message.
    SaveStates(ws, folder() + "missing/");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("3 of 3"), std::string::npos) << ui.messages[0].text;
}

TEST_F(StateFilesTest, SaveButtonAsksForAFolderAndConfirms)
{
    ButtonStateOpenFile_Pressed(ws);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "State Map Error");
    EXPECT_EQ(ui.messages[0].text, "State map required, click generate to create a valid map");
    EXPECT_TRUE(ui.dialogs.empty());

    addStates(ws, 2);
    ws.GlobalPath = "/somewhere/";
    // No path has been supplied, so the dialog counts as cancelled and the question is never
    // reached.
    ButtonStateOpenFile_Pressed(ws); // cancelled
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].kind, "folder");
    EXPECT_EQ(ui.dialogs[0].caption, "State Output Folder");
    EXPECT_EQ(ui.dialogs[0].dir, "/somewhere/");
    EXPECT_TRUE(ui.questions.empty());

    // One path and one answer for each of the next two presses: the first is declined and must
    // write nothing, the second is accepted.
    ui.paths = {dir.string(), dir.string()};
    ui.answers = {false, true};
    ButtonStateOpenFile_Pressed(ws); // No
    EXPECT_TRUE(fs::is_empty(dir));
    ButtonStateOpenFile_Pressed(ws); // Yes
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions[1].title, "Save Files");
    EXPECT_EQ(ui.questions[1].text,
              "This is going to write 2 file(s) to " + dir.string() + "/\nDo you wish to continue?");
    EXPECT_TRUE(fs::exists(dir / "1-State_1.txt"));
    EXPECT_TRUE(fs::exists(dir / "2-State_2.txt"));
    // The chosen folder does not replace GlobalPath, and the only message is still the error from
    // the first press.
    EXPECT_EQ(ws.GlobalPath, "/somewhere/");
    EXPECT_EQ(ui.messages.size(), 1u);
}

} // namespace
} // namespace vm
