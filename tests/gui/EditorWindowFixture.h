#pragma once
// A host window with the built plug-in's editor in it, served by a main loop as a real host
// would: the editor's view is the only child of the host window.

#include <fstream>
#include <string>

#include "GuiTestSupport.h"

namespace kestrel_gui_test
{

/** Parameter ids of the editor's controls. */
inline constexpr clap_id kThreshold = 0;
/** Centre of the Threshold knob and the resize corner, in editor units at 100 %. */
inline constexpr int kThresholdX = 64, kThresholdY = 157;
inline constexpr int kCornerX = 640, kCornerY = 240;

class EditorWindow : public GuiTest
{
protected:
  void SetUp() override;
  void TearDown() override;

  /** A host of the given services with a host window of the editor's size (from get_size). */
  void MakeHost(EditorHost::Services services = EditorHost::Services::TimersAndFds);
  /** create, set_parent and show, as hosts do; true when the view appeared. */
  bool Open();
  /** The plug-in's view (the host window's child), or 0. */
  Window View() const;
  /** Size of the view; 0 × 0 when there is none. */
  void ViewSize(int& width, int& height) const;
  /** Runs the loop until the view has drawn (a pixel of the panel is no longer black). */
  bool WaitForFrame();
  /** Runs the loop until the view is w × h and has drawn at that size. */
  bool WaitForViewSize(int width, int height);
  /** The view's pixels (the part on screen). */
  Image CaptureView() const;
  /** Pointer drag with the left button from (x0, y0) to (x1, y1) in steps, serving the loop. */
  void Drag(int x0, int y0, int x1, int y1, int steps = 8);
  /** Serves the loop for a while so input reaches the view and its frames run. */
  void Settle(std::chrono::milliseconds duration = 100ms) { loop.RunFor(duration); }

  /** Writes the stored display scale the editor reads when it opens. */
  static void StoreDisplayScale(const char* text);

  std::unique_ptr<EditorHost> editor;
  std::unique_ptr<HostWindow> window;
  Loop loop;
  /** Whether request_resize resizes the host window and accepts. */
  bool honourResize = true;
  /** Runs inside request_resize (after the host window was resized), if set. */
  std::function<void(uint32_t, uint32_t)> onRequestResize;
};

} // namespace kestrel_gui_test
