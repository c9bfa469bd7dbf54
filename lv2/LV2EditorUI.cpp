/*
 * Connects an LV2 UI to the plug-in instance. Create finds the IPlugLV2 through instance-access,
 * opens its editor in the host's parent window, and registers itself as the instance's editor
 * host. From then on, editor gestures become touch calls and port writes to the host, and host
 * port events flow back to the instance through OnHostPortValue. The idle interface runs the
 * instance's timers. The resize interface lets the host size the editor, with mResizingFromEditor
 * separating the host's own resizes from its answers to the editor's requests. Destroying the UI
 * closes the window and unregisters it.
 */
#include "LV2EditorUI.h"

#include <algorithm>
#include <cstring>

#include <lv2/instance-access/instance-access.h>

#include "IGraphics.h"
#include "LV2Uris.h"

namespace iplug
{

namespace
{
const void* FindFeature(const LV2_Feature* const* features, const char* uri)
{
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0)
      return (*f)->data;
  return nullptr;
}
} // namespace

LV2EditorUI* LV2EditorUI::Create(const char* pluginURI, LV2UI_Write_Function write, LV2UI_Controller controller,
                                 LV2UI_Widget* widget, const LV2_Feature* const* features)
{
  // A URI that names neither the mono nor the stereo plug-in gives 0 channels and is refused, as
  // is a missing write function or widget slot.
  if (lv2uris::ChannelsOfPlugin(pluginURI) == 0 || !write || !widget)
    return nullptr;
  // The instance handle is the IPlugLV2 the plug-in descriptor made.
  auto* plug = static_cast<IPlugLV2*>(const_cast<void*>(FindFeature(features, LV2_INSTANCE_ACCESS_URI)));
  void* parent = const_cast<void*>(FindFeature(features, LV2_UI__parent));
  // Instance-access and a parent window are both required, and an instance without an editor gets
  // no UI at all.
  if (!plug || !parent || !plug->HasUI())
    return nullptr;
  const auto* resize = static_cast<const LV2UI_Resize*>(FindFeature(features, LV2_UI__resize));
  const auto* touch = static_cast<const LV2UI_Touch*>(FindFeature(features, LV2_UI__touch));

  // Resize and touch are optional; they stay null when the host lacks them, and every use checks
  // them first.
  auto* ui = new LV2EditorUI(*plug, write, controller, resize, touch);
  if (!ui->Open(parent, widget))
  {
    delete ui;
    return nullptr;
  }
  return ui;
}

LV2EditorUI::LV2EditorUI(IPlugLV2& plug, LV2UI_Write_Function write, LV2UI_Controller controller,
                         const LV2UI_Resize* resize, const LV2UI_Touch* touch)
: mPlug(plug), mWrite(write), mController(controller), mResize(resize), mTouch(touch)
{
}

bool LV2EditorUI::Open(void* parent, LV2UI_Widget* widget)
{
  // The editor host is set before OpenWindow so that changes made while opening reach the host; it
  // is cleared on failure so the instance keeps no pointer to a UI that Create is about to delete.
  mPlug.SetEditorHost(this);
  void* window = mPlug.OpenWindow(parent);
  if (!window)
  {
    mPlug.SetEditorHost(nullptr);
    return false;
  }
  *widget = window;
  // The editor may open at another size than its default (the user's stored display scale):
  // the host learns the window's size now.
  if (const igraphics::IGraphics* ui = mPlug.GetUI())
    RequestResize(ui->PlatformWindowWidth(), ui->PlatformWindowHeight());
  return true;
}

LV2EditorUI::~LV2EditorUI()
{
  // The window is closed only if it is still open, and the instance is unregistered even when it
  // was not.
  if (mPlug.GetUI())
    mPlug.CloseWindow();
  mPlug.SetEditorHost(nullptr);
}

void LV2EditorUI::PortEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
  // Only plain float control values (format 0, exactly one float) are taken; memcpy reads them
  // without assuming the buffer's alignment.
  if (format != 0 || bufferSize != sizeof(float) || !buffer)
    return;
  float value = 0.0f;
  std::memcpy(&value, buffer, sizeof(value));
  mPlug.OnHostPortValue(port, value);
}

int LV2EditorUI::Idle()
{
  mPlug.RunTimers();
  // Returns 1 once the editor has gone, which tells the host the UI has closed.
  return mPlug.GetUI() ? 0 : 1;
}

int LV2EditorUI::HostResize(int width, int height)
{
  // A size of zero or less is refused with a nonzero status.
  if (width <= 0 || height <= 0)
    return 1;
  // The host answering the editor's own request with the size it asked for: nothing to do.
  if (mResizingFromEditor || (width == mPlug.GetEditorWidth() && height == mPlug.GetEditorHeight()))
    return 0;
  mPlug.SetEditorSize(width, height);
  // The stored editor size and the editor's window both follow the host's size.
  mPlug.OnParentWindowResize(width, height);
  return 0;
}

void LV2EditorUI::BeginEdit(uint32_t port)
{
  if (mTouch && mTouch->touch)
    mTouch->touch(mTouch->handle, port, true);
}

void LV2EditorUI::WritePort(uint32_t port, float value)
{
  // Format 0 is a plain float write to the control port, the same form PortEvent accepts.
  mWrite(mController, port, sizeof(float), 0, &value);
}

void LV2EditorUI::EndEdit(uint32_t port)
{
  if (mTouch && mTouch->touch)
    mTouch->touch(mTouch->handle, port, false);
}

bool LV2EditorUI::RequestResize(int width, int height)
{
  if (!mResize || !mResize->ui_resize || width <= 0 || height <= 0)
    return false;
  // The host may answer with its own resize call from inside the request.
  const bool was = mResizingFromEditor;
  mResizingFromEditor = true;
  const int status = mResize->ui_resize(mResize->handle, width, height);
  mResizingFromEditor = was;
  return status == 0;
}

namespace
{
// Both interface tables are static and shared by every UI; each call reaches its own UI through
// the handle it is given.
int IdleCall(LV2UI_Handle handle) { return static_cast<LV2EditorUI*>(handle)->Idle(); }
int ResizeCall(LV2UI_Feature_Handle handle, int width, int height)
{
  return static_cast<LV2EditorUI*>(handle)->HostResize(width, height);
}
const LV2UI_Idle_Interface kIdleInterface{IdleCall};
const LV2UI_Resize kResizeInterface{nullptr, ResizeCall};
} // namespace

const void* LV2EditorUI::ExtensionData(const char* uri)
{
  if (!uri)
    return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
    return &kIdleInterface;
  if (std::strcmp(uri, LV2_UI__resize) == 0)
    return &kResizeInterface;
  return nullptr;
}

} // namespace iplug
