#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kestrava {

// A failure of component streaming: a missing resource, an unreadable file, a misused component.
class StreamingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stored description that cannot be read: says what is wrong and at which byte offset,
// counted from the "TPF0" signature.
class DescriptionError : public StreamingError {
 public:
  DescriptionError(const std::string& what, std::size_t offset)
      : StreamingError(what + " at offset " + std::to_string(offset)), FOffset(offset) {}

  std::size_t Offset() const { return FOffset; }

 private:
  std::size_t FOffset;
};

}  // namespace kestrava
