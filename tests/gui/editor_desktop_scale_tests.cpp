// The editor on a desktop with a fractional scale (Xft.dpi): the size the host is told is
// the view's size, to the last pixel, and that last column and row are drawn.

#include <cstring>
#include <string>

#include <X11/Xatom.h>

#include "EditorWindowFixture.h"

namespace kestrel_gui_test
{
namespace
{

/** Puts Xft.dpi in the server's resource database, as a desktop's settings do. */
void SetDesktopDpi(Display* display, int dpi)
{
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
}

bool Drawn(const Image& strip)
{
  for (uint32_t p : strip.pixels)
    if (p != 0)
      return true;
  return false;
}

TEST_F(EditorWindow, FractionalDesktopScaleGivesTheHostTheViewsExactSize)
{
  struct Case
  {
    int dpi;
    int width, height; // 650 × 250 at the scale, a partly covered pixel included
  };
  const Case cases[] = {{120, 813, 313}, {144, 975, 375}, {168, 1138, 438}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.dpi);
    MakeHost();
    SetDesktopDpi(window->display(), c.dpi);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(WaitForViewSize(c.width, c.height));

    uint32_t w = 0, h = 0;
    ASSERT_TRUE(editor->GetSize(w, h));
    int vw = 0, vh = 0;
    ViewSize(vw, vh);
    EXPECT_EQ(static_cast<int>(w), vw);
    EXPECT_EQ(static_cast<int>(h), vh);
    ASSERT_FALSE(editor->host.calls().guiResizeRequests.empty());
    EXPECT_EQ(editor->host.calls().guiResizeRequests.back().width, w);
    EXPECT_EQ(editor->host.calls().guiResizeRequests.back().height, h);
    // The drawing surface reaches the window's last column and row (where the resize
    // corner is): they show the editor, not the host window's black.
    window->MoveTo(vw + 50, vh + 50);
    Settle(60ms);
    EXPECT_TRUE(Drawn(window->Capture(View(), vw - 1, 0, 1, vh))) << "last column";
    EXPECT_TRUE(Drawn(window->Capture(View(), 0, vh - 1, vw, 1))) << "last row";

    XDeleteProperty(window->display(), DefaultRootWindow(window->display()), XA_RESOURCE_MANAGER);
    XSync(window->display(), False);
    loop.Remove(*editor);
    loop.Unwatch(*window);
    editor.reset();
    window.reset();
    ForgetStoredDisplayScale();
  }
}

} // namespace
} // namespace kestrel_gui_test
