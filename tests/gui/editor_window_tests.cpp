// The editor in a host's X11 window, driven through the built module's gui extension: the
// window's life as hosts drive it, the size rules at work, and hosts without timer or
// descriptor support.

#include <filesystem>
#include <set>

#include <unistd.h>

#include "EditorWindowFixture.h"

namespace kestrel_gui_test
{
namespace
{

size_t OpenDescriptors()
{
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TEST_F(EditorWindow, OpensAsTheHostWindowsChildAndDraws)
{
  MakeHost();
  ASSERT_TRUE(Open());
  int w = 0, h = 0;
  ViewSize(w, h);
  EXPECT_EQ(w, 650);
  EXPECT_EQ(h, 250);
  EXPECT_TRUE(WaitForFrame());
  // A host with both services: the frame timer beside the idle timer, the connection watched.
  EXPECT_EQ(editor->host.timers().size(), 2u);
  EXPECT_EQ(editor->host.fds().size(), 1u);
  // show on an open editor is answered true and opens nothing more.
  EXPECT_TRUE(editor->Show());
  EXPECT_EQ(window->Children().size(), 1u);
}

TEST_F(EditorWindow, AnOpenEditorWithNothingChangingDrawsNothing)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  window->MoveTo(700, 600); // the pointer away from the editor
  Settle(200ms);
  DamageCounter damage(*window, View());
  ASSERT_TRUE(damage.Valid()) << "the X server has no DAMAGE extension";
  loop.RunFor(500ms);
  EXPECT_EQ(damage.Count(), 0) << "frames were copied to the window with nothing changing";

  // A change does reach the window (the counter sees copies at all).
  khost::InputEvents in;
  khost::OutputEvents out;
  in.paramValue(kThreshold, 0.37);
  editor->plugin->flushParams(in.list(), out.list());
  EXPECT_TRUE(loop.RunUntil([&] { return damage.Count() > 0; }));
}

TEST_F(EditorWindow, RefusesAParentWindowThatDoesNotExist)
{
  MakeHost();
  // An id in the test connection's own range that names no window.
  const Window bogus = window->window() + 0x1000;
  EXPECT_FALSE(editor->SetParent(bogus));
  EXPECT_FALSE(editor->Show()) << "the refused parent is forgotten";
  Settle(50ms);
  EXPECT_EQ(editor->host.timers().size(), 1u) << "no frame timer left behind";
  EXPECT_TRUE(editor->host.fds().empty());
  // The real window still works afterwards.
  EXPECT_TRUE(Open());
}

TEST_F(EditorWindow, SizeSetWhileHiddenAppliesWhenShown)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  ASSERT_TRUE(editor->Hide());
  EXPECT_TRUE(loop.RunUntil([this] { return View() == 0; })) << "hiding takes the view down";
  EXPECT_EQ(editor->host.timers().size(), 1u);
  EXPECT_TRUE(editor->host.fds().empty());

  window->Resize(975, 375);
  EXPECT_TRUE(editor->SetSize(975, 375));
  Settle(50ms);
  EXPECT_EQ(View(), 0u) << "nothing visible changes while hidden";

  ASSERT_TRUE(editor->Show());
  EXPECT_TRUE(WaitForViewSize(975, 375)) << "opens at 150 %";
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 975u);
  EXPECT_EQ(h, 375u);
  EXPECT_TRUE(editor->host.calls().guiResizeRequests.empty()) << "the host's size needs no request";
}

TEST_F(EditorWindow, SizeAndScaleGivenBeforeTheParentApplyAtOpening)
{
  // Host pixels: a screen scale of 2 doubles the editor's pixels at the same draw scale.
  struct Case
  {
    double scale; // 0: no set_scale
    uint32_t setW, setH; // 0: no set_size
    int viewW, viewH;
    bool asksForSize; // the editor asks the host for its size at opening
  };
  const Case cases[] = {
    {1.0, 1300, 500, 1300, 500, false}, // 200 % from the host's size
    {2.0, 0, 0, 1300, 500, true},       // 100 % on a 2x screen: the host must grow its window
    {2.0, 1300, 500, 1300, 500, false}, // both: 100 % on a 2x screen, the size agrees
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.scale);
    SCOPED_TRACE(c.setW);
    MakeHost();
    if (c.scale > 0)
    {
      EXPECT_TRUE(editor->SetScale(c.scale));
    }
    if (c.setW > 0)
    {
      EXPECT_TRUE(editor->SetSize(c.setW, c.setH));
      window->Resize(static_cast<int>(c.setW), static_cast<int>(c.setH));
    }
    ASSERT_TRUE(Open());
    EXPECT_TRUE(WaitForViewSize(c.viewW, c.viewH));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(editor->GetSize(w, h));
    EXPECT_EQ(static_cast<int>(w), c.viewW);
    EXPECT_EQ(static_cast<int>(h), c.viewH);
    EXPECT_EQ(editor->host.calls().guiResizeRequests.empty(), !c.asksForSize);
    loop.Remove(*editor);
    loop.Unwatch(*window);
    editor.reset();
    window.reset();
    // Closing stored the scale the editor had; the next case starts without one.
    ForgetStoredDisplayScale();
  }
}

