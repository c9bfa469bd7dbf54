/*
 * Runs the built plug-in's editor inside an X host window the way a host would, with one loop
 * serving both the editor and the window's X events. MakeHost must run before Open and the other
 * helpers, which use editor and window without checking them. The wait helpers keep serving the
 * loop until a condition on the view holds. TearDown detaches both objects from the loop before
 * freeing them.
 */
#include "EditorWindowFixture.h"

#include <cstdlib>
#include <filesystem>

namespace kestrel_gui_test
{

void EditorWindow::SetUp()
{
  GuiTest::SetUp();
  // A fatal failure in the base SetUp, such as the module not loading, ends setup here.
  if (HasFatalFailure())
    return;
  KESTREL_REQUIRE_X();
}

void EditorWindow::TearDown()
{
  // The loop holds references to the editor and to the window's fd, so each is taken out of the
  // loop before it is freed.
  if (editor)
  {
    loop.Remove(*editor);
    editor.reset();
  }
  if (window)
  {
    loop.Unwatch(*window);
    window.reset();
  }
  EXPECT_EQ(XErrorCount(), 0) << "X errors reached the test process";
  GuiTest::TearDown();
}

void EditorWindow::MakeHost(EditorHost::Services services)
{
  editor = std::make_unique<EditorHost>(*module, services);
  ASSERT_TRUE(editor->plugin);
  ASSERT_NE(editor->gui, nullptr);
  ASSERT_TRUE(editor->Create());
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  // The host window takes the size the editor reports, so the view fills it exactly.
  window = std::make_unique<HostWindow>(static_cast<int>(w), static_cast<int>(h));
  ASSERT_NE(window->display(), nullptr);
  loop.Add(*editor);
  loop.Watch(*window);
  editor->host.setRequestResizeHandler([this](uint32_t rw, uint32_t rh) {
    // With honourResize false the request is refused and the window is left as it is. Otherwise
    // the window is resized before onRequestResize runs, so the callback already sees the new
    // size.
    if (!honourResize)
      return false;
    window->Resize(static_cast<int>(rw), static_cast<int>(rh));
    if (onRequestResize)
      onRequestResize(rw, rh);
    return true;
  });
}

bool EditorWindow::Open()
{
  if (!editor->SetParent(window->window()))
    return false;
  editor->Show();
  // True once the host window has a child window, which is the editor's view.
  return loop.RunUntil([this] { return View() != 0; });
}

Window EditorWindow::View() const
{
  const auto children = window->Children();
  return children.empty() ? 0 : children.front();
}

void EditorWindow::ViewSize(int& width, int& height) const
{
  width = height = 0;
  bool viewable = false;
  // The sizes stay 0 when there is no view or Geometry fails, since Geometry writes them only on
  // success.
  if (const Window v = View())
    window->Geometry(v, width, height, viewable);
}

bool EditorWindow::WaitForFrame()
{
  // The panel behind the knobs is never black once drawn.
  return loop.RunUntil([this] {
    const Window v = View();
    if (!v)
      return false;
    // A 4 × 4 patch of the view at (8, 120). Capture returns an empty image while the view is not
    // yet viewable, so polling simply goes on.
    const Image probe = window->Capture(v, 8, 120, 4, 4);
    if (probe.Empty())
      return false;
    for (uint32_t p : probe.pixels)
      if (p != 0)
        return true;
    return false;
  });
}

bool EditorWindow::WaitForViewSize(int width, int height)
{
  const bool sized = loop.RunUntil([&] {
    int w = 0, h = 0;
    ViewSize(w, h);
    return w == width && h == height;
  });
  if (!sized)
    return false;
  // One more frame at the new size.
  Settle(60ms);
  return WaitForFrame();
}

Image EditorWindow::CaptureView() const
{
  int w = 0, h = 0;
  ViewSize(w, h);
  return window->Capture(View(), 0, 0, w, h);
}

void EditorWindow::Drag(int x0, int y0, int x1, int y1, int steps)
{
  window->MoveTo(x0, y0);
  Settle(30ms);
  window->Button(1, true);
  Settle(30ms);
  for (int i = 1; i <= steps; ++i)
  {
    // Integer interpolation: from x0 = 0 to x1 = 10 in 8 steps, step 3 moves to 30 / 8 = 3, and
    // the last step lands exactly on x1.
    window->MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    Settle(20ms);
  }
  window->Button(1, false);
  Settle(60ms);
}

void EditorWindow::StoreDisplayScale(const char* text)
{
  // The test environment points XDG_CONFIG_HOME at its private folder, so this never writes to the
  // user's own settings.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const std::filesystem::path dir = std::filesystem::path(config) / "Fenmoor Audio";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "kestrel-display-scale.txt") << text << "\n";
}

} // namespace kestrel_gui_test
