/*
 * Runs the program as a child process and gives the tests the files, maps and readers to judge it
 * by. A SimProcess sends the child's output to temporary files; a test may signal or poll it, and
 * then Wait or WaitAtMost hands the exit status to Collect, which reads those files into a SimRun.
 * A process can be collected only once, since Collect gives up its id and files. The fixture gives
 * each test its own directory, and the map builders draw small worlds with known contents.
 */
#include "SimCliSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Bmp.h"
#include "Legend.h"

namespace kestrava::simcli_test {
namespace {

// Takes over the file and closes it, so the caller must drop its pointer. The rewind is needed
// because the child wrote through the same file offset and left it at the end.
std::string Slurp(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

}  // namespace

// Blocks until the program ends, with no time limit.
SimRun RunSim(const std::vector<std::string>& args) { return SimProcess(args).Wait(); }

SimRun RunSimAt(const std::string& program, const std::vector<std::string>& args) {
  return SimProcess(args, std::nullopt, program).Wait();
}

// The -1 means that no descriptor was given, so standard output is captured in out_.
SimProcess::SimProcess(const std::vector<std::string>& args, std::optional<uid_t> user,
                       const std::string& program) {
  Start(args, user, program, -1);
}

// Standard output goes to the caller's descriptor, so the out of the collected SimRun stays empty.
// The descriptor is not closed here.
SimProcess::SimProcess(const std::vector<std::string>& args, OutputTo output) {
  Start(args, std::nullopt, KESTRAVA_SIM_EXE, output.standardOutput);
}

void SimProcess::Start(const std::vector<std::string>& args, std::optional<uid_t> user,
                       const std::string& program, int standardOutput) {
  out_ = std::tmpfile();
  err_ = std::tmpfile();
  if (out_ == nullptr || err_ == nullptr) throw std::runtime_error("tmpfile failed");
  // The arguments are built before the fork, so the child need not allocate. cargv points into the
  // strings of argv, which must not change or go away before execv.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  // execv finds the end of the list by this null pointer.
  cargv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // An empty standard input keeps the program from waiting on the terminal of the test run.
    const int nullIn = ::open("/dev/null", O_RDONLY);
    ::dup2(nullIn, STDIN_FILENO);
    ::dup2(standardOutput >= 0 ? standardOutput : ::fileno(out_), STDOUT_FILENO);
    ::dup2(::fileno(err_), STDERR_FILENO);
    // The test's own dispositions (an ignored SIGPIPE) must not reach the program.
    std::signal(SIGPIPE, SIG_DFL);
    // The order matters: once setuid has given up root, the groups could no longer be changed. The
    // user's number serves as the group's too. Exit code 126 marks a failure here and 127 a failed
    // execv; _exit skips the exit handlers and buffers inherited from the test.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
      ::_exit(126);
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
}

// Kills and reaps a child that was never collected, so that a failed test leaves no process
// behind. After Collect the id is -1 and the files are null, and nothing is left to do.
SimProcess::~SimProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ != nullptr) std::fclose(out_);
  if (err_ != nullptr) std::fclose(err_);
}

// Call this only before the process is collected: afterwards pid_ is -1, which kill takes to mean
// every process it may signal.
void SimProcess::Signal(int signal) const { ::kill(pid_, signal); }

SimRun SimProcess::Wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  return Collect(status);
}

// WNOHANG makes waitpid return 0 while the child runs and its id once it has ended, with status
// filled in. On a timeout the child keeps running, so the caller can signal it or wait again.
std::optional<SimRun> SimProcess::WaitAtMost(double seconds) {
  int status = 0;
  const bool ended = PollUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
  if (!ended) return std::nullopt;
  return Collect(status);
}

bool SimProcess::Sleeping() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The state follows the command's name in parentheses.
  const std::size_t close = stat.rfind(')');
  // The last parenthesis is sought because the name may contain one itself. In "42 (kestrava-sim)
  // S 1" the state stands two places after it. If the stat file can't be read, the text is empty
  // and the answer is false.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

SimRun SimProcess::Collect(int status) {
  pid_ = -1;
  SimRun run;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // A child ended by a signal gets the shell's form of exit code: signal 9 gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = Slurp(out_);
  run.err = Slurp(err_);
  // Slurp has closed both files; clearing the pointers keeps the destructor from closing them
  // again.
  out_ = err_ = nullptr;
  return run;
}

