// The export as separate runner processes see it: killed at any moment, and
// two at once on the same mod. The runner is started as a child process
// (VELLMARK_CLI) on a small world, from the build folder like the other tests;
// the runs that are not killed or raced run it in this process, which is the
// same code without the start-up.
#include "cli/Runner.h"
#include "imaging/Palettes.h"
#include "support/ScratchDir.h"
#include "support/Sha256.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Tree = std::map<std::string, std::string>;

// Every file below a folder, relative path to the SHA-256 of its content;
// empty when the folder is missing.
Tree tree(const fs::path& root)
{
    Tree files;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = test::Sha256Hex(test::ReadFile(e.path().string()));
    return files;
}

std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> result;
    for (const auto& e : fs::directory_iterator(folder))
        result.insert(e.path().filename().string());
    return result;
}

// A runner started with its standard error on a pipe.
class RunnerProcess {
public:
    explicit RunnerProcess(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> all = {VELLMARK_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // With the memory setting the runner would otherwise restart itself for.
        std::vector<std::string> env = {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        err_ = fdopen(fds[0], "r");
    }
    ~RunnerProcess()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (err_)
            fclose(err_);
    }

    bool started() const { return pid_ > 0 && err_; }
    pid_t pid() const { return pid_; }

    // Reads standard error up to the end of a line holding marker; false when
    // the runner ended first.
    bool waitForLine(const std::string& marker)
    {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, err_)) {
            said_ += buffer;
            if (std::string(buffer).find(marker) != std::string::npos)
                return true;
        }
        return false;
    }
    // Waits for the end; the wait status.
    int wait()
    {
        if (waited_)
            return status_;
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, err_))
            said_ += buffer;
        waitpid(pid_, &status_, 0);
        waited_ = true;
        return status_;
    }
    const std::string& said() const { return said_; }

private:
    pid_t pid_ = -1;
    FILE* err_ = nullptr;
    std::string said_;
    int status_ = 0;
    bool waited_ = false;
};

bool exitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// The runner's run in this process: its exit status; what it said in said.
int run(const std::vector<std::string>& args, std::string* said = nullptr)
{
    std::ostringstream out, err;
    const int status = cli::RunCommandLine(args, out, err);
    if (said)
        *said = err.str();
    return status;
}

// The export's first and last lines: the small world gets the resolution
// warning as the export starts, and the message that it succeeded.
const char* const kExportStarts = "Warning: Mod exporting is designed to work at a resolution";
const char* const kExportEnds = "Success!: Your mod has been installed";
const char* const kAsked = "Mod Already Exists: A mod of the same name already exists";

// A small world (an island of the given shape), an old mod of another shape
// exported into a pristine game mod folder with the user's own changes and an
// older previous version, and the new mod the world gives.
class ExportProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        land = dir.write("land.png", island(40));
        const std::string oldLand = dir.write("old.png", island(30));
        fs::create_directories(dir.file("reference"));
        std::string said;
        ASSERT_EQ(run(runnerArgs(land, dir.file("reference")), &said), 0) << said;
        newMod = tree(dir.file("reference/Mod"));
        newDescriptor = test::ReadFile(dir.file("reference/Mod.mod"));

        fs::create_directories(dir.file("pristine"));
        for (int i = 0; i < 2; ++i) { // the second makes the first the older previous version
            ASSERT_EQ(run(runnerArgs(oldLand, dir.file("pristine"), {"--yes"}), &said), 0) << said;
            std::ofstream(dir.file("pristine/Mod/mine" + std::to_string(i) + ".txt")) << "the user's own file";
        }
        std::ofstream(dir.file("pristine/Mod.mod"), std::ios::app) << "# edited by hand\n";
        oldMod = tree(dir.file("pristine/Mod"));
        oldDescriptor = test::ReadFile(dir.file("pristine/Mod.mod"));
        ASSERT_NE(oldMod, newMod);
    }

    static cv::Mat island(int radius)
    {
        cv::Mat map(128, 256, CV_8UC3, cv::Scalar(colour::Sea));
        cv::ellipse(map, cv::Point(110, 64), cv::Size(radius * 2, radius), 0, 0, 360, cv::Scalar(colour::Land),
                    cv::FILLED);
        return map;
    }

    static std::vector<std::string> runnerArgs(const std::string& landPath, const std::string& modDir,
                                               const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--land", landPath, "--export", "Mod", "--mod-dir", modDir};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // The game's mod folder as it was before the export.
    void reset(const std::string& modDir) const
    {
        fs::remove_all(modDir);
        fs::copy(dir.file("pristine"), modDir, fs::copy_options::recursive);
    }

    test::ScratchDir dir;
    std::string land;
    Tree newMod, oldMod;
    std::string newDescriptor, oldDescriptor;
};

