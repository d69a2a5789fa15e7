#include "Files.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kestrava {
namespace {

std::string Reason() { return std::strerror(errno); }

std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw IoError(path + ": is a directory");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw IoError(path + ": " + Reason());
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  const bool failed = std::ferror(file) != 0;
  const std::string reason = failed ? Reason() : "";
  std::fclose(file);
  if (failed) throw IoError(path + ": read failed: " + reason);
  return bytes;
}

AtomicFile::AtomicFile(std::string target)
    : target_(std::move(target)), temporary_(TemporaryNameFor(target_)) {
  std::error_code ec;
  if (std::filesystem::is_directory(target_, ec)) throw IoError(target_ + ": is a directory");
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ == nullptr) throw IoError(target_ + ": cannot create: " + Reason());
}

AtomicFile::~AtomicFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
    std::remove(temporary_.c_str());
  }
}

void AtomicFile::Fail(const std::string& what) {
  const std::string reason = Reason();
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_.c_str());
  throw IoError(target_ + ": " + what + ": " + reason);
}

void AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr) throw IoError(target_ + ": already closed");
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("write failed");
}

void AtomicFile::Write(const std::string& text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void AtomicFile::Commit() {
  if (file_ == nullptr) throw IoError(target_ + ": already closed");
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) Fail("write failed");
  if (std::fclose(file_) != 0) {
    file_ = nullptr;
    std::remove(temporary_.c_str());
    throw IoError(target_ + ": write failed: " + Reason());
  }
  file_ = nullptr;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::string reason = Reason();
    std::remove(temporary_.c_str());
    throw IoError(target_ + ": cannot replace: " + reason);
  }
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicFile file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace kestrava
