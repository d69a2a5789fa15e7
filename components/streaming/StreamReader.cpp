/*
 * Decodes the tagged values of a description from a buffer it does not own. Reads and skips pass
 * through Need before the cursor moves, so FPosition never passes the end and Remaining cannot
 * wrap around. ReadValue and SkipValue both branch on the code byte that precedes each value, one
 * building the value and the other just stepping over it. Spans from ReadBytes point into the
 * caller's buffer and are valid only as long as it is.
 */
#include "StreamReader.h"

#include "StreamingError.h"
#include "ValueCodes.h"

namespace kestrava {

void StreamReader::Fail(const std::string& what, std::size_t offset) const {
  throw DescriptionError("corrupt description: " + what, offset);
}

void StreamReader::Need(std::size_t count, const char* what) const {
  // Compared with what is left rather than by adding to FPosition, since the sum could overflow
  // for a huge count.
  if (count > Remaining()) {
    Fail(std::string("truncated ") + what + " (" + std::to_string(count) + " bytes needed, " +
             std::to_string(Remaining()) + " left)",
         FPosition);
  }
}

std::uint8_t StreamReader::ReadByte(const char* what) {
  Need(1, what);
  return FBytes[FPosition++];
}

std::int32_t StreamReader::ReadInt32(const char* what) {
  Need(4, what);
  std::uint32_t v = 0;
  // The lowest byte is stored first, so the loop starts at the last one: 2C 01 00 00 gives 300.
  // Collecting in an unsigned value keeps the shifts clear of the sign bit.
  for (int i = 3; i >= 0; --i) v = v << 8 | FBytes[FPosition + i];
  FPosition += 4;
  return static_cast<std::int32_t>(v);
}

std::span<const std::uint8_t> StreamReader::ReadBytes(std::size_t count, const char* what) {
  Need(count, what);
  const auto span = FBytes.subspan(FPosition, count);
  FPosition += count;
  return span;
}

std::string StreamReader::ReadName(const char* what) {
  const std::size_t length = ReadByte(what);
  const auto span = ReadBytes(length, what);
  return std::string(span.begin(), span.end());
}

void StreamReader::Skip(std::size_t count, const char* what) {
  Need(count, what);
  FPosition += count;
}

// Reads a 32-bit length and checks it against the rest of the buffer, so callers never allocate
// for a length the description cannot hold. Errors carry the offset of the length, not of the
// payload after it.
std::size_t StreamReader::ReadLength(const char* what) {
  const std::size_t at = FPosition;
  const std::int32_t length = ReadInt32(what);
  if (length < 0)
    Fail(std::string("negative length ") + std::to_string(length) + " of " + what, at);
  if (static_cast<std::size_t>(length) > Remaining()) {
    Fail(std::string("length ") + std::to_string(length) + " of " + what +
             " reaches past the end of the description",
         at);
  }
  return static_cast<std::size_t>(length);
}

StoredValue StreamReader::ReadValue() {
  namespace code = value_code;
  const std::size_t at = FPosition;
  switch (const std::uint8_t c = ReadByte("value code")) {
    case code::kInt8:
      // The cast to a signed byte restores negative numbers: FE is -2, where the bare byte would
      // give 254.
      return std::int32_t{static_cast<std::int8_t>(ReadByte("integer"))};
    case code::kInt16: {
      const auto b = ReadBytes(2, "integer");
      // The low byte comes first and the 16-bit cast brings back the sign: 00 80 is 32768 before
      // the cast and -32768 after it.
      return std::int32_t{static_cast<std::int16_t>(b[0] | b[1] << 8)};
    }
    case code::kInt32:
      return ReadInt32("integer");
    case code::kString:
      return ReadName("string");
    case code::kLString: {
      const auto b = ReadBytes(ReadLength("string"), "string");
      return std::string(b.begin(), b.end());
    }
    case code::kIdent:
      return Identifier{ReadName("identifier")};
    case code::kFalse:
      return false;
    case code::kTrue:
      return true;
    case code::kBinary: {
      const auto b = ReadBytes(ReadLength("binary value"), "binary value");
      return std::vector<std::uint8_t>(b.begin(), b.end());
    }
    default:
      Fail("unknown value code " + std::to_string(c), at);
  }
}

// Must know the same codes and payload sizes as ReadValue; otherwise the cursor would stop inside
// a value and the next read would take payload for a code.
void StreamReader::SkipValue() {
  namespace code = value_code;
  const std::size_t at = FPosition;
  switch (const std::uint8_t c = ReadByte("value code")) {
    case code::kInt8:
      return Skip(1, "integer");
    case code::kInt16:
      return Skip(2, "integer");
    case code::kInt32:
      return Skip(4, "integer");
    case code::kString:
    case code::kIdent:
      // The argument is read first, so the cursor already stands behind the length byte when Skip
      // checks the rest. A length of 5 moves it 6 bytes past the code.
      return Skip(ReadByte("name length"), c == code::kString ? "string" : "identifier");
    case code::kFalse:
    case code::kTrue:
      return;
    case code::kBinary:
      return Skip(ReadLength("binary value"), "binary value");
    case code::kLString:
      return Skip(ReadLength("string"), "string");
    default:
      Fail("unknown value code " + std::to_string(c), at);
  }
}

}  // namespace kestrava
