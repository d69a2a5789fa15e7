// Where outputs may go: through symbolic links, into devices and FIFOs, over private files,
// beside leftovers of killed runs, onto a full disk, and twice to one file. Each case runs as
// the user the tests run as and, when that is root, also as an ordinary user (nobody). Root
// runs only inside a private mount namespace on a tmpfs of its own, so device nodes are made
// there and the real /dev is never touched.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "Files.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

namespace fs = std::filesystem;

// The id User() gives for the OrdinaryUser cases. The program is run under it, and the files a
// case plants are handed to it.
constexpr uid_t kNobody = 65534;
constexpr uid_t kSomeoneElse = 1234;  // owns files in the root cases

// Set up by main before any test runs.
struct Setting {
  // True when the effective user id is 0. Device() then makes its own nodes instead of naming
  // those in /dev, and the OrdinaryUser and full-disk cases can run.
  bool root = false;
  // Set only after unshare, the private remount and the tmpfs mount have all succeeded. While it
  // is false under root, SetUp skips each OutputCase.
  bool privateNamespace = false;
  // The step that failed and its errno text, for the skip message.
  std::string whyNoNamespace;
} setting;

enum class As { TestUser, OrdinaryUser };

// Uses lstat, so a symbolic link is described itself, not what it points to. A failed call records
// a test failure and returns a zeroed struct, whose mode matches no file type.
struct stat Stat(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) ADD_FAILURE() << path << ": " << std::strerror(errno);
  return st;
}

// The mask can only be read by setting it, so it is 0 for a moment and then put back. Do not call
// this while another thread may be creating files.
mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class OutputCase : public SimCliTest, public ::testing::WithParamInterface<As> {
 protected:
  // Both skips come before the base SetUp, so a skipped case plants no files.
  void SetUp() override {
    if (setting.root && !setting.privateNamespace)
      GTEST_SKIP() << "root runs only in a private mount namespace: " << setting.whyNoNamespace;
    if (GetParam() == As::OrdinaryUser && !setting.root)
      GTEST_SKIP() << "the tests already run as an ordinary user (the TestUser cases)";
    SimCliTest::SetUp();
    // The program makes its temporary files beside its outputs, so the user it runs as must be
    // able to write to the test folder itself.
    if (User()) Own(dir_.string());
    WriteMap(Path("map.bmp"), LivelyMap());
  }

  std::optional<uid_t> User() const {
    if (GetParam() == As::OrdinaryUser) return kNobody;
    return std::nullopt;
  }
  // Files the case plants belong to whoever runs the program.
  void Own(const std::string& path, uid_t owner) const {
    // lchown changes a link itself and leaves its target alone. The group gets the same number as
    // the user, which the st_gid check under root relies on.
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path << ": " << std::strerror(errno);
  }
  void Own(const std::string& path) const {
    if (User()) Own(path, *User());
  }
  void Plant(const std::string& name, const std::string& text, mode_t mode) const {
    // The mode is set by a separate chmod after writing, because the umask would cut bits from the
    // mode of a newly created file.
    WriteText(Path(name), text);
    ::chmod(Path(name).c_str(), mode);
    Own(Path(name));
  }
  void Link(const std::string& name, const std::string& target) const {
    // The target is stored as given. A relative one such as "real/pic.bmp" is therefore resolved
    // from the folder the link lies in, and read_symlink returns that same text.
    fs::create_symlink(target, Path(name));
    Own(Path(name));
  }
  // A character device the program may write to: a node of our own under root, else the
  // system's, which an ordinary user can write to but never replace.
  std::string Device(const std::string& name, unsigned minor) const {
    if (!setting.root) return "/dev/" + name;
    const std::string path = Path(name);
    // On Linux major 1 holds the memory devices, where minor 3 is null and minor 7 is full. mknod
    // applies the umask to 0666, hence the chmod that follows.
    EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)), 0)
        << std::strerror(errno);
    ::chmod(path.c_str(), 0666);
    return path;
  }

  // Plays six generations from a fixed seed, so a census written through here has 7 lines: the
  // header and one for each generation.
  SimRun Run(std::vector<std::string> args) const {
    const std::vector<std::string> common{"--map", Path("map.bmp"), "--seed",
                                          "9",     "--generations", "6"};
    args.insert(args.begin(), common.begin(), common.end());
    return SimProcess(args, User()).Wait();
  }

  bool IsPicture(const std::string& path) const {
    // Only the width is compared, since the generations played may have changed the cells.
    return ReadMap(path).Width() == LivelyMap().Width();
  }
};

