#pragma once

#include <string>
#include <vector>

#include "StoredValue.h"

namespace kestrava {

// A window's description as written by hand, before it is compiled into a stream. Lines are
// those of the text it came from, for messages.
struct PropertyDescription {
  std::string name;
  StoredValue value;
  int line = 0;
};

struct ObjectDescription {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<PropertyDescription> properties;
  std::vector<ObjectDescription> children;  // stacking order, bottom first
};

}  // namespace kestrava
