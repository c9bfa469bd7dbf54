#pragma once
// The editor as an LV2 X11 UI (ui:X11UI). It shows the editor of the plug-in instance it
// reaches through instance-access, in a child window of the host's ui:parent window; the
// host's idle calls (ui:idleInterface) run the instance's timers, so the editor draws and
// handles its X events from there. Editor changes go to the host as port writes between
// touch notifications (ui:touch); host changes reach the editor through port_event.
// Everything runs on the host's UI thread.

#include <cstdint>

#include <lv2/ui/ui.h>

#include "IPlugLV2.h"

namespace iplug
{

class LV2EditorUI final : public ILV2EditorHost
{
public:
  /** Null when the host lacks instance-access or a parent window, or the editor cannot open
   *  (the host then shows its own controls). */
  static LV2EditorUI* Create(const char* pluginURI, LV2UI_Write_Function write, LV2UI_Controller controller,
                             LV2UI_Widget* widget, const LV2_Feature* const* features);
  ~LV2EditorUI() override;

  LV2EditorUI(const LV2EditorUI&) = delete;
  LV2EditorUI& operator=(const LV2EditorUI&) = delete;

  void PortEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
  /** 0 while the editor is open, 1 once its window is gone. */
  int Idle();
  /** The host resized the editor's window. */
  int HostResize(int width, int height);

  // ILV2EditorHost
  void BeginEdit(uint32_t port) override;
  void WritePort(uint32_t port, float value) override;
  void EndEdit(uint32_t port) override;
  bool RequestResize(int width, int height) override;

  /** The descriptor's extension_data. */
  static const void* ExtensionData(const char* uri);

private:
  LV2EditorUI(IPlugLV2& plug, LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Resize* resize,
              const LV2UI_Touch* touch);
  bool Open(void* parent, LV2UI_Widget* widget);

  IPlugLV2& mPlug;
  const LV2UI_Write_Function mWrite;
  const LV2UI_Controller mController;
  const LV2UI_Resize* const mResize;
  const LV2UI_Touch* const mTouch;
  bool mResizingFromEditor = false;
};

} // namespace iplug
