#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrava {

// A file that cannot be read or written; exit status 1. The message names the file.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file, refused with an IoError once it is longer than `maxBytes`, so an endless
// input (a device, a pipe that never ends) cannot fill the memory.
std::vector<std::uint8_t> ReadWholeFile(
    const std::string& path, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// The name a temporary file gets beside its target: ".NAME.tmp-" and six random characters.
// Such a file is only ever left behind by a program that was killed; it is never reused.
inline constexpr const char* kTemporaryInfix = ".tmp-";

// An output that nobody ever sees half-written. A regular file (new, or an existing one, also
// one reached through symbolic links) is written under a temporary name in its own folder
// and renamed over the target by Commit; an existing file keeps its permission bits, and its
// owner and group where the process may set them; the links stay as they were. Anything else
// (a device, a FIFO, a terminal) is written to directly, as a shell redirection would.
// Without Commit nothing is replaced and the temporary file is removed. Messages name the
// file as the user gave it.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  // Standard output under the name `label` ("standard output") for messages.
  struct StandardOutput {
    std::string label;
  };
  explicit AtomicFile(StandardOutput output);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Write(const std::string& text);
  void Commit();

  const std::string& Target() const { return target_; }
  // Where the bytes go until Commit; empty when written directly.
  const std::string& TemporaryPath() const { return temporary_; }

  // How the temporary name's random part is drawn; tests replace it to show that names
  // already taken, also by symbolic links, are passed over and never followed.
  using NameSource = std::function<std::string()>;
  static void SetNameSourceForTesting(NameSource source);

 private:
  [[noreturn]] void Fail(const std::string& what, int error);
  void Discard();

  std::string target_;
  std::string final_;      // the regular file replaced on Commit, links resolved
  std::string temporary_;  // empty when written directly
  std::FILE* file_ = nullptr;
  int folder_ = -1;  // the temporary file's folder, synced after the rename
  int slot_ = -1;    // where RemoveTemporaryFilesNow finds the temporary name
};

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// What an output name stands for once links are resolved, to tell when two names are one.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolvedPath;  // for a file that does not exist yet
  bool characterDevice = false;
  friend bool operator==(const FileIdentity& a, const FileIdentity& b);
};
// nullopt when neither the file nor its folder can be found (opening it will say why).
std::optional<FileIdentity> IdentityOf(const std::string& path);
FileIdentity IdentityOfStandardOutput();

// Removes every temporary file still open in this process. Safe in a signal handler; the
// process must end right after, as the files' owners are not told.
void RemoveTemporaryFilesNow() noexcept;

}  // namespace kestrava