TEST_P(OutputCase, SymbolicLinkStaysAndTheFileItNamesIsReplaced) {
  fs::create_directories(Path("real"));
  Own(Path("real"));
  Plant("real/pic.bmp", "old", 0640);
  // One link names a file that exists and must be replaced, the other a file that the run has to
  // create.
  Link("link.bmp", "real/pic.bmp");
  Link("dangling.csv", "real/made.csv");
  const SimRun run = Run({"--out", Path("link.bmp"), "--census", Path("dangling.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(fs::read_symlink(Path("link.bmp")), "real/pic.bmp");
  EXPECT_EQ(fs::read_symlink(Path("dangling.csv")), "real/made.csv");
  EXPECT_TRUE(IsPicture(Path("real/pic.bmp")));
  // The replacement takes over the old file's mode. A new file under umask 022 would have 0644
  // instead.
  EXPECT_EQ(Stat(Path("real/pic.bmp")).st_mode & 07777, 0640u);
  EXPECT_EQ(ReadCsv(Path("real/made.csv")).size(), 7u);
  EXPECT_EQ(FilesInDir(),
            (std::vector<std::string>{"dangling.csv", "link.bmp", "map.bmp", "real"}));
  // pic.bmp and made.csv. A temporary file left beside the link's target would make it three.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), {}), 2);
}

TEST_P(OutputCase, DevicesAreWrittenToNeverReplaced) {
  const std::string full = Device("full", 7);
  const std::string null = Device("null", 3);
  // Listed after the nodes are made, so under root they belong to the expected contents.
  const auto before = FilesInDir();
  const SimRun failed = Run({"--out", full});
  EXPECT_EQ(failed.exitCode, 1);
  // The whole of stderr is compared, so the failed write must be reported once and with nothing
  // else.
  EXPECT_EQ(failed.err, "kestrava-sim: " + full + ": write failed: No space left on device\n");
  // Several outputs may share the null device.
  const SimRun discarded = Run({"--out", null, "--census", null});
  EXPECT_EQ(discarded.exitCode, 0) << discarded.err;
  EXPECT_TRUE(S_ISCHR(Stat(full).st_mode));
  EXPECT_TRUE(S_ISCHR(Stat(null).st_mode));
  // The device number is checked as well as the type, so another character device in its place
  // would be noticed.
  EXPECT_EQ(Stat(full).st_rdev, ::makedev(1, 7));
  EXPECT_EQ(FilesInDir(), before);
}

TEST_P(OutputCase, FifoIsWrittenThrough) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0666), 0);
  Own(Path("pipe"));
  std::string received;
  // Opening a FIFO for reading waits for a writer, and Run waits for the program to end, so the
  // reader needs its own thread. `received` may be looked at only after the join.
  std::thread reader([&] { received = ReadText(Path("pipe")); });
  const SimRun run = Run({"--census", Path("pipe")});
  reader.join();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::count(received.begin(), received.end(), '\n'), 7) << received;
  EXPECT_TRUE(S_ISFIFO(Stat(Path("pipe")).st_mode));
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"map.bmp", "pipe"}));
}

