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

// A blocking read, write or open given up because a stop was asked for (StopCheck) while it
// waited: a FIFO nobody writes, a pipe nobody reads. The message names the file.
class StoppedWhileBlocked : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Asked when a read, write or open returns EINTR: true ends it with StoppedWhileBlocked,
// false tries again. A program whose stop signals interrupt system calls sets one.
using StopCheck = bool (*)();
void SetStopCheck(StopCheck check);

// A file for reading: only a regular file (also through links) is opened, so a FIFO, a
// device or a socket is refused before anything could wait on it or read it without end.
// Gives the descriptor; IoError names the file and what it is.
int OpenRegularFile(const std::string& path);

// The whole file, refused with an IoError once it is longer than `maxBytes`.
std::vector<std::uint8_t> ReadWholeFile(
    const std::string& path, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Reads up to `want` bytes into `into`, 0 at the end; retries after a signal unless a stop was
// asked for. IoError names `path`.
std::size_t ReadSome(int fd, std::uint8_t* into, std::size_t want, const std::string& path);

// A text file read a line at a time (a regular file, OpenRegularFile), so a long file is
// refused at its first bad line without being read whole. Lines end in LF; the LF is not part
// of the line. A line longer than `maxLineBytes` is an IoError naming the file and the line.
class LineReader {
 public:
  LineReader(std::string path, std::size_t maxLineBytes);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or false at the end of the file.
  bool Next(std::string& line);
  std::size_t LineNumber() const { return lineNumber_; }
  bool Empty() const { return empty_; }  // the file held no bytes at all (after the first Next)

 private:
  std::string path_;
  std::size_t maxLineBytes_;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool empty_ = true;
  std::size_t lineNumber_ = 0;
};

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
  void Flush();
  void Discard();

  std::string target_;
  std::string final_;      // the regular file replaced on Commit, links resolved
  std::string temporary_;  // empty when written directly
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;  // bytes not yet written
  int folder_ = -1;                   // the temporary file's folder, synced after the rename
  int slot_ = -1;                     // where RemoveTemporaryFilesNow finds the temporary name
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
