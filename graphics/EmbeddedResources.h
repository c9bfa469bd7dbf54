#pragma once
// Resources compiled into the module (the skin pictures and the font): a process-wide
// registry of named byte blocks. The module registers its own at load time; tests
// register small fixtures. The bytes are not copied: they must stay valid while
// registered (static data of the module does).

#include <cstddef>
#include <cstdint>

namespace iplug::igraphics
{

struct EmbeddedResource
{
  const uint8_t* data = nullptr; // null when not found
  size_t size = 0;

  explicit operator bool() const { return data != nullptr; }
};

/** Registers (or replaces) the bytes under name. */
void RegisterEmbeddedResource(const char* name, const void* data, size_t size);
void UnregisterEmbeddedResource(const char* name);
/** The bytes registered under name (exact, case-sensitive match). */
EmbeddedResource FindEmbeddedResource(const char* name);

} // namespace iplug::igraphics