TEST_F(EditorWindow, ScreenScaleChangedWhileOpenAsksForTheNewWindowSize)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  EXPECT_TRUE(editor->SetScale(2.0));
  EXPECT_TRUE(WaitForViewSize(1300, 500));
  const auto requests = editor->host.calls().guiResizeRequests;
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].width, 1300u);
  EXPECT_EQ(requests[0].height, 500u);

  // The scale holds for the next opening too.
  ASSERT_TRUE(editor->Hide());
  ASSERT_TRUE(editor->Show());
  EXPECT_TRUE(WaitForViewSize(1300, 500));
}

TEST_F(EditorWindow, HideAndShowRebuildTheControlsFromTheCurrentValues)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  const Image before = window->Capture(View(), 36, 129, 56, 56);
  ASSERT_FALSE(before.Empty());

  ASSERT_TRUE(editor->Hide());
  ASSERT_TRUE(loop.RunUntil([this] { return View() == 0; }));
  // The host moves Threshold from its top to its bottom while the editor is hidden.
  khost::InputEvents in;
  khost::OutputEvents out;
  in.paramValue(kThreshold, 0.0);
  editor->plugin->flushParams(in.list(), out.list());

  ASSERT_TRUE(editor->Show());
  ASSERT_TRUE(WaitForFrame());
  Settle(100ms);
  const Image after = window->Capture(View(), 36, 129, 56, 56);
  ASSERT_FALSE(after.Empty());
  EXPECT_GT(MeanAbsDiff(before, after), 1.0) << "the rebuilt knob shows the new value";
}

TEST_F(EditorWindow, MetersShowTheirFirstFrameAgainAfterHideAndShow)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  const Image rest = window->Capture(View(), 28, 35, 180, 66);
  ASSERT_FALSE(rest.Empty());

  // A loud block moves the input meter's needle (delivered by the idle timer).
  ASSERT_TRUE(editor->plugin->activate(48000.0, 1, 512));
  ASSERT_TRUE(editor->plugin->startProcessing());
  khost::ProcessBlock block({2}, {2}, 512);
  block.setFrames(512);
  const auto loud = [](uint32_t i) { return (i % 2 == 0) ? 0.9 : -0.9; };
  const bool moved = loop.RunUntil([&] {
    block.setInput(0, 0, loud);
    block.setInput(0, 1, loud);
    block.process(*editor->plugin);
    const Image now = window->Capture(View(), 28, 35, 180, 66);
    return !now.Empty() && MeanAbsDiff(rest, now) > 1.0;
  });
  editor->plugin->stopProcessing();
  ASSERT_TRUE(moved) << "the meter never moved";

  ASSERT_TRUE(editor->Hide());
  Settle(60ms); // the messages still queued are delivered to no one
  ASSERT_TRUE(editor->Show());
  ASSERT_TRUE(WaitForFrame());
  Settle(100ms);
  EXPECT_LT(MeanAbsDiff(rest, window->Capture(View(), 28, 35, 180, 66)), 0.5)
    << "the rebuilt meter starts from its first frame";
  editor->plugin->deactivate();
}

TEST_F(EditorWindow, DestroyWithoutHideLeavesNothingBehind)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  editor->Destroy();
  EXPECT_TRUE(loop.RunUntil([this] { return View() == 0; }));
  EXPECT_EQ(editor->host.timers().size(), 1u);
  EXPECT_TRUE(editor->host.fds().empty());

  // Open again, then destroy the whole instance with the editor open.
  ASSERT_TRUE(editor->Create());
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  loop.Remove(*editor);
  editor->plugin->destroy();
  EXPECT_TRUE(editor->host.timers().empty());
  EXPECT_TRUE(editor->host.fds().empty());
  window->Drain();
  EXPECT_TRUE(window->Children().empty());
}

TEST_F(EditorWindow, HostThatSkipsCreateStillGetsItsEditorClosed)
{
  MakeHost();
  editor->Destroy(); // back to no create: set_parent comes first, as some hosts do
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  // The gui's destroy closes it.
  editor->Destroy();
  EXPECT_TRUE(loop.RunUntil([this] { return View() == 0; }));
  EXPECT_EQ(editor->host.timers().size(), 1u);

  // And so does destroying the instance.
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  loop.Remove(*editor);
  editor->plugin->destroy();
  EXPECT_TRUE(editor->host.timers().empty());
  EXPECT_TRUE(editor->host.fds().empty());
  EXPECT_TRUE(window->Children().empty());
}

