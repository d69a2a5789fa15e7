#pragma once

#include <cstdint>
#include <string_view>

// The binary component stream, the form a window's stored description takes inside the program.
// All numbers are little-endian; offsets count from the first byte of the signature.
//
//   stream    := "TPF0" object
//   object    := name(class) name(object) property* 0x00 object* 0x00
//   property  := name(property) value           a zero-length name ends the list
//   name      := u8 n, n bytes of UTF-8         so a class name of length 0 ends the children
//   value     := u8 code, then the payload the code gives below
//
// Every payload's length follows from its code, so a reader can step over a value, and with it a
// whole object, of a class it does not know. Objects nest: the children of an object are the
// controls it holds, in their stacking order from the bottom.
//
// A custom stored property (ResData's "Data") is written by its component's own writer callback and
// read by its reader callback; "Data" takes the Binary layout: 4, "Data", 10, n (i32), n bytes.
namespace kestrava::value_code {

inline constexpr std::string_view kSignature = "TPF0";

// Ends a property or child list; never a value.
inline constexpr std::uint8_t kNull = 0;
// Signed integers of 1, 2 and 4 bytes; a writer uses the shortest that holds the number.
inline constexpr std::uint8_t kInt8 = 2;
inline constexpr std::uint8_t kInt16 = 3;
inline constexpr std::uint8_t kInt32 = 4;
// Text: u8 n, n bytes of UTF-8.
inline constexpr std::uint8_t kString = 6;
// A name: an event handler (OnClick = Image2Click) or an enumeration key. u8 n, n bytes.
inline constexpr std::uint8_t kIdent = 7;
// Booleans carry no payload.
inline constexpr std::uint8_t kFalse = 8;
inline constexpr std::uint8_t kTrue = 9;
// Bytes: i32 n (0 or more), n bytes. Pictures are stored so, as the bytes of their image file.
inline constexpr std::uint8_t kBinary = 10;
// Text longer than 255 bytes: i32 n (0 or more), n bytes of UTF-8.
inline constexpr std::uint8_t kLString = 12;

}  // namespace kestrava::value_code
