/*
 * Runs the command-line runner in-process and checks its exit status, its error text and the map
 * files in the output folder. The fixture gives each test a scratch folder with a saved land map;
 * RunCli runs the arguments, and written() reads a result back. In these tests status 1 goes with
 * a rejected option and no land map, while 2 goes with a step or a write that failed, possibly
 * after earlier maps were saved. Memory failures are injected through a process-wide hook that has
 * to be cleared after use.
 */
#include "cli/Runner.h"
#include "core/HandlerGuard.h"
#include "imaging/Palettes.h"
#include "support/ScratchDir.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#if defined(__linux__)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>
#include <sstream>

namespace vm {
namespace {

// The fourth channel becomes 0, which a three-channel image ignores.
cv::Scalar Bgr(const cv::Vec3b& c)
{
    return cv::Scalar(c[0], c[1], c[2]);
}

// 128 x 64: sea with a land block holding a lake.
cv::Mat SmallWorld()
{
    cv::Mat land(64, 128, CV_8UC3, Bgr(colour::Sea));
    // Land covers columns 40 to 99 and rows 10 to 49. The lake, columns 60 to 69 and rows 20 to
    // 29, is painted last or the land would cover it.
    land(cv::Rect(40, 10, 60, 40)).setTo(Bgr(colour::Land));
    land(cv::Rect(60, 20, 10, 10)).setTo(Bgr(colour::Lake));
    return land;
}

struct CliRun {
    int status;
    std::string err;
};

// Standard output is dropped; the tests judge a run by its status and standard error.
CliRun RunCli(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunCommandLine(args, out, err);
    return {status, err.str()};
}

// dir must stay the first member, since the initialisers of land and out use it. out is only a
// path here; no folder is made for it.
struct RunnerInputs : ::testing::Test {
    test::ScratchDir dir;
    std::string land = dir.write("land.png", SmallWorld());
    std::string out = dir.file("out");

