// The host's window or the X server going away under an open editor, and the host hiding
// its window: the editor closes cleanly (timer and descriptor handed back, show answers
// false, a new parent opens it again) or, when only hidden, stays.

#include "EditorWindowFixture.h"
#include "XvfbServer.h"

namespace kestrel_gui_test
{
namespace
{

class EditorWindowLoss : public EditorWindow
{
protected:
  /** Only the host's idle timer is left and no descriptor is watched. */
  bool WaitForEditorServicesReturned()
  {
    return loop.RunUntil([this] { return editor->host.timers().size() == 1 && editor->host.fds().empty(); });
  }

  /** Threshold from the host, normalised. */
  void SetThreshold(double value)
  {
    khost::InputEvents in;
    khost::OutputEvents out;
    in.paramValue(kThreshold, value);
    editor->plugin->flushParams(in.list(), out.list());
  }

  /** One block through process: its status. */
  clap_process_status ProcessOneBlock()
  {
    khost::ProcessBlock block({2}, {2}, 256);
    block.setFrames(256);
    return block.process(*editor->plugin);
  }
};

TEST_F(EditorWindowLoss, HostWindowDestroyedClosesTheEditorAndANewParentOpensItAgain)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());

  window->DestroyWindow();
  EXPECT_TRUE(WaitForEditorServicesReturned()) << "frame timer and descriptor watch handed back";
  EXPECT_FALSE(editor->Show()) << "no window to show in";
  Settle(60ms); // the idle tick releases what is left of the editor

  // A new window from the host: the editor opens in it as at first.
  loop.Unwatch(*window);
  window = std::make_unique<HostWindow>(650, 250);
  loop.Watch(*window);
  ASSERT_TRUE(Open());
  EXPECT_TRUE(WaitForFrame());
  EXPECT_TRUE(editor->Show());
  EXPECT_EQ(editor->host.timers().size(), 2u);
  EXPECT_EQ(editor->host.fds().size(), 1u);
}

TEST_F(EditorWindowLoss, HostWindowHiddenKeepsTheEditorAndShowsChangesWhenShownAgain)
{
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  window->MoveTo(700, 600); // no hover on the knob
  auto knob = [this] { return window->Capture(View(), kThresholdX - 28, kThresholdY - 28, 56, 56); };
  SetThreshold(0.2);
  Settle(100ms);
  const Image knobAt02 = knob();
  SetThreshold(1.0);
  Settle(100ms);
  ASSERT_GT(MeanAbsDiff(knobAt02, knob()), 2.0) << "the two values look different";

  window->SetMapped(false);
  Settle(100ms);
  SetThreshold(0.2);
  Settle(100ms);
  EXPECT_TRUE(editor->Show()) << "still open";
  EXPECT_EQ(window->Children().size(), 1u);
  EXPECT_EQ(editor->host.timers().size(), 2u);
  EXPECT_EQ(editor->host.fds().size(), 1u);

  window->SetMapped(true);
  EXPECT_TRUE(loop.RunUntil([&] { return MeanAbsDiff(knobAt02, knob()) < 0.5; }))
    << "the knob shows the value set while hidden";
}

TEST_F(EditorWindowLoss, XServerGoingAwayLeavesTheHostRunning)
{
  // The editor opens on a server of its own, which the test then kills. The test process
  // keeps no connection to it: Xlib would end the test with it.
  kestrel::test::XvfbServer doomed;
  ASSERT_TRUE(doomed.Start("800x600x24")) << doomed.Error();
  MakeHost();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(WaitForFrame());
  ASSERT_TRUE(editor->plugin->activate(48000.0, 1, 256));
  ASSERT_TRUE(editor->plugin->startProcessing());
  loop.Unwatch(*window);
  window->Disconnect();

  doomed.Kill();
  EXPECT_TRUE(WaitForEditorServicesReturned()) << "frame timer and descriptor watch handed back";
  EXPECT_FALSE(editor->Show());
  Settle(60ms);
  EXPECT_NE(ProcessOneBlock(), CLAP_PROCESS_ERROR) << "audio goes on";
  editor->plugin->stopProcessing();
  editor->plugin->deactivate();
  editor->Hide();
  editor->Destroy();
  loop.Remove(*editor);
  editor->plugin->destroy();
  EXPECT_TRUE(editor->host.timers().empty());
}

} // namespace
} // namespace kestrel_gui_test
