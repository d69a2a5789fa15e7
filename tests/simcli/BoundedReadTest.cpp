// Maps are read no further than their picture reaches: devices and pipes are refused unread,
// files larger than any map are refused unread, PNG chunk lengths are checked before anything
// is read for them, and text chunks are passed over.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Bmp.h"
#include "Png.h"
#include "SimCliSupport.h"

namespace kestrava::simcli_test {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A PNG with a chunk of `type` and the given declared length inserted after its header.
std::string WithChunkAfterHeader(const std::string& png, const std::string& type,
                                 std::uint32_t declared, const std::string& data) {
  constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;
  return png.substr(0, kAfterHeader) + BigEndian(declared) + type + data + "CRC!" +
         png.substr(kAfterHeader);
}

TEST_F(SimCliTest, EndlessAndOversizedMapsAreRefusedAtOnce) {
  const std::string bmp = AsText(WriteBmp(LivelyMap()));
  const std::string png = AsText(WritePng(LivelyMap()));
  // Larger than any map, but sparse, so it costs no disk.
  {
    const int fd = ::open(Path("huge.bmp").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, bmp.data(), 64), 64);
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    ::close(fd);
  }
  std::string farPixels = bmp;
  farPixels[10] = farPixels[11] = farPixels[12] = farPixels[13] = '\xF0';
  WriteText(Path("far.bmp"), farPixels);
  WriteText(Path("long-chunk.png"), WithChunkAfterHeader(png, "IDAT", 0x7FFFFFF0u, ""));
  WriteText(Path("beyond-format.png"), WithChunkAfterHeader(png, "IDAT", 0x90000000u, ""));

  struct Case {
    std::string map;
    std::string fault;
  };
  const std::vector<Case> cases{
      {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
      {Path("huge.bmp"), "larger than any map this program reads"},
      {Path("far.bmp"), "more than any map this program reads"},
      {Path("long-chunk.png"), "a chunk of 2147483632 bytes does not fit in the file"},
      {Path("beyond-format.png"), "a chunk of 2415919104 bytes does not fit"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const SimRun run = RunSim({"--map", c.map, "--generations", "1", "--quiet"});
    EXPECT_EQ(run.exitCode, 1) << c.map;
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.map), std::string::npos) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.map;
  }
}

TEST_F(SimCliTest, PngTextChunksArePassedOverUnread) {
  const std::string png = AsText(WritePng(LivelyMap()));
  WriteText(Path("text.png"), WithChunkAfterHeader(png, "tEXt", 3 << 20,
                                                   "Comment" + std::string(1, '\0') +
                                                       std::string((3 << 20) - 8, 'x')));
  const SimRun run = RunSim(
      {"--map", Path("text.png"), "--generations", "0", "--quiet", "--out", Path("out.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadMap(Path("out.bmp")), LivelyMap());
}

}  // namespace
}  // namespace kestrava::simcli_test
