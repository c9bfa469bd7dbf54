#pragma once
// The editor-delegate class that IPluginBase derives from. An editor layer that realises
// the delegate (for example with a drawing context) derives from IEditorDelegate and is
// named here, so it slots in between IEditorDelegate and IPluginBase in one place.

#include "IPlugEditorDelegate.h"

namespace iplug
{

using PluginDelegateBase = IEditorDelegate;

} // namespace iplug
