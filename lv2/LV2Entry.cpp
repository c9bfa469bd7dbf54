// The bundle's two entry points: lv2_descriptor (the stereo and the mono plug-in) and
// lv2ui_descriptor (the editor). Nothing throws across them: a failure to make an object is
// a null handle.

#include <string_view>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include "IPlugLV2.h"
#include "LV2EditorUI.h"
#include "LV2Uris.h"

namespace
{
using iplug::IPlugLV2;

// Each handle the host passes back is the IPlugLV2 pointer that Instantiate returned, so a cast
// recovers it.
IPlugLV2* Plug(LV2_Handle handle) { return static_cast<IPlugLV2*>(handle); }

// A null descriptor, a URI of no known plug-in (0 channels) or a rate that is not positive (NaN
// also fails rate > 0.0) makes no instance. Any exception while making the plug-in becomes a null
// handle, and an instance that reports itself unusable is deleted instead of being returned.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* /*bundlePath*/,
                       const LV2_Feature* const* features)
{
  const int nChans = iplug::lv2uris::ChannelsOfPlugin(descriptor ? descriptor->URI : nullptr);
  if (nChans == 0 || !(rate > 0.0))
    return nullptr;
  try
  {
    iplug::InstanceInfo info;
    info.nChans = nChans;
    info.sampleRate = rate;
    info.features = features;
    IPlugLV2* plug = iplug::MakePlug(info);
    if (!plug->IsUsable())
    {
      delete plug;
      return nullptr;
    }
    return plug;
  }
  catch (...)
  {
    return nullptr;
  }
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data) { Plug(handle)->ConnectPort(port, data); }
void Activate(LV2_Handle handle) { Plug(handle)->Activate(); }
void Run(LV2_Handle handle, uint32_t nFrames) { Plug(handle)->Run(nFrames); }
void Deactivate(LV2_Handle handle) { Plug(handle)->Deactivate(); }
// The host owns the handle from Instantiate until Cleanup, and deleting it here ends the instance.
void Cleanup(LV2_Handle handle) { delete Plug(handle); }

LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle,
                      uint32_t /*flags*/, const LV2_Feature* const* /*features*/)
{
  // Exceptions cannot cross the C interface, so any exception thrown while saving is reported as
  // LV2_STATE_ERR_UNKNOWN.
  try
  {
    return Plug(handle)->SaveState(store, stateHandle);
  }
  catch (...)
  {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
                         uint32_t /*flags*/, const LV2_Feature* const* /*features*/)
{
  try
  {
    return Plug(handle)->RestoreState(retrieve, stateHandle);
  }
  catch (...)
  {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

// One static interface serves every instance, since Save and Restore find their instance through
// the handle.
const LV2_State_Interface kStateInterface{Save, Restore};

// Only the state interface is offered, and any other URI or a null one gets null.
const void* ExtensionData(const char* uri)
{
  if (uri && std::string_view(uri) == LV2_STATE__interface)
    return &kStateInterface;
  return nullptr;
}

// Both plug-ins share every callback, and Instantiate tells them apart by the descriptor's URI.
const LV2_Descriptor kDescriptors[] = {
  {iplug::lv2uris::kStereo, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
  {iplug::lv2uris::kMono, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
};

// ---------------------------------------------------------------------------------------
// The editor

using iplug::LV2EditorUI;

// A failure to create the editor, whether thrown or returned as null by Create, reaches the host
// as a null handle.
LV2UI_Handle UIInstantiate(const LV2UI_Descriptor* /*descriptor*/, const char* pluginURI, const char* /*bundlePath*/,
                           LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
  try
  {
    return LV2EditorUI::Create(pluginURI, write, controller, widget, features);
  }
  catch (...)
  {
    return nullptr;
  }
}

void UICleanup(LV2UI_Handle handle) { delete static_cast<LV2EditorUI*>(handle); }

void UIPortEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
  static_cast<LV2EditorUI*>(handle)->PortEvent(port, bufferSize, format, buffer);
}

const LV2UI_Descriptor kUIDescriptor{iplug::lv2uris::kUI, UIInstantiate, UICleanup, UIPortEvent,
                                     LV2EditorUI::ExtensionData};
} // namespace

extern "C" {

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
  // Index 0 is the stereo plug-in and 1 the mono one, and any later index returns null, which ends
  // the host's enumeration.
  return index < sizeof(kDescriptors) / sizeof(kDescriptors[0]) ? &kDescriptors[index] : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
  // The bundle has exactly one UI, at index 0.
  return index == 0 ? &kUIDescriptor : nullptr;
}

} // extern "C"
