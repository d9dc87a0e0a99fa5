/*
 * Calls the command line entry point in process, with a vector of arguments and two string
 * streams, and checks the returned status and what each stream received. One test walks a table of
 * argument lists, all refused with status 1 except the plain help request. Another runs the steps
 * as far as terrain-input, with and without --timings, and reads the printed table. The last
 * builds that table from fixed numbers, because measured times can't be compared exactly.
 */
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
    // A bad option after --help is still refused, so help must not end the parsing early. A number
    // too long for 64 bits has to be reported as out of range, while a number with other
    // characters after it, or a lone sign, is not a number at all.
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
        // Forms an option parser library would take on its own stay refused.
        {{"--land=x.png"}, 1, "unknown option: --land=x.png"},
        {{"--"}, 1, "unknown option: --"},
        {{"--until", "nothing", "--until", "land"}, 1, "unknown step for --until: nothing"},
        {{"--check"}, 1, "option --check needs a value"},
        {{"--check", ""}, 1, "not a folder: "},
        {{"--check", "x", "--error-map=e.png"}, 1, "not --error-map=e.png"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(c.args, out, err), c.status) << c.args[0];
        // An empty errorPart is found at position 0 of any text, so this line demands nothing of
        // the error stream for --help.
        EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
        if (c.status == 0) {
            EXPECT_NE(out.str().find("Usage: vellmark-cli"), std::string::npos);
        }
    }
}

// --timings lists each step that ran, in order, with the total and the peak
// memory; without it the run prints nothing on standard output.
TEST(RunnerOptions, TimingsListTheStepsThatRan)
{
    for (bool timings : {false, true}) {
        std::vector<std::string> args = {"--until", "terrain-input"};
        if (timings)
            args.push_back("--timings");
        std::ostringstream out, err;
        ASSERT_EQ(RunCommandLine(args, out, err), 0) << err.str();
        const std::string text = out.str();
        if (!timings) {
            EXPECT_EQ(text, "");
            continue;
        }
        // The line break, the two spaces and the space after the name make each search match a
        // table row, not the same word elsewhere.
        const std::size_t land = text.find("\n  land ");
        const std::size_t terrain = text.find("\n  terrain-input ");
        const std::size_t total = text.find("\n  total ");
        ASSERT_NE(land, std::string::npos) << text;
        ASSERT_NE(terrain, std::string::npos) << text;
        ASSERT_NE(total, std::string::npos) << text;
        EXPECT_LT(land, terrain);
        EXPECT_LT(terrain, total);
        // The provinces step lies beyond --until, so it must not be listed.
        EXPECT_EQ(text.find("provinces"), std::string::npos) << text;
#if defined(__linux__)
        // The peak follows the table, as a whole number of megabytes.
        const std::size_t peak = text.find("\nPeak memory: ");
        ASSERT_NE(peak, std::string::npos) << text;
        EXPECT_LT(total, peak);
        // The text searched for is 14 characters long, so the number starts there; stol stops at
        // the space before MB.
        EXPECT_GT(std::stol(text.substr(peak + 14)), 0) << text;
        EXPECT_EQ(text.substr(text.size() - 4), " MB\n") << text;
#endif
    }
}

TEST(RunnerOptions, TimingsTableAddsUpTheSteps)
{
    // Both times and their sum, 0.25 + 1.5 = 1.75, are exact in binary, so no rounding can change
    // the three decimals.
    EXPECT_EQ(TimingsText({{"land", 0.25}, {"export", 1.5}}),
              "Step timings (wall clock, seconds):\n"
              "  land               0.250\n"
              "  export             1.500\n"
              "  total              1.750\n");
}

} // namespace
} // namespace vm::cli
