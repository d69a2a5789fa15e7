#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "StoredValue.h"

namespace kestrava {

// A cursor over a stored description held in memory. Every read is checked against the end of
// the buffer and a short read raises DescriptionError naming what was being read.
class StreamReader {
 public:
  explicit StreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Offset of the next byte from the start of the description.
  std::size_t Position() const { return position_; }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }

  std::uint8_t ReadByte(const char* what);
  std::int32_t ReadInt32(const char* what);
  std::span<const std::uint8_t> ReadBytes(std::size_t count, const char* what);
  // A length byte and that many bytes.
  std::string ReadName(const char* what);
  // Moves past count bytes without copying them.
  void Skip(std::size_t count, const char* what);

  // A value code and its payload.
  StoredValue ReadValue();
  void SkipValue();

  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const;

 private:
  void Need(std::size_t count, const char* what) const;
  std::size_t ReadLength(const char* what);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace kestrava
