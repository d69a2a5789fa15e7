#include "Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

namespace kestrava {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

std::atomic<StopCheck> stopCheck{nullptr};

bool StopAsked() {
  const StopCheck check = stopCheck.load();
  return check != nullptr && check();
}

// After EINTR or a short write: gives up when a stop was asked for since the call began, so a
// blocked call ends at the first signal. One asked before goes on: the outputs of a stopped
// run are still written.
void StopIfAskedSince(bool askedBefore, const std::string& what) {
  if (!askedBefore && StopAsked()) throw StoppedWhileBlocked(what + " stopped by signal");
}

std::string NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "not a file";
  return std::string("is ") + kind + ", not a regular file; only regular files are read";
}

// Temporary files a signal handler may have to remove: a fixed table, since the handler may
// neither allocate nor lock.
enum SlotState : int { kFree, kClaimed, kLive };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
std::array<TemporarySlot, 64> temporarySlots;

int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < temporarySlots.size(); ++i) {
    int expected = kFree;
    if (temporarySlots[i].state.compare_exchange_strong(expected, kClaimed)) {
      std::memcpy(temporarySlots[i].path, path.c_str(), path.size() + 1);
      temporarySlots[i].state.store(kLive);
      return static_cast<int>(i);
    }
  }
  return -1;  // more open outputs than slots: an abort could leave this one behind
}

void ReleaseTemporary(int& slot) {
  if (slot >= 0) temporarySlots[static_cast<std::size_t>(slot)].state.store(kFree);
  slot = -1;
}

std::mutex nameSourceMutex;
AtomicFile::NameSource nameSource;

std::string RandomName() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    std::random_device device;
    for (auto& r : random) r = static_cast<unsigned char>(device());
  }
  std::string name;
  for (const unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return name;
}

std::string NextRandomPart() {
  std::lock_guard lock(nameSourceMutex);
  return nameSource ? nameSource() : RandomName();
}

// Follows a chain of symbolic links to the path they end at, which need not exist: writing
// through a dangling link creates the file it names, as a shell redirection would.
std::string FollowLinks(const std::string& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current.string();
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return current.string();
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current.string();  // a loop: opening it reports ELOOP
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// Keeps the temporary name within the file system's limit for long target names.
std::string TemporaryName(const std::string& finalName, const std::string& random) {
  constexpr std::size_t kMaxStem = NAME_MAX - 20;
  std::string name(1, '.');
  name.append(finalName, 0, kMaxStem);
  name.append(kTemporaryInfix);
  name.append(random);
  return name;
}

}  // namespace

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  if (a.resolvedPath.empty() != b.resolvedPath.empty()) return false;
  if (!a.resolvedPath.empty()) return a.resolvedPath == b.resolvedPath;
  return a.device == b.device && a.inode == b.inode;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    return FileIdentity{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
  }
  std::error_code ec;
  const fs::path resolved = FollowLinks(path);
  const fs::path folder = fs::canonical(FolderOf(resolved.string()), ec);
  if (ec) return std::nullopt;
  return FileIdentity{0, 0, (folder / resolved.filename()).string(), false};
}

FileIdentity IdentityOfStandardOutput() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) return FileIdentity{0, 0, "/dev/stdout", false};
  return FileIdentity{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
}

void SetStopCheck(StopCheck check) { stopCheck.store(check); }

int OpenRegularFile(const std::string& path) {
  // Looked at before it is opened: opening a FIFO for reading waits for a writer, and opening
  // a device may do something of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw IoError(path + ": " + Reason(errno));
  if (!S_ISREG(st.st_mode)) throw IoError(path + ": " + NotRegular(st.st_mode));
  // Without waiting, in case the name was replaced by a FIFO since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw IoError(path + ": " + Reason(errno));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string what = NotRegular(st.st_mode);
    ::close(fd);
    throw IoError(path + ": " + what);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::size_t ReadSome(int fd, std::uint8_t* into, std::size_t want, const std::string& path) {
  const bool askedBefore = StopAsked();
  while (true) {
    const ssize_t got = ::read(fd, into, want);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) {
      StopIfAskedSince(askedBefore, path + ": reading");
      continue;
    }
    throw IoError(path + ": read failed: " + Reason(errno));
  }
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  const int fd = OpenRegularFile(path);
  struct stat st {};
  auto tooLong = [&] {
    ::close(fd);
    return IoError(path + ": longer than " + std::to_string(maxBytes) + " bytes, refused");
  };
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) throw tooLong();
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 1 << 16> buffer;
  while (true) {
    std::size_t got = 0;
    try {
      got = ReadSome(fd, buffer.data(), buffer.size(), path);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (got == 0) break;
    if (bytes.size() + got > maxBytes) throw tooLong();
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  ::close(fd);
  return bytes;
}

LineReader::LineReader(std::string path, std::size_t maxLineBytes)
    : path_(std::move(path)), maxLineBytes_(maxLineBytes), fd_(OpenRegularFile(path_)) {}

LineReader::~LineReader() { ::close(fd_); }

bool LineReader::Next(std::string& line) {
  constexpr std::size_t kPiece = 1 << 16;
  while (true) {
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(at_);
    const auto newline = std::find(begin, buffer_.end(), '\n');
    if (newline != buffer_.end() || (ended_ && begin != buffer_.end())) {
      line.assign(begin, newline);
      at_ = static_cast<std::size_t>(newline - buffer_.begin()) + (newline != buffer_.end());
      ++lineNumber_;
      if (line.size() > maxLineBytes_) break;
      return true;
    }
    if (ended_) return false;
    if (buffer_.size() - at_ > maxLineBytes_) {
      ++lineNumber_;
      break;
    }
    buffer_.erase(buffer_.begin(), begin);
    at_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kPiece);
    const std::size_t got = ReadSome(fd_, buffer_.data() + had, kPiece, path_);
    buffer_.resize(had + got);
    if (got > 0) empty_ = false;
    if (got == 0) ended_ = true;
  }
  throw IoError(path_ + " line " + std::to_string(lineNumber_) + ": longer than " +
                std::to_string(maxLineBytes_) + " bytes, not a line this file can hold");
}

