#pragma once
// IGraphicsHeadless: a complete editor context with no display. It draws into the Cairo
// backend's off-screen surface; "opening a window" lays the editor out exactly as a real
// view does, and every other platform operation does nothing or reports that it cannot
// be done. Tests, benchmarks and tools use it to run the editor, and Tick() stands in for
// the platform's frame timer.

#include "IGraphicsCairo.h"

namespace iplug::igraphics
{

class IGraphicsHeadless : public IGraphicsCairo
{
public:
  IGraphicsHeadless(IGEditorDelegate& dlg, int w, int h, int fps, float scale);

  /** One frame of the frame timer: draws the dirty controls; true when something was
   *  drawn. */
  bool Tick();

  /** The region handed to PresentRegion by the last frame that drew (device pixels), and
   *  how many frames have presented one. */
  void GetLastPresentedRegion(int& x, int& y, int& w, int& h) const;
  int PresentCount() const { return mPresentCount; }

  // ---------------------------------------------------------------------------------
  // Platform

  /** Recreates the surface, lays the editor out through the delegate, calls its OnUIOpen
   *  and returns this context as the "view". */
  void* OpenWindow(void* pParent) override;
  /** Removes every control. */
  void CloseWindow() override;
  void* GetWindow() override { return mOpen ? this : nullptr; }
  bool WindowIsOpen() override { return mOpen; }
  void PlatformResize(bool) override {}
  void GetMouseLocation(float& x, float& y) const override;
  void HideMouseCursor(bool hide = true, bool lock = true) override;
  void MoveMouseCursor(float, float) override {}
  void ForceEndUserEdit() override {}
  /** No text field can open: the entry is cancelled at once. */
  void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                               const char* str) override;
  /** No menu can open: nothing is chosen. */
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync) override;
  const char* GetPlatformAPIStr() override { return "Headless"; }

protected:
  void PresentRegion(int x, int y, int w, int h) override;

private:
  bool mOpen = false;
  int mPresented[4] = {0, 0, 0, 0};
  int mPresentCount = 0;
};

} // namespace iplug::igraphics