TEST_P(OutputCase, ExistingFileKeepsModeAndOwnerNewOneFollowsTheUmask) {
  Plant("private.bmp", "secret", 0600);
  // Root plants a file that belongs to a third user, so keeping the owner differs from creating a
  // file as root. Otherwise the owner is the user the program runs as.
  const uid_t owner = User() ? *User() : setting.root ? kSomeoneElse : ::geteuid();
  Own(Path("private.bmp"), owner);
  const SimRun run = Run({"--out", Path("private.bmp"), "--census", Path("new.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(IsPicture(Path("private.bmp")));
  const struct stat st = Stat(Path("private.bmp"));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, setting.root ? owner : ::getegid());
  // The program inherits this process's umask: with 022, 0666 becomes 0644.
  EXPECT_EQ(Stat(Path("new.csv")).st_mode & 07777, 0666u & ~Umask());
  EXPECT_EQ(Stat(Path("new.csv")).st_uid, User() ? *User() : ::geteuid());
}

TEST_P(OutputCase, LeftoverTemporaryFileIsNeitherReusedNorRemoved) {
  // Has the shape of a real temporary name for out.bmp: a dot, the file name, the infix and six
  // characters.
  const std::string leftover = std::string(".out.bmp") + kTemporaryInfix + "Ab3dE9";
  Plant(leftover, "left by a killed run", 0644);
  const SimRun run = Run({"--out", Path("out.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadText(Path(leftover)), "left by a killed run");
  EXPECT_TRUE(IsPicture(Path("out.bmp")));
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{leftover, "map.bmp", "out.bmp"}));
}

TEST_P(OutputCase, FullDiskLeavesTheOldFileAndNoTemporary) {
  if (!setting.root)
    GTEST_SKIP() << "a full file system needs a small tmpfs, which only root mounts";
  fs::create_directories(Path("small"));
  // The new mount has a root folder of its own, which hides the one just made, so mode 0777 is
  // what lets the ordinary user create files in it.
  ASSERT_EQ(::mount("small", Path("small").c_str(), "tmpfs", 0, "size=64k,mode=0777"), 0)
      << std::strerror(errno);
  // Must come after the mount, or the old file would be hidden beneath it.
  Plant("small/out.bmp", "old", 0644);
  // The built-in map's picture is far larger than the file system.
  const SimRun run =
      SimProcess({"--generations", "1", "--out", Path("small/out.bmp")}, User()).Wait();
  EXPECT_EQ(run.exitCode, 1);
  // rfind with position 0 tests whether the message begins with this text.
  EXPECT_EQ(
      run.err.rfind(
          "kestrava-sim: " + Path("small/out.bmp") + ": write failed: No space left on device", 0),
      0u)
      << run.err;
  EXPECT_EQ(ReadText(Path("small/out.bmp")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("small")), {}), 1);
  // A folder cannot be removed while something is mounted on it.
  ASSERT_EQ(::umount(Path("small").c_str()), 0);
}

TEST_P(OutputCase, OneFileNamedTwiceIsAUsageFault) {
  Plant("a.png", "old a", 0644);
  Link("also-a.png", "a.png");
  // In turn: the same path twice, a link to the other output, a file that does not exist yet, the
  // map itself and a link to the map. The last two clash with the --map that Run adds.
  const std::vector<std::vector<std::string>> cases{
      {"--out", Path("a.png"), "--plot", Path("a.png")},
      {"--out", Path("a.png"), "--census", Path("also-a.png")},
      {"--census", Path("new.csv"), "--out", Path("new.csv")},
      {"--out", Path("map.bmp")},
      {"--census", Path("also-map.csv")},
  };
  Link("also-map.csv", "map.bmp");
  // Taken after the last link is made, so any file a refused run creates shows up as a difference.
  const auto before = FilesInDir();
  const std::string map = ReadText(Path("map.bmp"));
  for (const auto& args : cases) {
    const SimRun run = Run(args);
    // Status 2 marks a usage fault, while a failed write gives 1.
    EXPECT_EQ(run.exitCode, 2) << args[1];
    const bool named = run.err.find("are the same file") != std::string::npos ||
                       run.err.find("is the map being read") != std::string::npos;
    EXPECT_TRUE(named) << run.err;
    EXPECT_NE(run.err.find(args[1]), std::string::npos) << run.err;
    EXPECT_EQ(FilesInDir(), before);
  }
  EXPECT_EQ(ReadText(Path("a.png")), "old a");
  EXPECT_EQ(ReadText(Path("map.bmp")), map);
}

INSTANTIATE_TEST_SUITE_P(Users, OutputCase, ::testing::Values(As::TestUser, As::OrdinaryUser),
                         [](const auto& test) {
                           return test.param == As::TestUser ? "TestUser" : "OrdinaryUser";
                         });

// A temporary name already taken, also by a symbolic link planted there, is passed over and
// never followed.
TEST_F(SimCliTest, TemporaryNamesAlreadyTakenAreNeverFollowed) {
  WriteText(Path("victim"), "untouched");
  const std::vector<std::string> draws{"AAAAAA", "BBBBBB", "CCCCCC"};
  // The first name leads to an existing file, which following the link would overwrite. The second
  // leads nowhere, and following it would create "absent".
  fs::create_symlink(Path("victim"), Path(std::string(".out.bmp") + kTemporaryInfix + "AAAAAA"));
  fs::create_symlink(Path("absent"), Path(std::string(".out.bmp") + kTemporaryInfix + "BBBBBB"));
  std::size_t next = 0;
  // The lambda holds references to `next` and `draws`, so the source must be reset before this
  // test returns.
  AtomicFile::SetNameSourceForTesting([&] { return draws[next++ % draws.size()]; });
  {
    AtomicFile file(Path("out.bmp"));
    // The first two draws are taken, so the third is used.
    EXPECT_EQ(file.TemporaryPath(), Path(std::string(".out.bmp") + kTemporaryInfix + "CCCCCC"));
    file.Write(std::string("new"));
    file.Commit();
  }
  AtomicFile::SetNameSourceForTesting({});
  EXPECT_EQ(ReadText(Path("out.bmp")), "new");
  EXPECT_EQ(ReadText(Path("victim")), "untouched");
  EXPECT_FALSE(fs::exists(Path("absent")));
  EXPECT_EQ(FilesInDir().size(), 4u);  // the two planted links, the victim and out.bmp
}

TEST_F(SimCliTest, TemporaryNamesAreUnpredictable) {
  AtomicFile a(Path("out.bmp"));
  AtomicFile b(Path("out.bmp"));
  const std::string prefix = Path(std::string(".out.bmp") + kTemporaryInfix);
  EXPECT_EQ(a.TemporaryPath().rfind(prefix, 0), 0u) << a.TemporaryPath();
  // Six characters follow the infix, as in the draws of the test above.
  EXPECT_EQ(a.TemporaryPath().size(), prefix.size() + 6);
  EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
}

TEST_F(SimCliTest, DashMeansStandardOutput) {
  WriteMap(Path("map.bmp"), LivelyMap());
  const std::vector<std::string> common{"--map", Path("map.bmp"), "--seed",
                                        "5",     "--generations", "9"};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), common.begin(), common.end());
    return RunSim(args);
  };
  const SimRun files = run({"--out", Path("out.png"), "--census", Path("c.csv"), "--quiet"});
  ASSERT_EQ(files.exitCode, 0) << files.err;
  // Without --quiet the summary is still printed, but on stderr, so stdout holds exactly the bytes
  // of the CSV file.
  const SimRun census = run({"--census", "-"});
  ASSERT_EQ(census.exitCode, 0) << census.err;
  EXPECT_EQ(census.out, ReadText(Path("c.csv")));
  EXPECT_NE(census.err.find("final seed"), std::string::npos) << census.err;  // the summary
  const SimRun picture = run({"--out", "-", "--quiet"});
  ASSERT_EQ(picture.exitCode, 0) << picture.err;
  EXPECT_EQ(picture.out, ReadText(Path("out.png")));
  // Two outputs on "-" are refused like one file named twice.
  const SimRun both = run({"--out", "-", "--census", "-"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("are the same file"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace kestrava::simcli_test

int main(int argc, char** argv) {
  using kestrava::simcli_test::setting;
  // A reader of a test FIFO that goes away must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // All of this runs before the tests, since unshare acts on the calling thread, and threads and
  // processes started later inherit its namespace. Making / private keeps later mounts from
  // spreading to the namespace it was copied from.
  setting.root = ::geteuid() == 0;
  std::string scratch;
  if (setting.root) {
    if (::unshare(CLONE_NEWNS) != 0) {
      setting.whyNoNamespace = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      setting.whyNoNamespace = std::string("making / private: ") + std::strerror(errno);
    } else {
      scratch = (std::filesystem::temp_directory_path() / "kestrava-outputs-XXXXXX").string();
      // mkdtemp replaces the XXXXXX inside `scratch` itself. The tmpfs mode 0755 lets an ordinary
      // user pass through but not create files at its top.
      if (::mkdtemp(scratch.data()) == nullptr ||
          ::mount("kestrava-outputs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        setting.whyNoNamespace = std::string("tmpfs: ") + std::strerror(errno);
      } else {
        // temp_directory_path reads TMPDIR, so folders made under it from here on lie on the
        // tmpfs.
        setting.privateNamespace = true;
        ::setenv("TMPDIR", scratch.c_str(), 1);
      }
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // `scratch` is also set when the tmpfs mount failed. umount then fails without effect and rmdir
  // still removes the folder.
  if (!scratch.empty()) {
    ::umount(scratch.c_str());
    ::rmdir(scratch.c_str());
  }
  return status;
}
