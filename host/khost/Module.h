#pragma once

// A CLAP module (a .clap shared object) loaded with dlopen, or an entry record
// wrapped as it is.

#include <clap/clap.h>

#include <memory>
#include <string>

namespace khost
{

class Module
{
public:
  // dlopen (RTLD_NOW | RTLD_LOCAL), find "clap_entry", refuse an incompatible
  // clap_version, then entry->init(path). On failure returns null and, when
  // error is non-null, says why. The destructor calls deinit, then dlclose.
  static std::unique_ptr<Module> Load(const std::string& path, std::string* error = nullptr);

  // Like Load but without calling init: for tests that drive init and deinit
  // through entry() themselves. The destructor only closes the library.
  static std::unique_ptr<Module> Open(const std::string& path, std::string* error = nullptr);

  // An entry record that is already in the process; nothing is opened or initialised.
  static std::unique_ptr<Module> Wrap(const clap_plugin_entry_t* entry, std::string path = {});

  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const clap_plugin_entry_t* entry() const { return entry_; }
  const std::string& path() const { return path_; }

  // entry->init(path) / entry->deinit(), paired by the destructor. init returns
  // true without calling the entry again when this Module already initialised it.
  bool init();
  void deinit();
  bool initialised() const { return initialised_; }

  const void* factory(const char* id) const;
  const clap_plugin_factory_t* pluginFactory() const;
  // Under its stable id, else under the draft id.
  const clap_preset_discovery_factory_t* presetDiscoveryFactory() const;

private:
  Module(void* handle, const clap_plugin_entry_t* entry, std::string path);

  void* handle_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
  std::string path_;
  bool initialised_ = false;
};

} // namespace khost
