// SIGINT and SIGTERM during a run: the generation under way finishes, every output is what an
// uninterrupted run of that many generations writes, the summary says how to resume, and the
// exit status tells the signal. A second signal removes the temporary files and ends at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string_view>

#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

bool HasTemporaryFile(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The rest of the first line of `text` that begins with `start`; none when no line does. (Not
// std::regex: GCC 12 warns falsely inside it under the sanitizers.)
std::optional<std::string> LineAfter(const std::string& text, std::string_view start) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(start)) return line.substr(start.size());
  return std::nullopt;
}

std::vector<std::string> Split(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The signal, and the threads of the interrupted run (its draws on a thread of their own or
// not): the shorter run and the rest are on one.
class Interrupted : public SimCliTest,
                    public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

TEST_P(Interrupted, OutputsEqualARunOfThatLengthAndTheRestResumes) {
  const auto [signal, threads] = GetParam();
  WriteMap(Path("map.bmp"), LivelyMap());
  const std::vector<std::string> switches{"--double", "1,14", "--favour"};
  auto withSwitches = [&](std::vector<std::string> args) {
    args.insert(args.end(), switches.begin(), switches.end());
    return args;
  };
  const std::string total = "3000";
  std::filesystem::create_directories(Path("a"));
  // Frames of every generation keep the run slow enough to stop early.
  SimProcess run(
      withSwitches({"--map", Path("map.bmp"), "--seed", "77", "--generations", total, "--threads",
                    threads, "--out", Path("a/out.png"), "--census", Path("a/c.csv"), "--plot",
                    Path("a/plot.png"), "--frames", Path("a/frames"), "--every", "1"}));
  ASSERT_TRUE(
      PollUntil([&] { return std::filesystem::exists(Path("a/frames/frame-0000000003.png")); }));
  run.Signal(signal);
  const SimRun stopped = run.Wait();
  ASSERT_EQ(stopped.signal, 0) << stopped.err;
  EXPECT_EQ(stopped.exitCode, 128 + signal) << stopped.err;

  const std::optional<std::string> stop = LineAfter(stopped.out, "interrupted at generation ");
  ASSERT_TRUE(stop) << stopped.out;
  const std::string ofTotal = " of " + total;
  ASSERT_TRUE(stop->ends_with(ofTotal)) << stopped.out;
  const std::string g = stop->substr(0, stop->size() - ofTotal.size());
  ASSERT_TRUE(!g.empty() && g.find_first_not_of("0123456789") == g.npos) << stopped.out;
  ASSERT_GE(std::stoi(g), 3);
  ASSERT_LT(std::stoi(g), std::stoi(total));
  EXPECT_NE(stopped.out.find("generations " + g + "\n"), std::string::npos) << stopped.out;
  EXPECT_FALSE(HasTemporaryFile(dir_));

  std::filesystem::create_directories(Path("b"));
  const SimRun shorter = RunSim(
      withSwitches({"--map", Path("map.bmp"), "--seed", "77", "--generations", g, "--out",
                    Path("b/out.png"), "--census", Path("b/c.csv"), "--plot", Path("b/plot.png"),
                    "--frames", Path("b/frames"), "--every", "1", "--quiet"}));
  ASSERT_EQ(shorter.exitCode, 0) << shorter.err;
  for (const char* file : {"out.png", "c.csv", "plot.png"}) {
    EXPECT_EQ(ReadText(Path("a/" + std::string(file))), ReadText(Path("b/" + std::string(file))))
        << file;
  }
  ASSERT_EQ(Names(Path("a/frames")), Names(Path("b/frames")));
  const std::string last = "frames/frame-" + std::string(10 - g.size(), '0') + g + ".png";
  EXPECT_EQ(ReadText(Path("a/" + last)), ReadText(Path("b/" + last)));

  // The printed command runs the rest; with it the run ends where one without a stop would.
  const std::optional<std::string> resumeLine = LineAfter(stopped.out, "resume      ");
  ASSERT_TRUE(resumeLine) << stopped.out;
  std::vector<std::string> resume = Split(*resumeLine);
  ASSERT_EQ(resume.front(), "kestrava-sim");
  resume.erase(resume.begin());
  resume.insert(resume.end(), {"--out", Path("rest.png"), "--quiet"});
  const SimRun rest = RunSim(resume);
  ASSERT_EQ(rest.exitCode, 0) << rest.err << *resumeLine;
  const SimRun whole =
      RunSim(withSwitches({"--map", Path("map.bmp"), "--seed", "77", "--generations", total,
                           "--out", Path("whole.png"), "--quiet"}));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(ReadText(Path("rest.png")), ReadText(Path("whole.png")));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM),
                                            ::testing::Values("1", "2")),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param) == SIGINT ? "Int" : "Term") +
                                  "OnThreads" + std::get<1>(test.param);
                         });

TEST_F(SimCliTest, QuietRunStillSaysWhereItWasInterrupted) {
  WriteMap(Path("map.bmp"), LivelyMap());
  SimProcess run({"--map", Path("map.bmp"), "--generations", "2000000000", "--quiet", "--frames",
                  Path("f"), "--every", "1"});
  ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(Path("f/frame-0000000001.png")); }));
  run.Signal(SIGINT);
  const SimRun stopped = run.Wait();
  EXPECT_EQ(stopped.exitCode, 130);
  EXPECT_EQ(stopped.out, "");
  EXPECT_NE(stopped.err.find("kestrava-sim: interrupted at generation "), std::string::npos)
      << stopped.err;
  EXPECT_NE(stopped.err.find("give --out FILE"), std::string::npos) << stopped.err;
}

// The final picture cannot be written while the FIFO it goes to is not read; a second signal
// then ends the run at once, and the census never committed leaves nothing behind.
TEST_F(SimCliTest, SecondSignalEndsAtOnceRemovingTemporaries) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SimProcess run({"--seed", "3", "--generations", "2000000000", "--out", Path("fifo"), "--census",
                  Path("c.csv")});
  auto censusTemporary = [&] {
    for (const std::string& name : FilesInDir())
      if (name.rfind(".c.csv.tmp-", 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(PollUntil(censusTemporary));
  run.Signal(SIGINT);
  // The picture is larger than a pipe holds, so the writer waits with the census still open.
  ::usleep(300 * 1000);
  EXPECT_TRUE(censusTemporary());
  run.Signal(SIGINT);
  const SimRun ended = run.Wait();
  ::close(reader);
  EXPECT_EQ(ended.signal, SIGINT) << ended.err;
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"fifo"});
}

}  // namespace
}  // namespace kestrava::simcli_test
