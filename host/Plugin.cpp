/*
 * Owns one created CLAP plug-in instance. Create picks the factory and plug-in id, and Adopt takes
 * the pointer. Lifecycle methods call the plug-in's function table directly, and destroy runs once
 * through destroyed_. Extension getters return null when the extension is absent. The parameter,
 * port and state helpers turn a missing extension or a refused call into an empty vector, nullopt
 * or false. Saving and loading state go through OutputStream and InputStream, which take a
 * per-call byte limit and an optional byte count after which they fail.
 */
#include "khost/Plugin.h"

#include "khost/Host.h"
#include "khost/Module.h"
#include "khost/Streams.h"

#include <cstring>

namespace khost
{

std::unique_ptr<Plugin> Plugin::Create(Module& module, Host& host, const char* id)
{
  const clap_plugin_factory_t* factory = module.pluginFactory();
  if (!factory || !factory->create_plugin)
    return nullptr;

  if (!id)
  {
    // Without an id, the first descriptor at index 0 is used; a factory with no plug-ins or no
    // descriptor function gives null.
    if (!factory->get_plugin_count || factory->get_plugin_count(factory) == 0 ||
        !factory->get_plugin_descriptor)
      return nullptr;
    const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
    if (!desc || !desc->id)
      return nullptr;
    id = desc->id;
  }

  // Adopt turns a refused create_plugin, which returns null, into a null result.
  return Adopt(factory->create_plugin(factory, host.clapHost(), id));
}

std::unique_ptr<Plugin> Plugin::Adopt(const clap_plugin_t* plugin)
{
  if (!plugin)
    return nullptr;
  return std::unique_ptr<Plugin>(new Plugin(plugin));
}

Plugin::~Plugin()
{
  // Safe to follow an explicit destroy, since destroy checks destroyed_.
  destroy();
}

bool Plugin::init()
{
  // These forwarding calls check none of the function pointers, so each must be present in the
  // plug-in's table.
  return plugin_->init(plugin_);
}

bool Plugin::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
  return plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
}

void Plugin::deactivate()
{
  plugin_->deactivate(plugin_);
}

bool Plugin::startProcessing()
{
  return plugin_->start_processing(plugin_);
}

void Plugin::stopProcessing()
{
  plugin_->stop_processing(plugin_);
}

void Plugin::reset()
{
  plugin_->reset(plugin_);
}

void Plugin::onMainThread()
{
  plugin_->on_main_thread(plugin_);
}

void Plugin::destroy()
{
  if (destroyed_)
    return;
  // Set before the call so the plug-in's destroy runs at most once, even from the destructor after
  // an explicit destroy.
  destroyed_ = true;
  plugin_->destroy(plugin_);
}

// --- extensions --------------------------------------------------------------

const void* Plugin::extension(const char* id) const
{
  // A plug-in without get_extension simply has no extensions.
  if (!plugin_->get_extension)
    return nullptr;
  return plugin_->get_extension(plugin_, id);
}

const clap_plugin_params_t* Plugin::params() const
{
  return extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
}

const clap_plugin_state_t* Plugin::state() const
{
  return extension<clap_plugin_state_t>(CLAP_EXT_STATE);
}

const clap_plugin_audio_ports_t* Plugin::audioPorts() const
{
  return extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
}

const clap_plugin_audio_ports_config_t* Plugin::audioPortsConfig() const
{
  return extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
}

const clap_plugin_latency_t* Plugin::latency() const
{
  return extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
}

const clap_plugin_tail_t* Plugin::tail() const
{
  return extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
}

const clap_plugin_render_t* Plugin::render() const
{
  return extension<clap_plugin_render_t>(CLAP_EXT_RENDER);
}

const clap_plugin_preset_load_t* Plugin::presetLoad() const
{
  // The current preset-load id is tried first and then the compat id.
  if (auto ext = extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD))
    return ext;
  return extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT);
}

const clap_plugin_gui_t* Plugin::gui() const
{
  return extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
}

const clap_plugin_timer_support_t* Plugin::timerSupport() const
{
  return extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
}

const clap_plugin_posix_fd_support_t* Plugin::posixFdSupport() const
{
  return extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
}

