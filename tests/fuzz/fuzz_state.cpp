// Any byte stream handed to state load is refused or applied, never read past or crashed on,
// and a refused load leaves the previous state in place.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzPlugin.h"

namespace
{
struct Reader
{
  const uint8_t* data;
  size_t size;
  size_t pos;
  size_t chunk;
  bool failAtEnd;
};

int64_t Read(const clap_istream_t* stream, void* buffer, uint64_t size)
{
  auto* r = static_cast<Reader*>(stream->ctx);
  if (r->pos >= r->size)
    return r->failAtEnd ? -1 : 0;
  const size_t n = std::min<size_t>({size, r->chunk, r->size - r->pos});
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int64_t>(n);
}

int64_t Write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
  auto* out = static_cast<std::vector<uint8_t>*>(stream->ctx);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  out->insert(out->end(), bytes, bytes + size);
  return static_cast<int64_t>(size);
}

std::vector<uint8_t> Save(const clap_plugin_t* p, const clap_plugin_state_t* state)
{
  std::vector<uint8_t> bytes;
  clap_ostream_t out{&bytes, Write};
  if (!state->save(p, &out))
    std::abort();
  return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  const clap_plugin_t* p = kestrel_fuzz::Instance();
  const auto* state = static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));

  const std::vector<uint8_t> before = Save(p, state);
  Reader reader{data + 1, size - 1, 0, static_cast<size_t>(1 + (data[0] & 0x7F)), (data[0] & 0x80) != 0};
  clap_istream_t in{&reader, Read};
  const bool loaded = state->load(p, &in);
  const std::vector<uint8_t> after = Save(p, state);

  if (after.size() != 80)
    std::abort();
  if (!loaded && after != before)
    std::abort(); // a refused load changes nothing
  if (loaded && (reader.failAtEnd || size - 1 != 80))
    std::abort(); // only a complete, error-free 80-byte stream is accepted

  // Whatever was loaded, every value is a finite number inside its range.
  const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
  for (uint32_t i = 0; i < params->count(p); ++i)
  {
    clap_param_info_t info{};
    double value = 0;
    if (!params->get_info(p, i, &info) || !params->get_value(p, i, &value))
      std::abort();
    if (!std::isfinite(value) || value < info.min_value || value > info.max_value)
      std::abort();
  }
  return 0;
}
