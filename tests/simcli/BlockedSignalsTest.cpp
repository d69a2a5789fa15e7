// The first SIGINT or SIGTERM ends a write or an open that waits on a pipe or a FIFO nobody
// reads: within a second, with a message and the signal's exit status, leaving nothing behind.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

struct Blocked {
  const char* name;
  int signal;
  const char* said;
};

void PrintTo(const Blocked& b, std::ostream* os) { *os << b.name; }

class BlockedOnPipe : public SimCliTest, public ::testing::WithParamInterface<Blocked> {};

TEST_P(BlockedOnPipe, FirstSignalEndsTheWaitWithinASecond) {
  const Blocked& c = GetParam();
  WriteMap(Path("map.bmp"), LivelyMap());
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // A pipe the test holds open and never reads.
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const std::string name = c.name;
  std::vector<std::string> args{"--map",         Path("map.bmp"), "--seed",   "4",
                                "--generations", "2000000000",    "--census", Path("c.csv")};
  if (name == "CensusToAFullPipe") args.back() = "-";
  if (name == "OutToAFifoWithoutReader") args.insert(args.end(), {"--out", Path("fifo")});
  SimProcess run(args, SimProcess::OutputTo{pipe[1]});
  ::close(pipe[1]);
  // Waiting: asleep for a while, and for the census with the pipe full.
  const int capacity = ::fcntl(pipe[0], F_GETPIPE_SZ);
  int asleepPolls = 0;
  const bool waiting = PollUntil(
      [&] {
        int held = 0;
        ::ioctl(pipe[0], FIONREAD, &held);
        const bool blocked = run.Sleeping() && (name != "CensusToAFullPipe" || held >= capacity);
        asleepPolls = blocked ? asleepPolls + 1 : 0;
        return asleepPolls >= 60;  // about 300 ms
      },
      30);
  ASSERT_TRUE(waiting) << "never waited on the pipe";
  run.Signal(c.signal);
  const auto start = std::chrono::steady_clock::now();
  const auto ended = run.WaitAtMost(5);
  ::close(pipe[0]);
  ASSERT_TRUE(ended) << "still waiting 5 s after the signal";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(ended->signal, 0) << ended->err;
  EXPECT_EQ(ended->exitCode, 128 + c.signal) << ended->err;
  EXPECT_NE(ended->err.find(c.said), std::string::npos) << ended->err;
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"fifo", "map.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, BlockedOnPipe,
                         ::testing::Values(Blocked{"CensusToAFullPipe", SIGTERM,
                                                   "standard output: writing stopped by signal"},
                                           Blocked{"OutToAFifoWithoutReader", SIGINT,
                                                   "fifo: waiting for a reader stopped by signal"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace kestrava::simcli_test