    // Gives an empty image when the file is missing or unreadable, so check that before reading
    // pixels.
    cv::Mat written(const std::string& name) const { return cv::imread(out + "/" + name, cv::IMREAD_UNCHANGED); }
};

TEST_F(RunnerInputs, InputStepsWriteTheirMaps)
{
    const CliRun r = RunCli({"--land", land, "--until", "boundary", "--out", out});
    EXPECT_EQ(r.status, 0) << r.err;

    const cv::Mat landBack = written("land.bmp");
    ASSERT_FALSE(landBack.empty());
    // A largest difference of 0 means that every channel of every pixel came back unchanged, the
    // lake included.
    EXPECT_EQ(cv::norm(landBack, SmallWorld(), cv::NORM_INF), 0);

    const cv::Mat terrain = written("terrain_input.bmp"); // Generate Plains World by default
    ASSERT_EQ(terrain.size(), cv::Size(128, 64));
    // at() takes the row first: row 15, column 45 is land outside the lake, and row 25, column 65
    // is inside the lake, which comes out as ocean.
    EXPECT_EQ(terrain.at<cv::Vec3b>(15, 45), colour::Plains);
    EXPECT_EQ(terrain.at<cv::Vec3b>(25, 65), colour::Ocean);

    const cv::Mat sizes = written("province_size.bmp"); // Mercator by default
    ASSERT_EQ(sizes.size(), cv::Size(128, 64));
    // A land pixel on the middle row is 0 in all channels; the sea corner has only the blue
    // channel set.
    EXPECT_EQ(sizes.at<cv::Vec3b>(32, 45), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(sizes.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));
}

TEST_F(RunnerInputs, DroppedInputsAndOptions)
{
    cv::Mat terrain(64, 128, CV_8UC3, Bgr(colour::Forest));
    const std::string terrainPath = dir.write("terrain.png", terrain);
    const std::string boundary = dir.write("boundary.png", cv::Mat(64, 128, CV_8UC3, cv::Scalar(255, 255, 255)));
    const std::string wrongSize = dir.write("small.png", cv::Mat(64, 64, CV_8UC3, cv::Scalar(255, 255, 255)));
    cv::Mat islands = SmallWorld();
    // One land pixel alone in the sea, for the small-island check to refuse.
    islands.at<cv::Vec3b>(2, 2) = colour::Land;

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        // Tells a run that stopped at or before the land step from one that failed later, with
        // land.bmp already saved.
        bool landWritten;
        // The empty default is found in any text, so cases without a message pass that check.
        const char* errorPart = "";
    };
    // LandMinSize=40 lies within 5 to 500, so the option is accepted and the run fails only at the
    // province-size step, with status 2 and the land map written. LandMinSize=4 is refused as an
    // option, with status 1 and no map.
    const Case cases[] = {
        {"dropped inputs", {"--land", land, "--terrain-input", terrainPath, "--province-size", "uniform",
                            "--boundary", boundary, "--until", "boundary"}, 0, true},
        {"boundary of another size", {"--land", land, "--boundary", wrongSize, "--until", "boundary"}, 2, true},
        {"land sides not multiples of 64",
         {"--land", dir.write("odd.png", cv::Mat(64, 100, CV_8UC3, Bgr(colour::Sea))), "--until", "land"}, 2, false},
        {"island check on", {"--land", dir.write("islands.png", islands), "--set", "checkBoxSmallIsland=1",
                             "--until", "land"}, 2, false},
        {"island check on, a clean map", {"--land", land, "--set", "checkBoxSmallIsland=1", "--until", "land"}, 0,
         true},
        {"minimum above maximum", {"--land", land, "--set", "LandMinSize=40", "--until", "province-size"}, 2, true},
        {"unknown control", {"--land", land, "--set", "NoSuchControl=1"}, 1, false, "unknown control: NoSuchControl"},
        {"value out of range", {"--land", land, "--set", "MinIslandSize=1001"}, 1, false, "outside 8 to 1000"},
        {"value below range", {"--land", land, "--set", "LandMinSize=4"}, 1, false, "outside 5 to 500"},
        {"not a number", {"--land", land, "--set", "MinIslandSize=ten"}, 1, false, "not a number"},
        {"spaces around a number", {"--land", land, "--set", "MinIslandSize= 12 ", "--until", "land"}, 0, true},
    };
    for (const Case& c : cases) {
        // Otherwise a land.bmp from the case before would still be there and hide a missing write.
        std::filesystem::remove_all(out);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", out});
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_EQ(std::filesystem::exists(out + "/land.bmp"), c.landWritten) << c.what;
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << c.what << "\n" << r.err;
    }
}

TEST_F(RunnerInputs, FailedWritesEndWithStatusTwo)
{
    const std::string file = dir.write("a_file.png", SmallWorld());
    // A folder where the map file should go cannot be written over, even by root.
    const std::string blocked = dir.file("blocked");
    std::filesystem::create_directories(blocked + "/land.bmp");
    struct Case {
        const char* what;
        std::string out;
        int status;
        const char* errorPart;
    };
    // The second case puts --out on an existing file, the third below one; in the last the folder
    // exists but land.bmp inside it is itself a folder, so only the save fails.
    const Case cases[] = {
        {"a folder that can be made", dir.file("made/here"), 0, ""},
        {"--out names a file", file, 2, "Output Error"},
        {"a folder inside a file", file + "/below", 2, "Output Error"},
        {"a map file that cannot be written", blocked, 2, "Save Error: The file could not be written"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli({"--land", land, "--until", "land", "--out", c.out});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << c.what << "\n" << r.err;
    }
}

TEST_F(RunnerInputs, MemoryErrorInAStepIsReportedAndItsMapNotWritten)
{
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* cause;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "there is not enough memory."},
        {"OpenCV out of memory",
         [] { CV_Error(cv::Error::StsNoMem, "Failed to allocate 45000000000 bytes"); },
         "there is not enough memory."},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(out);
        // The hook receives the handler's name and throws for the Mercator step only, so the land
        // and terrain steps before it finish normally. It holds a reference to c, so it must be
        // cleared before this iteration ends.
        SetHandlerFaultHook([&](const std::string& handler) {
            if (handler == "ProvSizeMerc_Pressed")
                c.fault();
        });
        const CliRun r = RunCli({"--land", land, "--until", "boundary", "--out", out});
        SetHandlerFaultHook(nullptr);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find("Memory Error: The Province Size Input step stopped on a 128 x 64 map: " +
                             std::string(c.cause)),
                  std::string::npos)
            << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("the province-size step left its map invalid"), std::string::npos) << r.err;
        // Maps finished before the failing step are still written; only the failed step's own map
        // is left out.
        EXPECT_TRUE(std::filesystem::exists(out + "/land.bmp")) << c.what;
        EXPECT_TRUE(std::filesystem::exists(out + "/terrain_input.bmp")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out + "/province_size.bmp")) << c.what;
    }
}