TEST_F(EditorWindow, HostWindowDestroyedBeforeTheEditorCausesNoError)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  // The host tears its window down first (and the view with it), then closes the editor.
  window->DestroyWindow();
  Settle(100ms);
  editor->Hide();
  editor->Destroy();
  Settle(50ms);
  EXPECT_TRUE(editor->host.fds().empty());
  EXPECT_EQ(editor->host.timers().size(), 1u);
}

TEST_F(EditorWindow, HostWithoutTimerOrDescriptorSupportStillDrawsAndTakesInput)
{
  MakeHost(EditorHost::Services::CallbackOnly);
  ASSERT_TRUE(Open());
  EXPECT_TRUE(WaitForFrame());
  EXPECT_TRUE(editor->host.timers().empty());
  EXPECT_TRUE(editor->host.fds().empty());

  // Input is read by the frame ticks: a knob drag still reaches the parameter.
  const double before = editor->plugin->paramValue(kThreshold).value_or(-1.0);
  Drag(kThresholdX, kThresholdY, kThresholdX, kThresholdY + 40);
  EXPECT_TRUE(loop.RunUntil([&] { return editor->plugin->paramValue(kThreshold).value_or(-1.0) < before; }));
  EXPECT_GT(loop.Counts().onMainThread, 0u) << "the ticks came through on_main_thread";
}

TEST_F(EditorWindow, TwoInstancesOpenAtOnce)
{
  MakeHost();
  auto second = std::make_unique<EditorHost>(*module);
  ASSERT_TRUE(second->plugin && second->gui);
  ASSERT_TRUE(second->Create());
  HostWindow secondWindow(650, 250, 0, 400);
  loop.Add(*second);
  loop.Watch(secondWindow);

  ASSERT_TRUE(Open());
  ASSERT_TRUE(second->SetParent(secondWindow.window()));
  ASSERT_TRUE(second->Show());
  ASSERT_TRUE(loop.RunUntil([&] { return !secondWindow.Children().empty(); }));
  ASSERT_TRUE(WaitForFrame());

  // A drag in the first editor changes only the first instance.
  const double secondBefore = second->plugin->paramValue(kThreshold).value_or(-1.0);
  const double firstBefore = editor->plugin->paramValue(kThreshold).value_or(-1.0);
  Drag(kThresholdX, kThresholdY, kThresholdX, kThresholdY + 40);
  EXPECT_TRUE(loop.RunUntil([&] { return editor->plugin->paramValue(kThreshold).value_or(-1.0) < firstBefore; }));
  EXPECT_EQ(second->plugin->paramValue(kThreshold).value_or(-1.0), secondBefore);

  // Both draw.
  const Window secondView = secondWindow.Children().front();
  const Image secondImage = secondWindow.Capture(secondView, 0, 0, 650, 250);
  ASSERT_FALSE(secondImage.Empty());
  EXPECT_LT(MeanAbsDiff(CaptureView(), secondImage), 20.0) << "the same editor in both windows";

  loop.Remove(*second);
  second.reset();
  loop.Unwatch(secondWindow);
  Settle(30ms);
  EXPECT_TRUE(loop.RunUntil([this] { return View() != 0; })) << "the first editor stays";
}

TEST_F(EditorWindow, TwoHundredOpenCloseCyclesLeakNothing)
{
  MakeHost();
  // Another instance's editor stays open throughout, as in a session with several
  // instances: it keeps the shared picture cache filled, so each cycle costs what reopening
  // costs then rather than decoding the skin again.
  HostWindow otherWindow(650, 250, 0, 400);
  EditorHost other(*module);
  ASSERT_TRUE(other.plugin && other.gui);
  ASSERT_TRUE(other.Create());
  loop.Add(other);
  ASSERT_TRUE(other.SetParent(otherWindow.window()));

  // One opening first: libraries loaded.
  ASSERT_TRUE(Open());
  ASSERT_TRUE(editor->Hide());
  ASSERT_TRUE(loop.RunUntil([this] { return View() == 0; }));
  const size_t descriptors = OpenDescriptors();

  for (int i = 0; i < 200; ++i)
  {
    SCOPED_TRACE(i);
    // Half through show and hide, half through destroy and a new create and parent.
    if (i % 2 == 0)
      ASSERT_TRUE(editor->Show());
    else
    {
      editor->Destroy();
      ASSERT_TRUE(editor->Create());
      ASSERT_TRUE(editor->SetParent(window->window()));
    }
    loop.RunFor(1ms);
    ASSERT_EQ(window->Children().size(), 1u);
    ASSERT_TRUE(editor->Hide());
    window->Drain();
  }
  loop.RunFor(20ms);
  EXPECT_TRUE(window->Children().empty());
  EXPECT_EQ(OpenDescriptors(), descriptors) << "display connections or shared memory left open";
  EXPECT_EQ(editor->host.timers().size(), 1u);
  EXPECT_TRUE(editor->host.fds().empty());
  loop.Remove(other);
}

} // namespace
} // namespace kestrel_gui_test