void AtomicFile::SetNameSourceForTesting(NameSource source) {
  std::lock_guard lock(nameSourceMutex);
  nameSource = std::move(source);
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  if (target_.empty()) throw IoError("an output file name must not be empty");
  struct stat st {};
  std::optional<struct stat> existing;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw IoError(target_ + ": is a directory");
    if (!S_ISREG(st.st_mode)) {
      // Devices, FIFOs and terminals take the bytes as they come; renaming over them would
      // replace the node itself. A FIFO's open waits for a reader, as long as no stop is asked.
      const bool askedBefore = StopAsked();
      while ((fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR)
        StopIfAskedSince(askedBefore, target_ + ": waiting for a reader");
      if (fd_ < 0) throw IoError(target_ + ": cannot open: " + Reason(errno));
      return;
    }
    existing = st;
    char resolved[PATH_MAX];
    if (::realpath(target_.c_str(), resolved) == nullptr)
      throw IoError(target_ + ": cannot resolve: " + Reason(errno));
    final_ = resolved;
  } else if (errno == ENOENT) {
    final_ = FollowLinks(target_);
  } else {
    throw IoError(target_ + ": cannot open: " + Reason(errno));
  }

  const std::string folder = FolderOf(final_);
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) throw IoError(target_ + ": cannot create: " + Reason(errno));

  const std::string finalName = fs::path(final_).filename().string();
  // A new file gets the usual mode from the umask; a copy of an existing one starts private
  // and takes the original's mode once its owner is set.
  const mode_t mode = existing ? 0600 : 0666;
  int fd = -1;
  std::string name;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = TemporaryName(finalName, NextRandomPart());
    fd =
        ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    ::close(folder_);
    folder_ = -1;
    throw IoError(target_ + ": cannot create: " + Reason(error));
  }
  temporary_ = (fs::path(folder) / name).string();
  slot_ = RegisterTemporary(temporary_);
  if (existing) {
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
        [[maybe_unused]] const int groupOnly =
            ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
      }
    }
    ::fchmod(fd, existing->st_mode & 07777);
  }
  fd_ = fd;
}

AtomicFile::AtomicFile(StandardOutput output) : target_(std::move(output.label)) {
  fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) throw IoError(target_ + ": cannot write: " + Reason(errno));
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Discard();
}

void AtomicFile::Discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  ReleaseTemporary(slot_);
  temporary_.clear();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

void AtomicFile::Fail(const std::string& what, int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Discard();
  throw IoError(target_ + ": " + what + ": " + Reason(error));
}

void AtomicFile::Flush() {
  const bool askedBefore = StopAsked();
  std::size_t at = 0;
  while (at < buffer_.size()) {
    const ssize_t wrote = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
    if (wrote >= 0) at += static_cast<std::size_t>(wrote);
    // A signal ends a write that waits either with EINTR or, once some bytes went, short.
    if (wrote < 0 && errno != EINTR) Fail("write failed", errno);
    if (at < buffer_.size()) {
      try {
        StopIfAskedSince(askedBefore, target_ + ": writing");
      } catch (...) {
        ::close(fd_);
        fd_ = -1;
        Discard();
        throw;
      }
    }
  }
  buffer_.clear();
}

void AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBufferBytes = 1 << 16;
  if (fd_ < 0) throw IoError(target_ + ": already closed");
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  if (buffer_.size() >= kBufferBytes) Flush();
}

void AtomicFile::Write(const std::string& text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void AtomicFile::Commit() {
  if (fd_ < 0) throw IoError(target_ + ": already closed");
  Flush();
  if (!temporary_.empty() && ::fsync(fd_) != 0) Fail("write failed", errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 && errno != EINTR) Fail("write failed", errno);
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) Fail("cannot replace", errno);
  // The name now belongs to the target; only after the rename may an abort no longer remove it.
  ReleaseTemporary(slot_);
  temporary_.clear();
  ::fsync(folder_);  // the rename itself survives a crash; a failure here loses nothing
  Discard();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicFile file(path);
  file.Write(bytes);
  file.Commit();
}

void RemoveTemporaryFilesNow() noexcept {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.state.load() == kLive) ::unlink(slot.path);
  }
}

}  // namespace kestrava