// SIGKILL at 20 moments spread over the export, from its first message to its
// last. After each, the mod folder and Mod.mod are the old or the new ones,
// byte for byte, and the next export succeeds and leaves only the mod, its
// descriptor and the previous version.
TEST_F(ExportProcesses, KilledAtAnyMomentLeavesTheOldModOrTheNewOne)
{
    const std::string modDir = dir.file("mods");
    // How long the export runs: the longest of three, and a fifth more, as a
    // busy machine makes runs vary; the last moments may come after the end.
    std::vector<double> lengths;
    for (int i = 0; i < 3; ++i) {
        reset(modDir);
        RunnerProcess runner(runnerArgs(land, modDir, {"--yes"}));
        ASSERT_TRUE(runner.waitForLine(kExportStarts)) << runner.said();
        const auto started = Clock::now();
        ASSERT_TRUE(runner.waitForLine(kExportEnds)) << runner.said();
        lengths.push_back(std::chrono::duration<double>(Clock::now() - started).count());
        ASSERT_TRUE(exitedWith(runner.wait(), 0)) << runner.said();
    }
    std::sort(lengths.begin(), lengths.end());
    const double length = lengths[2] * 1.2;

    int killedDuring = 0;
    std::string table;
    for (int moment = 0; moment < 20; ++moment) {
        const double after = length * (moment + 0.5) / 20;
        SCOPED_TRACE("killed " + std::to_string(static_cast<int>(after * 1000)) + " ms into the export");
        reset(modDir);
        RunnerProcess runner(runnerArgs(land, modDir, {"--yes"}));
        ASSERT_TRUE(runner.waitForLine(kExportStarts)) << runner.said();
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        kill(runner.pid(), SIGKILL);
        const int status = runner.wait();
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        killedDuring += killed ? 1 : 0;

        const Tree now = tree(modDir + "/Mod");
        const std::string descriptor = test::ReadFile(modDir + "/Mod.mod");
        EXPECT_TRUE(now == oldMod || now == newMod);
        EXPECT_TRUE(descriptor == oldDescriptor || descriptor == newDescriptor);
        std::string left;
        for (const std::string& n : names(modDir))
            left += " " + n;
        char line[512];
        const std::string& told = runner.said();
        const char* phase = told.find(kExportEnds) != std::string::npos ? "after Success!"
                            : told.find(kAsked) != std::string::npos  ? "after the question"
                                                                      : "before the question";
        std::snprintf(line, sizeof line, "%2d %6.1f ms  %-6s %-19s mod %s, Mod.mod %s; on disk:%s\n", moment + 1,
                      after * 1000, killed ? "killed" : "ended", phase, now == newMod ? "new" : "old",
                      descriptor == newDescriptor ? "new" : "old", left.c_str());
        table += line;

        std::string said;
        EXPECT_EQ(run(runnerArgs(land, modDir, {"--yes"}), &said), 0) << said;
        EXPECT_EQ(tree(modDir + "/Mod"), newMod);
        EXPECT_EQ(test::ReadFile(modDir + "/Mod.mod"), newDescriptor);
        const Tree previous = tree(modDir + "/Mod.previous");
        EXPECT_TRUE(previous == oldMod || previous == newMod);
        EXPECT_EQ(names(modDir), (std::set<std::string>{"Mod", "Mod.mod", "Mod.mod.previous", "Mod.previous"}));
    }
    std::printf("Export of %.1f ms (%.1f, %.1f, %.1f), killed at:\n%s", length * 1000, lengths[0] * 1000,
                lengths[1] * 1000, lengths[2] * 1000, table.c_str());
    // Kills must land while the export still runs, or the test shows nothing;
    // on a busy machine some runs end before their moment.
    EXPECT_GE(killedDuring, 5) << table;
}

// Two runners export the same mod at once: the second finds the first's lock,
// says so and changes nothing; the first goes on undisturbed.
TEST_F(ExportProcesses, TwoExportsOfOneModAtOnce)
{
    const std::string modDir = dir.file("mods");
    reset(modDir);
    RunnerProcess first(runnerArgs(land, modDir, {"--yes"}));
    ASSERT_TRUE(first.waitForLine(kAsked)) << first.said();
    kill(first.pid(), SIGSTOP); // holds the lock, in the middle of its export
    RunnerProcess second(runnerArgs(land, modDir, {"--yes"}));
    const int secondStatus = second.wait();
    kill(first.pid(), SIGCONT);
    EXPECT_TRUE(exitedWith(secondStatus, 2)) << second.said();
    EXPECT_NE(second.said().find("Export Error: Another export of \"Mod\" is running"), std::string::npos)
        << second.said();
    EXPECT_EQ(second.said().find(kAsked), std::string::npos);
    EXPECT_TRUE(exitedWith(first.wait(), 0)) << first.said();
    EXPECT_EQ(tree(modDir + "/Mod"), newMod);
    EXPECT_EQ(tree(modDir + "/Mod.previous"), oldMod);
    EXPECT_EQ(names(modDir), (std::set<std::string>{"Mod", "Mod.mod", "Mod.mod.previous", "Mod.previous"}));

    // Started together: whichever comes second is refused or runs after the
    // first; either way one complete new mod.
    reset(modDir);
    RunnerProcess a(runnerArgs(land, modDir, {"--yes"}));
    RunnerProcess b(runnerArgs(land, modDir, {"--yes"}));
    for (RunnerProcess* r : {&a, &b}) {
        const int status = r->wait();
        EXPECT_TRUE(exitedWith(status, 0) ||
                    (exitedWith(status, 2) && r->said().find("Another export of") != std::string::npos))
            << r->said();
    }
    EXPECT_EQ(tree(modDir + "/Mod"), newMod);
    EXPECT_EQ(names(modDir), (std::set<std::string>{"Mod", "Mod.mod", "Mod.mod.previous", "Mod.previous"}));
}

} // namespace
} // namespace vm