// The condition is tested before the clock, so it is tried at least once even with zero seconds.
// The steady clock keeps a change of the system time from moving the deadline.
bool PollUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // program is started on it.
  std::ofstream(path, std::ios::binary) << text;
}

void WriteMap(const std::filesystem::path& path, const Raster& map) {
  const auto bytes = WriteBmp(map);
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

Raster ReadMap(const std::filesystem::path& path) {
  const std::string text = ReadText(path);
  return ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                 path.string());
}

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(ReadText(path));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream fieldsIn(line);
    for (std::string field; std::getline(fieldsIn, field, ',');) fields.push_back(field);
    // getline yields nothing after a trailing comma, so the empty last field is added by hand:
    // "a,b," gives three fields. Quotes have no special meaning here.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    lines.push_back(fields);
  }
  return lines;
}

// A file that can't be loaded gives a null image, not an exception, so callers check isNull or the
// size.
QImage LoadImage(const std::filesystem::path& path) {
  QImage image;
  image.load(QString::fromStdString(path.string()));
  return image;
}

std::string FinalSeed(const std::string& summary) {
  const std::string label = "final seed  ";
  const auto at = summary.find(label);
  if (at == std::string::npos) return "";
  const auto start = at + label.size();
  // Reads to the end of the line. With no newline the count is very large and substr stops at the
  // end of the text.
  return summary.substr(start, summary.find('\n', start) - start);
}

// Counts the cells of each faction, leaving out the top and bottom rows. Faction n is tallied at
// index n - 1.
Census CountSweptRows(const Raster& map) {
  Census counts{};
  for (int y = 1; y + 1 < map.Height(); ++y) {
    for (int x = 0; x < map.Width(); ++x) {
      for (const Faction& f : kFactions) {
        if (map.Pixel(x, y) == f.colour) ++counts[f.number - 1];
      }
    }
  }
  return counts;
}

Raster BoxedMap() {
  Raster map(46, kFactionCount + 2, kSea);
  for (const Faction& f : kFactions) {
    // Faction n gets n cells in column 2n + 1: faction 3 fills rows 1 to 3 of column 7. The even
    // columns between stay sea, so no two factions touch.
    for (int y = 1; y <= f.number; ++y) map.SetPixel(2 * f.number + 1, y, f.colour);
  }
  // These two cells lie in the top and bottom rows, which CountSweptRows skips, so they don't add
  // to its counts.
  map.SetPixel(44, 0, kFactions[2].colour);
  map.SetPixel(44, map.Height() - 1, kFactions[19].colour);
  return map;
}

Raster LivelyMap() {
  Raster map(24, 16, kOpenLand);
  for (int x = 0; x < map.Width(); ++x) {
    map.SetPixel(x, 0, kSea);
    map.SetPixel(x, map.Height() - 1, kSea);
  }
  for (int y = 0; y < map.Height(); ++y) {
    map.SetPixel(0, y, kSea);
    map.SetPixel(map.Width() - 1, y, kSea);
  }
  // A wall of sea splits the land in two, with one route cell at row 7 as the only gap.
  for (int y = 1; y < 15; ++y) map.SetPixel(12, y, y == 7 ? kRoute : kSea);
  for (int x = 4; x < 8; ++x) map.SetPixel(x, 10, kMountain);
  // Three factions start west of the wall and two east of it, each with a single cell.
  map.SetPixel(2, 2, kFactions[0].colour);
  map.SetPixel(9, 3, kFactions[3].colour);
  map.SetPixel(5, 12, kFactions[7].colour);
  map.SetPixel(20, 4, kFactions[13].colour);
  map.SetPixel(16, 13, kFactions[19].colour);
  map.SetPixel(18, 9, kSkip);
  map.SetPixel(7, 7, kWanderer);
  return map;
}

void SimCliTest::SetUp() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kestrava-simcli-XXXXXX").string();
  // mkdtemp writes the unique name over the six X's in place, so pattern then holds the path of a
  // new directory that no other test shares.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

void SimCliTest::TearDown() { std::filesystem::remove_all(dir_); }

std::vector<std::string> SimCliTest::FilesInDir() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because the iterator promises no order. A subdirectory is listed by its name, without
  // its contents.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kestrava::simcli_test
