#include "cli/Runner.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vm::cli {
namespace {

TEST(RunnerOptions, HelpAndWrongOptions)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* errorPart;
    };
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"--frobnicate", "1"}, 1, "unknown option: --frobnicate"},
        {{"--land"}, 1, "needs a value"},
        {{"--until", "everything"}, 1, "unknown step for --until"},
        {{"--set", "LandMinSize"}, 1, "NAME=VALUE"},
        {{"stray"}, 1, "unexpected argument"},
        {{"--export", "My Mod"}, 1, "--mod-dir"},
        {{"--help", "--bogus"}, 1, "unknown option: --bogus"},
        {{"--out", ""}, 1, "--out needs a folder name"},
        {{"--provinces", "p.bmp"}, 1, "--provinces needs --definitions"},
        {{"--definitions", "d.csv"}, 1, "--definitions needs --provinces"},
        {{"--set", "LandMinSize=4"}, 1, "outside 5 to 500"},
        {{"--set", "LandMinSize=99999999999999999999"}, 1, "outside 5 to 500"},
        {{"--set", "LandMinSize= 9x"}, 1, "not a number for LandMinSize"},
        {{"--set", "LandMinSize=+"}, 1, "not a number for LandMinSize"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(c.args, out, err), c.status) << c.args[0];
        EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
        if (c.status == 0) {
            EXPECT_NE(out.str().find("Usage: vellmark-cli"), std::string::npos);
        }
    }
}

} // namespace
} // namespace vm::cli
