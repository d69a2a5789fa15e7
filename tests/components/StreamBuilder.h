/*
 * Puts a description stream together piece by piece and hands out its bytes. The calls chain and
 * all write to one StreamWriter, so the order of the calls is the order of the bytes. Nothing
 * checks that order or that objects are closed, which lets a test stop or go wrong at any byte.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "StreamWriter.h"
#include "ValueCodes.h"

// Hand-made streams, byte by byte, for cases a well-behaved writer never produces.
class StreamBuilder {
 public:
  StreamBuilder& Signature() { return Raw("TPF0"); }
  // Adds no length. A literal with a NUL in it would be cut short there on its way into the
  // string.
  StreamBuilder& Raw(const std::string& bytes) {
    for (char c : bytes) out_.WriteByte(static_cast<std::uint8_t>(c));
    return *this;
  }
  StreamBuilder& Byte(std::uint8_t b) {
    out_.WriteByte(b);
    return *this;
  }
  StreamBuilder& Int32(std::int32_t v) {
    out_.WriteInt32(v);
    return *this;
  }
  StreamBuilder& Name(const std::string& name) {
    out_.WriteName(name);
    return *this;
  }
  StreamBuilder& Property(const std::string& name, const kestrava::StoredValue& value) {
    out_.WriteName(name);
    out_.WriteValue(value);
    return *this;
  }
  StreamBuilder& Object(const std::string& className, const std::string& name) {
    return Name(className).Name(name);
  }
  // An object takes two: one ends its properties, the next its children.
  StreamBuilder& End() { return Byte(kestrava::value_code::kNull); }

  std::size_t Size() const { return out_.Position(); }
  std::vector<std::uint8_t> Bytes() const { return out_.Bytes(); }

 private:
  kestrava::StreamWriter out_;
};
