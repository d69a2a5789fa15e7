// Any file is either a tournament summary or refused with IoError naming it; no row read
// counts more pixels than a map can hold, and messages carry no control byte from the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files.h"
#include "TournamentSummary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file in memory: the reader takes regular files only, by name.
  const int fd = ::memfd_create("summary", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    const kestrava::simcli::SummaryFile file = kestrava::simcli::ReadSummaryCsv(path);
    for (const kestrava::simcli::WorldRow& row : file.rows) {
      std::int64_t pixels = 0;
      for (const std::int32_t count : row.census) pixels += count;
      if (pixels > kestrava::kMaxBmpPixels) std::abort();
    }
  } catch (const kestrava::IoError& e) {
    const std::string message = e.what();
    if (message.rfind(path, 0) != 0) std::abort();
    // The captions are the program's own UTF-8; a control byte can only be the file's.
    for (const char c : message) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
  }
  ::close(fd);
  return 0;
}
