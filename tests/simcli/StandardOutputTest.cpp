// Standard output is an output like any other: a full device or a closed descriptor is one
// clear line on standard error and exit status 1, whatever was to be written there; and
// /dev/stdout is standard output, as "-" is.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SimCliSupport.h"
#include "TournamentSummary.h"

namespace kestrava::simcli_test {
namespace {

// Starts the simulator with a standard output that cannot take data and checks the failure from
// outside, then compares two spellings of a working one. The fork-and-exec helper returns a run
// with exitCode and err filled in; out stays empty, as there is nothing to read back. The
// parameterised test feeds it each command once per kind of breakage, after a healthy run has made
// the summary that --tally reads.
enum class Stdout { Full, Closed };

// Runs the simulator with standard output on /dev/full or closed; gives standard error.
SimRun RunWithBrokenStandardOutput(const std::vector<std::string>& args, Stdout how) {
  // A file rather than a pipe: the child can write any amount before anyone reads, so waiting for
  // its end first cannot deadlock.
  std::FILE* err = std::tmpfile();
  std::vector<std::string> argv{KESTRAVA_SIM_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers lead into argv's own strings, so argv must be complete before this loop; adding
  // to it later could move them.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const pid_t pid = ::fork();
  // The child leaves through _exit if execv fails, so the test's buffered output is not flushed
  // twice; the resulting 127 then fails the checks for status 1.
  if (pid == 0) {
    ::dup2(::fileno(err), STDERR_FILENO);
    // /dev/full opens normally and fails each write with ENOSPC, while a closed descriptor 1 is
    // free for a later open to take.
    if (how == Stdout::Full) {
      const int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  SimRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child's descriptor shares this file's offset, which now stands after its last message.
  std::rewind(err);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, err)) > 0;)
    run.err.append(buffer, got);
  std::fclose(err);
  return run;
}

class BrokenStandardOutput : public SimCliTest, public ::testing::WithParamInterface<Stdout> {};

TEST_P(BrokenStandardOutput, EveryCommandSaysSoAndFails) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun tournament = RunSim({"--map", Path("map.bmp"), "--seeds", "1-2", "--generations",
                                    "3", "--summary", Path("s.csv"), "--quiet"});
  ASSERT_EQ(tournament.exitCode, 0) << tournament.err;
  const std::string map = Path("map.bmp");
  const std::vector<std::vector<std::string>> commands{
      {"--map", map, "--generations", "2"},
      {"--map", map, "--generations", "2", "--census", "-"},
      {"--map", map, "--generations", "2", "--out", "-"},
      {"--map", map, "--seeds", "1-2", "--generations", "2"},
      {"--tally", Path("s.csv")},
      {"--help"},
  };
  for (const auto& args : commands) {
    const SimRun run = RunWithBrokenStandardOutput(args, GetParam());
    EXPECT_EQ(run.exitCode, 1) << args[args.size() - 1] << ": " << run.err;
    EXPECT_NE(run.err.find("standard output: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("write failed"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenStandardOutput,
                         ::testing::Values(Stdout::Full, Stdout::Closed), [](const auto& tested) {
                           return tested.param == Stdout::Full ? "DevFull" : "Closed";
                         });

// Standard output closed: an output file opened later must not take its place.
TEST_F(SimCliTest, ClosedStandardOutputIsNeverAnOutputFile) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun run = RunWithBrokenStandardOutput(
      {"--map", Path("map.bmp"), "--generations", "2", "--census", Path("c.csv")}, Stdout::Closed);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(ReadText(Path("c.csv")).find("final seed"), std::string::npos);
  // The header and one line for each of the two generations: the census is whole although the run
  // failed.
  EXPECT_EQ(ReadCsv(Path("c.csv")).size(), 3u);
}

TEST_F(SimCliTest, DevStdoutIsStandardOutputAsDashIs) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const SimRun dash =
      RunSim({"--map", Path("map.bmp"), "--seed", "5", "--generations", "4", "--census", "-"});
  const SimRun named = RunSim(
      {"--map", Path("map.bmp"), "--seed", "5", "--generations", "4", "--census", "/dev/stdout"});
  ASSERT_EQ(dash.exitCode, 0) << dash.err;
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out, dash.out);
  // With the census on standard output the run's own summary moves to standard error, so the CSV
  // can be piped on unmixed.
  EXPECT_EQ(named.out.find("final seed"), std::string::npos) << named.out;
  EXPECT_NE(named.err.find("final seed"), std::string::npos) << named.err;
  EXPECT_TRUE(FilesInDir() == std::vector<std::string>{"map.bmp"});
}

}  // namespace
}  // namespace kestrava::simcli_test