const clap_plugin_note_ports_t* Plugin::noteports() const
{
  return extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
}

// --- parameters --------------------------------------------------------------

std::vector<clap_param_info_t> Plugin::paramInfos() const
{
  std::vector<clap_param_info_t> infos;
  const auto* ext = params();
  if (!ext)
    return infos;
  // The count is read once; indexes whose get_info fails are skipped, so the result can be shorter
  // than count and positions need not match indexes.
  const uint32_t count = ext->count(plugin_);
  for (uint32_t i = 0; i < count; ++i)
  {
    // Zeroed so that fields the plug-in leaves unwritten hold zero, not garbage.
    clap_param_info_t info{};
    if (ext->get_info(plugin_, i, &info))
      infos.push_back(info);
  }
  return infos;
}

std::optional<double> Plugin::paramValue(clap_id id) const
{
  const auto* ext = params();
  double value = 0;
  if (!ext || !ext->get_value(plugin_, id, &value))
    return std::nullopt;
  return value;
}

std::optional<std::string> Plugin::valueToText(clap_id id, double value, uint32_t capacity) const
{
  const auto* ext = params();
  if (!ext)
    return std::nullopt;
  // One guard byte past the capacity shows whether the plug-in kept to it.
  std::vector<char> text(capacity + 1, '\x7f');
  // The plug-in is told capacity, so the extra guard byte lies outside what it may write.
  if (!ext->value_to_text(plugin_, id, value, text.data(), capacity))
    return std::nullopt;
  // A terminator must appear in the first capacity bytes: capacity 0 is rejected, and so is
  // capacity 4 filled with four non-NUL bytes.
  if (capacity == 0 || std::memchr(text.data(), '\0', capacity) == nullptr)
    return std::nullopt;
  // The string ends at the first NUL, so any bytes after the terminator are dropped.
  return std::string(text.data());
}

std::optional<double> Plugin::textToValue(clap_id id, const char* text) const
{
  const auto* ext = params();
  double value = 0;
  if (!ext || !ext->text_to_value(plugin_, id, text, &value))
    return std::nullopt;
  return value;
}

void Plugin::flushParams(const clap_input_events_t* in, const clap_output_events_t* out) const
{
  if (const auto* ext = params())
    ext->flush(plugin_, in, out);
}

// --- audio ports ---------------------------------------------------------------

std::vector<clap_audio_port_info_t> Plugin::audioPortInfos(bool isInput) const
{
  std::vector<clap_audio_port_info_t> infos;
  const auto* ext = audioPorts();
  if (!ext)
    return infos;
  // Counted and fetched per direction; ports whose get fails are skipped as with parameters.
  const uint32_t count = ext->count(plugin_, isInput);
  for (uint32_t i = 0; i < count; ++i)
  {
    clap_audio_port_info_t info{};
    if (ext->get(plugin_, i, isInput, &info))
      infos.push_back(info);
  }
  return infos;
}

// --- state ---------------------------------------------------------------------

std::optional<std::vector<uint8_t>> Plugin::saveState(uint64_t maxBytesPerCall,
                                                      std::optional<uint64_t> failAfterBytes) const
{
  const auto* ext = state();
  if (!ext)
    return std::nullopt;
  // The stream limits each write to maxBytesPerCall, and failAfter makes writes fail once that
  // many bytes have passed.
  OutputStream stream(maxBytesPerCall);
  if (failAfterBytes)
    stream.failAfter(*failAfterBytes);
  // On a refused save the bytes written so far are discarded.
  if (!ext->save(plugin_, stream.stream()))
    return std::nullopt;
  return stream.bytes();
}

bool Plugin::loadState(const std::vector<uint8_t>& bytes, uint64_t maxBytesPerCall,
                       std::optional<uint64_t> failAfterBytes) const
{
  const auto* ext = state();
  if (!ext)
    return false;
  InputStream stream(bytes, maxBytesPerCall);
  if (failAfterBytes)
    stream.failAfter(*failAfterBytes);
  // The plug-in's answer is returned as is; how much of bytes it consumed is not checked.
  return ext->load(plugin_, stream.stream());
}

} // namespace khost
