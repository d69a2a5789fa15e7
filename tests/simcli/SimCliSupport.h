#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Raster.h"
#include "Sweep.h"

namespace kestrava::simcli_test {

struct SimRun {
  int exitCode = -1;  // 128 + the signal when one ended it
  int signal = 0;     // the signal that ended it, 0 when it exited
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs the built kestrava-sim with these arguments; standard input is empty.
SimRun RunSim(const std::vector<std::string>& args);
// The same with a copy of it at `program`.
SimRun RunSimAt(const std::string& program, const std::vector<std::string>& args);

// kestrava-sim running while the test watches it, optionally as another user.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args, std::optional<uid_t> user = {},
                      const std::string& program = KESTRAVA_SIM_EXE);
  // With standard output on `standardOutput` (a pipe the test holds) instead of a file.
  struct OutputTo {
    int standardOutput;
  };
  SimProcess(const std::vector<std::string>& args, OutputTo output);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  void Signal(int signal) const;
  SimRun Wait();
  // Waits at most `seconds`; nullopt (the program is then killed) if it had not ended.
  std::optional<SimRun> WaitAtMost(double seconds);
  // Whether the program's main thread sleeps, as it does while it waits on a pipe.
  bool Sleeping() const;

 private:
  void Start(const std::vector<std::string>& args, std::optional<uid_t> user,
             const std::string& program, int standardOutput);
  SimRun Collect(int status);

  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

// Waits up to `seconds` for `done`; false if it never came.
bool PollUntil(const std::function<bool()>& done, double seconds = 20);

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);
void WriteMap(const std::filesystem::path& path, const Raster& map);
Raster ReadMap(const std::filesystem::path& path);

// Pictures through Qt, independent of the simulator's own PNG code.
QImage LoadImage(const std::filesystem::path& path);  // a null image if unreadable

// The census CSV split into lines of fields; the header is line 0.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path);

// Faction pixels in rows 1 to H - 2, the rows a sweep visits.
Census CountSweptRows(const Raster& map);

// Sea all round; faction k holds k pixels in column 2k + 1, rows 1 to k, with nothing it
// could spread to. Two more faction pixels sit in the top and bottom rows, which are never
// swept, so they must never be counted.
Raster BoxedMap();

// A small world where everything moves: open land, a route, mountains, several factions and
// a wanderer inside a sea frame.
Raster LivelyMap();

// The seed the summary prints after the last generation.
std::string FinalSeed(const std::string& summary);

// Each test gets a fresh folder of its own, removed afterwards.
class SimCliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> FilesInDir() const;

  std::filesystem::path dir_;
};

}  // namespace kestrava::simcli_test
