/*
 * Loads a CLAP plug-in library with dlopen and checks that it exports clap_entry with a compatible
 * version. The Module then owns the handle and the entry. Open only validates, Load also runs the
 * entry's init, and Wrap adopts an entry that has no library handle. initialised_ makes init and
 * deinit run the entry once each. The destructor deinitialises before dlclose, so the entry's code
 * is still mapped when deinit runs.
 */
#include "khost/Module.h"

#include <dlfcn.h>

namespace khost
{

namespace
{

void SetError(std::string* error, std::string message)
{
  if (error)
    *error = std::move(message);
}

std::string DlError()
{
  const char* message = dlerror();
  return message ? message : "unknown dynamic-loader error";
}

} // namespace

Module::Module(void* handle, const clap_plugin_entry_t* entry, std::string path)
: handle_(handle), entry_(entry), path_(std::move(path))
{
}

Module::~Module()
{
  deinit();
  if (handle_)
    dlclose(handle_);
}

std::unique_ptr<Module> Module::Open(const std::string& path, std::string* error)
{
  // Clears any stale loader error so that DlError reports this dlopen's failure.
  dlerror();
  // RTLD_NOW resolves every symbol here, so unresolved ones fail now rather than at first call;
  // RTLD_LOCAL keeps the library's symbols out of global lookup.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    SetError(error, "cannot open " + path + ": " + DlError());
    return nullptr;
  }

  auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
  if (!entry)
  {
    SetError(error, path + " exports no clap_entry");
    dlclose(handle);
    return nullptr;
  }

  // The version is checked before any entry function is called.
  if (!clap_version_is_compatible(entry->clap_version))
  {
    const auto& v = entry->clap_version;
    SetError(error, path + " was built for the incompatible CLAP version " + std::to_string(v.major) + "." +
                        std::to_string(v.minor) + "." + std::to_string(v.revision));
    dlclose(handle);
    return nullptr;
  }

  return std::unique_ptr<Module>(new Module(handle, entry, path));
}

std::unique_ptr<Module> Module::Load(const std::string& path, std::string* error)
{
  auto module = Open(path, error);
  if (!module)
    return nullptr;
  if (!module->entry_->init)
  {
    SetError(error, path + ": clap_entry has no init");
    // Returning drops the module: its destructor closes the handle, and deinit does nothing
    // because init never succeeded.
    return nullptr;
  }
  if (!module->init())
  {
    SetError(error, path + ": clap_entry.init refused the module");
    return nullptr;
  }
  return module;
}

std::unique_ptr<Module> Module::Wrap(const clap_plugin_entry_t* entry, std::string path)
{
  if (!entry)
    return nullptr;
  return std::unique_ptr<Module>(new Module(nullptr, entry, std::move(path)));
}

bool Module::init()
{
  // A second init is answered true without calling the entry's init again.
  if (initialised_)
    return true;
  if (!entry_->init)
    return false;
  initialised_ = entry_->init(path_.c_str());
  return initialised_;
}

void Module::deinit()
{
  if (!initialised_)
    return;
  // Cleared before calling deinit so that a repeated deinit, including the destructor's, never
  // calls it twice.
  initialised_ = false;
  if (entry_->deinit)
    entry_->deinit();
}

const void* Module::factory(const char* id) const
{
  if (!entry_->get_factory)
    return nullptr;
  return entry_->get_factory(id);
}

const clap_plugin_factory_t* Module::pluginFactory() const
{
  return static_cast<const clap_plugin_factory_t*>(factory(CLAP_PLUGIN_FACTORY_ID));
}

const clap_preset_discovery_factory_t* Module::presetDiscoveryFactory() const
{
  // The current id is tried first and the compat id only when that yields null.
  if (const void* f = factory(CLAP_PRESET_DISCOVERY_FACTORY_ID))
    return static_cast<const clap_preset_discovery_factory_t*>(f);
  return static_cast<const clap_preset_discovery_factory_t*>(
      factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
}

} // namespace khost
