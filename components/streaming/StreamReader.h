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
  explicit StreamReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  // Offset of the next byte from the start of the description.
  std::size_t Position() const { return FPosition; }
  std::size_t Size() const { return FBytes.size(); }
  std::size_t Remaining() const { return FBytes.size() - FPosition; }
  bool AtEnd() const { return FPosition == FBytes.size(); }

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

  std::span<const std::uint8_t> FBytes;
  std::size_t FPosition = 0;
};

}  // namespace kestrava
