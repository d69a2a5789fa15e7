#include "Resources.h"

#include <mutex>
#include <string>
#include <vector>

#include "NameMatch.h"
#include "StreamingError.h"

namespace kestrava {
namespace {

struct Resource {
  int type;
  std::string name;
  std::span<const std::uint8_t> bytes;
};

// Filled by static initialisers of the embedded resources, so built on first use.
struct ResourceTable {
  std::mutex mutex;
  std::vector<Resource> resources;
};

ResourceTable& Table() {
  static ResourceTable table;
  return table;
}

}  // namespace

void RegisterResource(int type, std::string_view name, std::span<const std::uint8_t> bytes) {
  if (FindResource(type, name)) {
    throw StreamingError("resource " + std::string(name) + " of type " + std::to_string(type) +
                         " is embedded twice");
  }
  ResourceTable& table = Table();
  const std::lock_guard lock(table.mutex);
  table.resources.push_back({type, std::string(name), bytes});
}

std::optional<std::span<const std::uint8_t>> FindResource(int type, std::string_view name) {
  ResourceTable& table = Table();
  const std::lock_guard lock(table.mutex);
  for (const Resource& r : table.resources) {
    if (r.type == type && SameName(r.name, name)) return r.bytes;
  }
  return std::nullopt;
}

std::span<const std::uint8_t> LoadResource(int type, std::string_view name) {
  if (auto bytes = FindResource(type, name)) return *bytes;
  throw StreamingError("the program holds no resource " + std::string(name) + " of type " +
                       std::to_string(type));
}

}  // namespace kestrava
