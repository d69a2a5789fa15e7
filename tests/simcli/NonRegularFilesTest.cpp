// Only regular files are read: a FIFO with no writer, a device or a folder given as a map or a
// summary is refused at once, without waiting or reading; a link to a regular file is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

TEST_F(SimCliTest, MapsAndSummariesThatAreNotRegularFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder"));
  std::filesystem::create_symlink(Path("fifo"), Path("link-to-fifo"));
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases{
      {{"--map", Path("fifo")}, "fifo: is a FIFO, not a regular file"},
      {{"--map", Path("link-to-fifo")}, "link-to-fifo: is a FIFO, not a regular file"},
      {{"--map", "/dev/zero"}, "/dev/zero: is a character device, not a regular file"},
      {{"--map", Path("folder")}, "folder: is a directory"},
      {{"--tally", Path("fifo")}, "fifo: is a FIFO, not a regular file"},
      {{"--tally", "/dev/zero"}, "/dev/zero: is a character device, not a regular file"},
      {{"--tally", Path("folder")}, "folder: is a directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--generations", "1", "--quiet"});
    SimProcess run(args);
    const auto ended = run.WaitAtMost(5);
    ASSERT_TRUE(ended) << c.args[1] << ": still waiting after 5 s";
    EXPECT_EQ(ended->exitCode, 1) << c.args[1];
    EXPECT_NE(ended->err.find(c.said), std::string::npos) << ended->err;
  }
}

TEST_F(SimCliTest, ALinkToARegularMapIsRead) {
  WriteMap(Path("map.bmp"), LivelyMap());
  std::filesystem::create_symlink(Path("map.bmp"), Path("link.bmp"));
  const SimRun run =
      RunSim({"--map", Path("link.bmp"), "--generations", "0", "--out", Path("o.bmp"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadMap(Path("o.bmp")), LivelyMap());
}

}  // namespace
}  // namespace kestrava::simcli_test