#if defined(__linux__)
// The address space this process has taken, in bytes.
std::uint64_t AddressSpaceBytes()
{
    // The first field of statm is the total program size, counted in pages, hence the
    // multiplication by the page size.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}
#endif

// A step stops for want of memory and the machine then has none left for
// writing the maps that exist: each failed write is a message, the runner ends
// with status 2 (not an abort), and no map file is left half-written. In a
// child whose address space is capped right after the step fails.
TEST_F(RunnerInputs, NoMemoryLeftForWritingTheMapsIsAMessageAndStatusTwo)
{
#if !defined(__linux__)
    GTEST_SKIP() << "needs an address-space limit of a child process";
#else
    cv::Mat big;
    // Nearest-neighbour scaling keeps the exact palette colours, where blending would make new
    // ones. Both sides grow 64 times, so they remain multiples of 64.
    cv::resize(SmallWorld(), big, {8192, 4096}, 0, 0, cv::INTER_NEAREST); // 96 MB to encode per map
    const std::string bigLand = dir.write("big_land.png", big);
    const std::string report = dir.file("report.txt");
    // The memory cap and the hook are set in the child alone, so the test process and later tests
    // keep their own limits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every large block gets address space of its own and gives it back
        // when freed, so the cap binds the writes.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        SetHandlerFaultHook([](const std::string& handler) {
            if (handler != "ProvSizeMerc_Pressed")
                return;
            // The soft limit leaves 4 MB above what is in use now, far below the 96 MB of one map.
            // The hard limit stays unlimited so that the child can lift the cap again.
            const rlimit cap{AddressSpaceBytes() + (4u << 20), RLIM_INFINITY};
            setrlimit(RLIMIT_AS, &cap);
            throw std::bad_alloc();
        });
        const CliRun r = RunCli({"--land", bigLand, "--until", "boundary", "--out", out});
        // The cap is lifted before the report is written, so that the report itself does not run
        // out of memory.
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &none);
        // The temporary stream closes at the end of this statement, which flushes the report
        // before _exit.
        std::ofstream(report) << r.status << "\n" << r.err;
        // Leaves at once, so the child neither returns into the test runner nor runs its exit
        // handlers.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An abort would end the child by a signal and fail here, before the report is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the runner was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const std::string said = test::ReadFile(report);
    // rfind from position 0 can match only at the start, so this checks the status on the first
    // line.
    EXPECT_EQ(said.rfind("2\n", 0), 0u) << said;
    // province_size.bmp is not in this list because its step failed, so there was no map to write.
    for (const char* map : {"land.bmp", "terrain_input.bmp"})
        EXPECT_NE(said.find("Memory Error: The file could not be written: there is not enough memory to encode the "
                            "8192 x 4096 map. Nothing was written to:\\n" + out + "/" + map),
                  std::string::npos)
            << said;
    EXPECT_FALSE(std::filesystem::exists(out + "/land.bmp"));
    EXPECT_FALSE(std::filesystem::exists(out + "/terrain_input.bmp"));
#endif
}

} // namespace
} // namespace vm
