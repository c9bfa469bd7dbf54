#pragma once

// One plug-in instance created through a module's plug-in factory. The lifecycle
// calls go straight to the plug-in's function table, in whatever order the caller
// chooses (misbehaviour tests call them out of order); only destroy is guarded so
// that it runs once. The destructor destroys the instance if that has not happened.

#include <clap/clap.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace khost
{

class Host;
class Module;

class Plugin
{
public:
  // create_plugin through the module's plug-in factory. A null id picks the id of
  // the factory's first descriptor. Null when the factory or the plug-in refuses.
  static std::unique_ptr<Plugin> Create(Module& module, Host& host, const char* id = nullptr);
  // Takes over an instance created some other way.
  static std::unique_ptr<Plugin> Adopt(const clap_plugin_t* plugin);

  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const clap_plugin_t* raw() const { return plugin_; }
  const clap_plugin_descriptor_t* descriptor() const { return plugin_->desc; }

  // --- lifecycle ---
  bool init();
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  void reset();
  void onMainThread();
  void destroy();
  bool destroyed() const { return destroyed_; }

  // --- extensions (null when the plug-in does not answer) ---
  const void* extension(const char* id) const;
  template <class Table>
  const Table* extension(const char* id) const
  {
    return static_cast<const Table*>(extension(id));
  }
  const clap_plugin_params_t* params() const;
  const clap_plugin_state_t* state() const;
  const clap_plugin_audio_ports_t* audioPorts() const;
  const clap_plugin_audio_ports_config_t* audioPortsConfig() const;
  const clap_plugin_latency_t* latency() const;
  const clap_plugin_tail_t* tail() const;
  const clap_plugin_render_t* render() const;
  const clap_plugin_preset_load_t* presetLoad() const; // stable id, else the draft id
  const clap_plugin_gui_t* gui() const;
  const clap_plugin_timer_support_t* timerSupport() const;
  const clap_plugin_posix_fd_support_t* posixFdSupport() const;
  const clap_plugin_note_ports_t* noteports() const;

  // --- parameters (empty / nullopt without the params extension or on refusal) ---
  std::vector<clap_param_info_t> paramInfos() const;
  std::optional<double> paramValue(clap_id id) const;
  std::optional<std::string> valueToText(clap_id id, double value, uint32_t capacity = 256) const;
  std::optional<double> textToValue(clap_id id, const char* text) const;
  void flushParams(const clap_input_events_t* in, const clap_output_events_t* out) const;

  // --- audio ports ---
  std::vector<clap_audio_port_info_t> audioPortInfos(bool isInput) const;

  // --- state through in-memory streams ---
  // maxBytesPerCall 0 = the stream takes everything at once; failAfterBytes makes
  // the stream fail (-1) once that many bytes have passed.
  std::optional<std::vector<uint8_t>> saveState(uint64_t maxBytesPerCall = 0,
                                                std::optional<uint64_t> failAfterBytes = std::nullopt) const;
  bool loadState(const std::vector<uint8_t>& bytes, uint64_t maxBytesPerCall = 0,
                 std::optional<uint64_t> failAfterBytes = std::nullopt) const;

private:
  explicit Plugin(const clap_plugin_t* plugin) : plugin_(plugin) {}

  const clap_plugin_t* plugin_;
  bool destroyed_ = false;
};

} // namespace khost
