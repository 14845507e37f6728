// Starting outside programs: captured output, exit codes, time limits, detached launches.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// True while the process exists and has not ended (a zombie has ended).
bool Alive(pid_t pid) {
  // The line starts with the pid, the name in parentheses and the state letter, so splitting at
  // blanks works for a name without one, such as (sleep). Once the process has been reaped the
  // file is gone, the read fails and the answer is false.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return false;
  return state != "Z" && state != "X";
}

TEST(RunProcessTest, CapturesStandardOutputAndErrorTogetherWithTheExitCode) {
  struct Case {
    std::vector<std::string> argv;
    int exitCode;
    std::string output;
  };
  // printf reuses its format for each remaining argument, so the last case prints its three
  // arguments one by one, with $HOME unexpanded.
  for (const auto& [argv, exitCode, output] : std::vector<Case>{
           {{"/bin/sh", "-c", "echo out; echo err >&2"}, 0, "out\nerr\n"},
           {{"sh", "-c", "printf 'no newline'; exit 7"}, 7, "no newline"},
           {{"printf", "%s|", "two words", "$HOME", "'quoted'"}, 0, "two words|$HOME|'quoted'|"},  // no shell
       }) {
    ProcessResult result = RunProcessCapture(argv, 5000);
    EXPECT_TRUE(result.started) << argv[0];
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, exitCode) << argv.back();
    EXPECT_EQ(result.output, output) << argv.back();
    EXPECT_EQ(result.Succeeded(), exitCode == 0);
  }
}

TEST(RunProcessTest, CapturesOutputLargerThanOnePipeBuffer) {
  // A Linux pipe holds 64 KiB by default, so the child blocks unless its output is read while it
  // runs. Waiting for the exit first would end in the time limit.
  ProcessResult result = RunProcessCapture({"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x"}, 10000);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, std::string(300000, 'x'));
}

TEST(RunProcessTest, AMissingProgramIsNotStarted) {
  ProcessResult result = RunProcessCapture({"kodiva-no-such-program"}, 1000);
  EXPECT_FALSE(result.started);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(RunProcessCapture({}, 1000).started);
}

TEST(RunProcessTest, ATimeOutKillsTheProgramAndEverythingItStarted) {
  TempDir dir;
  std::string pidFile = dir / "grandchild.pid";
  // The child starts a grandchild that keeps the output open, then waits for it.
  ProcessResult result =
      RunProcessCapture({"/bin/sh", "-c", "sleep 30 & echo $! > '" + pidFile + "'; echo started; wait"}, 300);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.output, "started\n");
  // The shell writes the pid before it prints "started", so with that output captured the file is
  // complete.
  pid_t grandchild = std::stoi(testing::ReadText(pidFile));
  // Waits at most 2 seconds (200 times 10 ms), since a killed process can take a moment to
  // disappear.
  for (int i = 0; i < 200 && Alive(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Alive(grandchild)) << "the grandchild survived the time-out";
}

TEST(RunProcessTest, NoLimitWaitsForTheProgram) {
  // A limit of 0 means no limit, not a time-out at once.
  ProcessResult result = RunProcessCapture({"/bin/sh", "-c", "sleep 0.3; echo done"}, 0);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "done\n");
}

TEST(RunProcessTest, ADetachedLaunchReturnsWithoutWaitingAndReportsAMissingProgram) {
  TempDir dir;
  testing::FakePrograms tools(dir.Path() / "bin");
  // The file appears only after a second, so a launch that returns at once cannot find it yet. The
  // quotes around $1 keep the address with its blank in one piece.
  tools.Add("slow-opener", "sleep 1; echo \"$1\" > '" + (dir / "opened") + "'");
  EXPECT_TRUE(LaunchDetached({"slow-opener", "https://kodiva.co.ke/a b"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "opened")) << "the launch waited for the program";
  EXPECT_EQ(testing::AwaitFile(dir / "opened"), "https://kodiva.co.ke/a b\n");
  EXPECT_FALSE(LaunchDetached({"kodiva-no-such-program"}));
  // A newly written file has no execute permission, so this program exists but cannot be run,
  // which must be reported just like a missing one.
  std::ofstream(dir / "bin/not-executable") << "#!/bin/sh\n";
  EXPECT_FALSE(LaunchDetached({"not-executable"}));
}

}  // namespace
}  // namespace kodiva
