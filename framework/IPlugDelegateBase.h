#pragma once
// The editor-delegate class that IPluginBase derives from: the graphics editor delegate,
// which realises IEditorDelegate with a drawing context. Naming it here, in one place,
// slots it in between IEditorDelegate and IPluginBase.

#include "IGraphicsEditorDelegate.h"

namespace iplug
{

using PluginDelegateBase = igraphics::IGEditorDelegate;

} // namespace iplug
