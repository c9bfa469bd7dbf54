/*
 * Adapts the CLAP C plugin record to a C++ object. The constructor fills the embedded
 * clap_plugin_t with static trampolines and stores this in plugin_data. Each trampoline finds the
 * object again through FromPlugin and runs the matching virtual hook inside Guarded, which turns
 * exceptions into a host log entry and a failure value. Lifecycle flags (initialized, active,
 * processing, GUI created/visible/floating) let the bridge reject or absorb host calls made out of
 * order. Work posted from other threads is queued under a mutex and run on the main thread, from
 * on_main_thread and at destroy.
 */
#include "ClapBridge.h"

#include <cstring>
#include <exception>
#include <string>

namespace iplug
{

namespace
{
// Exact, case-sensitive match; both pointers must be non-null, and clapGetExtension checks id
// before any call.
bool IdIs(const char* id, const char* want) { return std::strcmp(id, want) == 0; }
} // namespace

// plugin_data = this is what lets FromPlugin recover the object from the record the host passes
// back.
ClapBridge::ClapBridge(const clap_plugin_descriptor_t* desc, const clap_host_t* host)
: mHostProxy(host)
{
  mPlugin.desc = desc;
  mPlugin.plugin_data = this;
  mPlugin.init = clapInit;
  mPlugin.destroy = clapDestroy;
  mPlugin.activate = clapActivate;
  mPlugin.deactivate = clapDeactivate;
  mPlugin.start_processing = clapStartProcessing;
  mPlugin.stop_processing = clapStopProcessing;
  mPlugin.reset = clapReset;
  mPlugin.process = clapProcess;
  mPlugin.get_extension = clapGetExtension;
  mPlugin.on_main_thread = clapOnMainThread;
}

ClapBridge::~ClapBridge() = default;

// Returns null for a null record or null plugin_data. It also requires the given pointer to be
// this object's own embedded mPlugin, so a foreign record whose plugin_data happens to point here
// is refused.
ClapBridge* ClapBridge::FromPlugin(const clap_plugin_t* plugin)
{
  if (!plugin || !plugin->plugin_data)
    return nullptr;
  auto* self = static_cast<ClapBridge*>(plugin->plugin_data);
  // A record that is not the one this object handed out is not ours to touch.
  return &self->mPlugin == plugin ? self : nullptr;
}

// Builds "Kestrel: exception in <entry>: <what>", with a null what becoming empty, and logs it as
// plugin misbehaviour. Building the string can itself throw, hence the try.
void ClapBridge::LogException(const char* entry, const char* what) const
{
  try
  {
    std::string msg = std::string("Kestrel: exception in ") + entry + ": " + (what ? what : "");
    mHostProxy.Log(CLAP_LOG_PLUGIN_MISBEHAVING, msg.c_str());
  }
  catch (...)
  {
    // Logging must not be the thing that throws across the boundary.
  }
}

// When the record is not ours there is no host proxy to log to, so failure is returned silently.
// Otherwise any exception from body is logged under entry and failure is returned. R is deduced
// from failure, which is why callers cast it to the entry's exact return type, as process and
// get_extension do.
template <typename R, typename F>
R ClapBridge::Guarded(const clap_plugin_t* plugin, const char* entry, R failure, F&& body)
{
  ClapBridge* self = FromPlugin(plugin);
  if (!self)
    return failure;
  try
  {
    return body(*self);
  }
  catch (const std::exception& e)
  {
    self->LogException(entry, e.what());
  }
  catch (...)
  {
    self->LogException(entry, "unknown exception");
  }
  return failure;
}

// Reuses Guarded by wrapping body in a lambda that returns int 0; that value is discarded.
template <typename F>
void ClapBridge::GuardedVoid(const clap_plugin_t* plugin, const char* entry, F&& body)
{
  Guarded(plugin, entry, 0, [&](ClapBridge& self) {
    body(self);
    return 0;
  });
}

// On the main thread the callable runs at once. From any other thread it is queued, and the host
// is asked for a callback, which arrives as on_main_thread and drains the queue.
void ClapBridge::runOnMainThread(std::function<void()> callable)
{
  if (mHostProxy.IsMainThread())
  {
    callable();
    return;
  }
  std::lock_guard<std::mutex> lock(mCallbackMutex);
  mCallbacks.push_back(std::move(callable));
  mHostProxy.RequestCallback();
}

// Takes one callable at a time and releases the lock before running it. A callable can therefore
// post further work, and that work also runs before the loop sees an empty queue. Empty
// std::function objects are skipped.
void ClapBridge::runCallbacksOnMainThread()
{
  for (;;)
  {
    std::function<void()> callable;
    {
      std::lock_guard<std::mutex> lock(mCallbackMutex);
      if (mCallbacks.empty())
        return;
      callable = std::move(mCallbacks.front());
      mCallbacks.pop_front();
    }
    if (callable)
      callable();
  }
}

// The order is: editor torn down, processing stopped, deactivated, then pending callbacks drained.
// Queued work thus still runs against a live object before clapDestroy deletes it.
void ClapBridge::Destroy()
{
  mIsBeingDestroyed = true;
  // Also without a create: a host that went straight to set_parent still gets its editor
  // closed while the whole object is alive.
  if (mIsGuiCreated || implementsGui())
  {
    guiDestroy();
    mIsGuiCreated = false;
    mIsGuiVisible = false;
    mIsGuiFloating = false;
  }
  if (mIsActive)
  {
    if (mIsProcessing)
    {
      stopProcessing();
      mIsProcessing = false;
    }
    deactivate();
    mIsActive = false;
    mSampleRate = 0.0;
  }
  runCallbacksOnMainThread();
}

// ---------------------------------------------------------------------------------------
// clap_plugin_t

bool ClapBridge::clapInit(const clap_plugin_t* plugin)
{
  // A second init is logged as host misbehaviour and reported as success, without running the host
  // proxy's Init or the hook again.
  return Guarded(plugin, "init", false, [](ClapBridge& self) {
    if (self.mWasInitialized)
    {
      self.mHostProxy.Log(CLAP_LOG_HOST_MISBEHAVING, "clap_plugin.init called twice");
      return true;
    }
    self.mWasInitialized = true;
    self.mHostProxy.Init();
    return self.init();
  });
}

// Not wrapped in Guarded, because the object must be deleted even when Destroy throws. The
// exception is logged and deletion goes ahead.
void ClapBridge::clapDestroy(const clap_plugin_t* plugin)
{
  ClapBridge* self = FromPlugin(plugin);
  if (!self)
    return;
  try
  {
    self->Destroy();
  }
  catch (...)
  {
    self->LogException("destroy", "exception while shutting down");
  }
  delete self;
}

bool ClapBridge::clapActivate(const clap_plugin_t* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
  return Guarded(plugin, "activate", false, [&](ClapBridge& self) {
    if (self.mIsActive)
    {
      self.mHostProxy.Log(CLAP_LOG_HOST_MISBEHAVING, "clap_plugin.activate called while already active");
      return false;
    }
    // !(sampleRate > 0.0) also rejects NaN. Frame counts such as min 512 / max 256, or max 0, are
    // refused before the hook runs.
    if (!(sampleRate > 0.0) || maxFrames < 1 || minFrames > maxFrames)
    {
      self.mHostProxy.Log(CLAP_LOG_HOST_MISBEHAVING, "clap_plugin.activate called with invalid sample rate or frame counts");
      return false;
    }
    // The flag is true only while the activate hook runs. The catch clears it and rethrows, so
    // Guarded logs the error and returns false with the bridge still inactive.
    self.mIsBeingActivated = true;
    bool ok = false;
    try
    {
      ok = self.activate(sampleRate, minFrames, maxFrames);
    }
    catch (...)
    {
      self.mIsBeingActivated = false;
      throw;
    }
    self.mIsBeingActivated = false;
    // State changes only on success; a hook that returns false leaves mIsActive false and
    // mSampleRate as it was.
    if (ok)
    {
      self.mIsActive = true;
      self.mSampleRate = sampleRate;
    }
    return ok;
  });
}

void ClapBridge::clapDeactivate(const clap_plugin_t* plugin)
{
  GuardedVoid(plugin, "deactivate", [](ClapBridge& self) {
    if (!self.mIsActive)
      return;
    // Some hosts deactivate without stopping processing first.
    if (self.mIsProcessing)
    {
      self.stopProcessing();
      self.mIsProcessing = false;
    }
    // Processing is stopped first, above, so the hook never deactivates a processing plugin.
    self.deactivate();
    self.mIsActive = false;
    self.mSampleRate = 0.0;
  });
}

bool ClapBridge::clapStartProcessing(const clap_plugin_t* plugin)
{
  return Guarded(plugin, "start_processing", false, [](ClapBridge& self) {
    if (!self.mIsActive)
    {
      self.mHostProxy.Log(CLAP_LOG_HOST_MISBEHAVING, "clap_plugin.start_processing called while inactive");
      return false;
    }
    // Starting while already processing succeeds without calling the hook again. mIsProcessing
    // follows the hook's result, so a refused start can be retried.
    if (self.mIsProcessing)
      return true;
    const bool started = self.startProcessing();
    self.mIsProcessing = started;
    return started;
  });
}

void ClapBridge::clapStopProcessing(const clap_plugin_t* plugin)
{
  GuardedVoid(plugin, "stop_processing", [](ClapBridge& self) {
    // Stopping when not processing is a no-op, so a repeated stop never reaches the hook twice.
    if (!self.mIsProcessing)
      return;
    self.stopProcessing();
    self.mIsProcessing = false;
  });
}

void ClapBridge::clapReset(const clap_plugin_t* plugin)
{
  GuardedVoid(plugin, "reset", [](ClapBridge& self) {
    // Reset is ignored while inactive.
    if (self.mIsActive)
      self.reset();
  });
}

clap_process_status ClapBridge::clapProcess(const clap_plugin_t* plugin, const clap_process_t* process)
{
  return Guarded(plugin, "process", clap_process_status(CLAP_PROCESS_ERROR), [&](ClapBridge& self) {
    // Processing while inactive returns an error without reading the process data.
    if (!self.mIsActive)
      return clap_process_status(CLAP_PROCESS_ERROR);
    return self.process(process);
  });
}

const void* ClapBridge::clapGetExtension(const clap_plugin_t* plugin, const char* id)
{
  // The subclass's own extension(id) is asked first, so it can add or replace ids. Each table is
  // returned only when its implements hook agrees, and both preset-load ids share one table.
  return Guarded(plugin, "get_extension", static_cast<const void*>(nullptr), [&](ClapBridge& self) -> const void* {
    if (!id)
      return nullptr;
    if (const void* ext = self.extension(id))
      return ext;
    if (IdIs(id, CLAP_EXT_STATE) && self.implementsState())
      return &sState;
    if ((IdIs(id, CLAP_EXT_PRESET_LOAD) || IdIs(id, CLAP_EXT_PRESET_LOAD_COMPAT)) && self.implementsPresetLoad())
      return &sPresetLoad;
    if (IdIs(id, CLAP_EXT_RENDER) && self.implementsRender())
      return &sRender;
    if (IdIs(id, CLAP_EXT_LATENCY) && self.implementsLatency())
      return &sLatency;
    if (IdIs(id, CLAP_EXT_AUDIO_PORTS) && self.implementsAudioPorts())
      return &sAudioPorts;
    if (IdIs(id, CLAP_EXT_AUDIO_PORTS_CONFIG) && self.implementsAudioPortsConfig())
      return &sAudioPortsConfig;
    if (IdIs(id, CLAP_EXT_PARAMS) && self.implementsParams())
      return &sParams;
    if (IdIs(id, CLAP_EXT_NOTE_PORTS) && self.implementsNotePorts())
      return &sNotePorts;
    if (IdIs(id, CLAP_EXT_GUI) && self.implementsGui())
      return &sGui;
    if (IdIs(id, CLAP_EXT_TAIL) && self.implementsTail())
      return &sTail;
    if (IdIs(id, CLAP_EXT_TIMER_SUPPORT) && self.implementsTimerSupport())
      return &sTimerSupport;
    if (IdIs(id, CLAP_EXT_POSIX_FD_SUPPORT) && self.implementsPosixFdSupport())
      return &sPosixFdSupport;
    return nullptr;
  });
}

void ClapBridge::clapOnMainThread(const clap_plugin_t* plugin)
{
  // Queued callables run before the onMainThread hook.
  GuardedVoid(plugin, "on_main_thread", [](ClapBridge& self) {
    self.runCallbacksOnMainThread();
    self.onMainThread();
  });
}

// ---------------------------------------------------------------------------------------
// Extension tables. The lambdas live in class scope and so may call the protected hooks.

const clap_plugin_params_t ClapBridge::sParams = {
  [](const clap_plugin_t* p) { return Guarded(p, "params.count", 0u, [](ClapBridge& s) { return s.paramsCount(); }); },
  [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
    // The tables use positional aggregate initialization, so each entry's order must follow the
    // CLAP struct's fields. Failures give 0u for counts and false for bool entries.
    return Guarded(p, "params.get_info", false, [&](ClapBridge& s) { return s.paramsInfo(index, info); });
  },
  [](const clap_plugin_t* p, clap_id id, double* value) {
    return Guarded(p, "params.get_value", false, [&](ClapBridge& s) { return s.paramsValue(id, value); });
  },
  [](const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity) {
    return Guarded(p, "params.value_to_text", false,
                   [&](ClapBridge& s) { return s.paramsValueToText(id, value, text, capacity); });
  },
  [](const clap_plugin_t* p, clap_id id, const char* text, double* value) {
    return Guarded(p, "params.text_to_value", false, [&](ClapBridge& s) { return s.paramsTextToValue(id, text, value); });
  },
  [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
    // flush returns nothing, so exceptions are only logged.
    GuardedVoid(p, "params.flush", [&](ClapBridge& s) { s.paramsFlush(in, out); });
  },
};

const clap_plugin_state_t ClapBridge::sState = {
  [](const clap_plugin_t* p, const clap_ostream_t* stream) {
    return Guarded(p, "state.save", false, [&](ClapBridge& s) { return s.stateSave(stream); });
  },
  [](const clap_plugin_t* p, const clap_istream_t* stream) {
    return Guarded(p, "state.load", false, [&](ClapBridge& s) { return s.stateLoad(stream); });
  },
};

const clap_plugin_preset_load_t ClapBridge::sPresetLoad = {
  [](const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
    return Guarded(p, "preset_load.from_location", false,
                   [&](ClapBridge& s) { return s.presetLoadFromLocation(kind, location, key); });
  },
};

const clap_plugin_render_t ClapBridge::sRender = {
  [](const clap_plugin_t* p) {
    return Guarded(p, "render.has_hard_realtime_requirement", false,
                   [](ClapBridge& s) { return s.renderHasHardRealtimeRequirement(); });
  },
  [](const clap_plugin_t* p, clap_plugin_render_mode mode) {
    return Guarded(p, "render.set", false, [&](ClapBridge& s) { return s.renderSetMode(mode); });
  },
};

const clap_plugin_latency_t ClapBridge::sLatency = {
  [](const clap_plugin_t* p) { return Guarded(p, "latency.get", 0u, [](ClapBridge& s) { return s.latencyGet(); }); },
};

const clap_plugin_tail_t ClapBridge::sTail = {
  [](const clap_plugin_t* p) { return Guarded(p, "tail.get", 0u, [](ClapBridge& s) { return s.tailGet(); }); },
};

const clap_plugin_audio_ports_t ClapBridge::sAudioPorts = {
  [](const clap_plugin_t* p, bool isInput) {
    return Guarded(p, "audio_ports.count", 0u, [&](ClapBridge& s) { return s.audioPortsCount(isInput); });
  },
  [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    return Guarded(p, "audio_ports.get", false, [&](ClapBridge& s) { return s.audioPortsInfo(index, isInput, info); });
  },
};

const clap_plugin_audio_ports_config_t ClapBridge::sAudioPortsConfig = {
  [](const clap_plugin_t* p) {
    return Guarded(p, "audio_ports_config.count", 0u, [](ClapBridge& s) { return s.audioPortsConfigCount(); });
  },
  [](const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config) {
    return Guarded(p, "audio_ports_config.get", false, [&](ClapBridge& s) { return s.audioPortsGetConfig(index, config); });
  },
  [](const clap_plugin_t* p, clap_id id) {
    return Guarded(p, "audio_ports_config.select", false, [&](ClapBridge& s) { return s.audioPortsSetConfig(id); });
  },
};

const clap_plugin_note_ports_t ClapBridge::sNotePorts = {
  [](const clap_plugin_t* p, bool isInput) {
    return Guarded(p, "note_ports.count", 0u, [&](ClapBridge& s) { return s.notePortsCount(isInput); });
  },
  [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info) {
    return Guarded(p, "note_ports.get", false, [&](ClapBridge& s) { return s.notePortsInfo(index, isInput, info); });
  },
};

const clap_plugin_gui_t ClapBridge::sGui = {
  [](const clap_plugin_t* p, const char* api, bool floating) {
    return Guarded(p, "gui.is_api_supported", false, [&](ClapBridge& s) { return s.guiIsApiSupported(api, floating); });
  },
  [](const clap_plugin_t* p, const char** api, bool* floating) {
    return Guarded(p, "gui.get_preferred_api", false, [&](ClapBridge& s) { return s.guiGetPreferredApi(api, floating); });
  },
  [](const clap_plugin_t* p, const char* api, bool floating) {
    // A second create is refused. The floating flag is kept only when creation succeeded.
    return Guarded(p, "gui.create", false, [&](ClapBridge& s) {
      if (s.mIsGuiCreated)
        return false;
      s.mIsGuiCreated = s.guiCreate(api, floating);
      s.mIsGuiFloating = s.mIsGuiCreated && floating;
      return s.mIsGuiCreated;
    });
  },
  [](const clap_plugin_t* p) {
    // Destroy before create is a no-op. It also clears the visible and floating flags, matching
    // the teardown in Destroy.
    GuardedVoid(p, "gui.destroy", [](ClapBridge& s) {
      if (!s.mIsGuiCreated)
        return;
      s.guiDestroy();
      s.mIsGuiCreated = false;
      s.mIsGuiVisible = false;
      s.mIsGuiFloating = false;
    });
  },
  [](const clap_plugin_t* p, double scale) {
    return Guarded(p, "gui.set_scale", false, [&](ClapBridge& s) { return s.guiSetScale(scale); });
  },
  [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
    return Guarded(p, "gui.get_size", false, [&](ClapBridge& s) { return s.guiGetSize(width, height); });
  },
  [](const clap_plugin_t* p) { return Guarded(p, "gui.can_resize", false, [](ClapBridge& s) { return s.guiCanResize(); }); },
  [](const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
    return Guarded(p, "gui.get_resize_hints", false, [&](ClapBridge& s) { return s.guiGetResizeHints(hints); });
  },
  [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
    return Guarded(p, "gui.adjust_size", false, [&](ClapBridge& s) { return s.guiAdjustSize(width, height); });
  },
  [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
    return Guarded(p, "gui.set_size", false, [&](ClapBridge& s) { return s.guiSetSize(width, height); });
  },
  [](const clap_plugin_t* p, const clap_window_t* window) {
    return Guarded(p, "gui.set_parent", false, [&](ClapBridge& s) { return s.guiSetParent(window); });
  },
  [](const clap_plugin_t* p, const clap_window_t* window) {
    return Guarded(p, "gui.set_transient", false, [&](ClapBridge& s) { return s.guiSetTransient(window); });
  },
  [](const clap_plugin_t* p, const char* title) {
    GuardedVoid(p, "gui.suggest_title", [&](ClapBridge& s) { s.guiSuggestTitle(title); });
  },
  [](const clap_plugin_t* p) {
    // mIsGuiVisible changes only when show or hide reports success.
    return Guarded(p, "gui.show", false, [](ClapBridge& s) {
      const bool ok = s.guiShow();
      if (ok)
        s.mIsGuiVisible = true;
      return ok;
    });
  },
  [](const clap_plugin_t* p) {
    return Guarded(p, "gui.hide", false, [](ClapBridge& s) {
      const bool ok = s.guiHide();
      if (ok)
        s.mIsGuiVisible = false;
      return ok;
    });
  },
};

const clap_plugin_timer_support_t ClapBridge::sTimerSupport = {
  [](const clap_plugin_t* p, clap_id timerId) {
    // Timer and fd callbacks are forwarded under the same guard, so a throwing handler is logged
    // rather than escaping to the host.
    GuardedVoid(p, "timer_support.on_timer", [&](ClapBridge& s) { s.onTimer(timerId); });
  },
};

const clap_plugin_posix_fd_support_t ClapBridge::sPosixFdSupport = {
  [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) {
    GuardedVoid(p, "posix_fd_support.on_fd", [&](ClapBridge& s) { s.onFd(fd, flags); });
  },
};

} // namespace iplug
