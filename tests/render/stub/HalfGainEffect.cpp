// A minimal CLAP effect for the kestrel-render tests: one stereo port each way, halves
// the signal, and runs only at 44.1 and 48 kHz, so a test can watch a host meet a
// plug-in that refuses a sample rate.

#include <clap/clap.h>

#include <cstring>

namespace
{

// The feature list must end with nullptr.
const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};

// FactoryCreate compares the requested id with this descriptor's id.
const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION, "org.kestrel-tests.half-gain", "Half Gain", "Kestrel tests", "", "", "", "1.0.0",
    "Halves the signal; runs only at 44.1 and 48 kHz", kFeatures};

// The bool gives the direction; both directions report one port.
uint32_t PortCount(const clap_plugin_t*, bool)
{
  return 1;
}

// Describes port 0 in either direction. Any other index, or a null info, fails.
bool PortGet(const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
  if (index != 0 || !info)
    return false;
  // Zeroing first leaves every field not set below empty, including the rest of name after strcpy.
  std::memset(info, 0, sizeof(*info));
  info->id = 0;
  std::strcpy(info->name, isInput ? "In" : "Out");
  // Because 64-bit support is declared, the host may send either data64 or data32, and Process
  // handles both.
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

const clap_plugin_audio_ports_t kPorts = {PortCount, PortGet};

// Two channels, matching channel_count above; a sample of 0.8 becomes 0.4.
template <class T>
void Halve(T* const* in, T* const* out, uint32_t frames)
{
  for (int c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < frames; ++i)
      out[c][i] = in[c][i] / 2;
}

clap_process_status Process(const clap_plugin_t*, const clap_process_t* process)
{
  if (process->audio_inputs_count < 1 || process->audio_outputs_count < 1)
    return CLAP_PROCESS_ERROR;
  const clap_audio_buffer_t& in = process->audio_inputs[0];
  const clap_audio_buffer_t& out = process->audio_outputs[0];
  // 64-bit is used when both sides have it. A mixed pair, such as 64-bit in with only 32-bit out,
  // is an error.
  if (in.data64 && out.data64)
    Halve(in.data64, out.data64, process->frames_count);
  else if (in.data32 && out.data32)
    Halve(in.data32, out.data32, process->frames_count);
  else
    return CLAP_PROCESS_ERROR;
  return CLAP_PROCESS_CONTINUE;
}

bool Init(const clap_plugin_t*)
{
  return true;
}
// Frees the object made in FactoryCreate; plugin_data is null, so there is nothing else to
// release.
void Destroy(const clap_plugin_t* plugin)
{
  delete plugin;
}
// Only an exact 44100 or 48000 succeeds; 96000 returns false and the host sees the activation
// refused. The frame-count limits are ignored.
bool Activate(const clap_plugin_t*, double rate, uint32_t, uint32_t)
{
  return rate == 44100.0 || rate == 48000.0;
}
void Deactivate(const clap_plugin_t*) {}
bool StartProcessing(const clap_plugin_t*)
{
  return true;
}
void StopProcessing(const clap_plugin_t*) {}
void Reset(const clap_plugin_t*) {}
// Audio ports is the only extension offered; any other id gets nullptr.
const void* GetExtension(const clap_plugin_t*, const char* id)
{
  return std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0 ? &kPorts : nullptr;
}
void OnMainThread(const clap_plugin_t*) {}

uint32_t FactoryCount(const clap_plugin_factory_t*)
{
  return 1;
}
const clap_plugin_descriptor_t* FactoryDescriptor(const clap_plugin_factory_t*, uint32_t index)
{
  return index == 0 ? &kDescriptor : nullptr;
}
// Builds an instance only for this descriptor's id. The host pointer is not kept, and the fields
// are in clap_plugin_t's order.
const clap_plugin_t* FactoryCreate(const clap_plugin_factory_t*, const clap_host_t*, const char* id)
{
  if (!id || std::strcmp(id, kDescriptor.id) != 0)
    return nullptr;
  return new clap_plugin_t{&kDescriptor, nullptr,      Init,          Destroy,      Activate,     Deactivate,
                           StartProcessing, StopProcessing, Reset,      Process,      GetExtension, OnMainThread};
}

const clap_plugin_factory_t kFactory = {FactoryCount, FactoryDescriptor, FactoryCreate};

bool EntryInit(const char*)
{
  return true;
}
void EntryDeinit() {}
// Only the plug-in factory is offered.
const void* EntryFactory(const char* id)
{
  return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

} // namespace

// The exported entry a host looks up after loading the library.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION, EntryInit, EntryDeinit,
                                                                EntryFactory};
