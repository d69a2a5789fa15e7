#pragma once

#include <cstdint>
#include <cstdio>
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

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Output written beside its target under a temporary name and renamed into place by Commit,
// so a failed run never leaves a half-written file or damages an existing one.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Write(const std::string& text);
  void Commit();

  const std::string& Target() const { return target_; }

 private:
  [[noreturn]] void Fail(const std::string& what);

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
};

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace kestrava
