// The registry of resources compiled into the module.

#include "EmbeddedResources.h"

#include <map>
#include <mutex>
#include <string>

namespace iplug::igraphics
{

namespace
{

// Guards the name-to-resource map for Register, Unregister and Find; the std::less<> comparator
// lets Find search by string_view without building a std::string.
struct Registry
{
  std::mutex mutex;
  std::map<std::string, EmbeddedResource, std::less<>> entries;
};

Registry& TheRegistry()
{
  // Filled by static initialisers of the module: constructed on first use.
  static Registry registry;
  return registry;
}

} // namespace

void RegisterEmbeddedResource(const char* name, const void* data, size_t size)
{
  // A null or empty name, or null data, is ignored; a zero size is accepted.
  if (!name || !*name || !data)
    return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Only the pointer and size are kept, not a copy of the bytes; registering the same name again
  // replaces the earlier entry.
  r.entries[name] = EmbeddedResource{static_cast<const uint8_t*>(data), size};
}

void UnregisterEmbeddedResource(const char* name)
{
  if (!name)
    return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Erasing a name that was never registered does nothing.
  r.entries.erase(std::string(name));
}

EmbeddedResource FindEmbeddedResource(const char* name)
{
  if (!name || !*name)
    return {};
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.entries.find(std::string_view(name));
  // An unknown name yields a default EmbeddedResource.
  return it == r.entries.end() ? EmbeddedResource{} : it->second;
}

} // namespace iplug::igraphics
