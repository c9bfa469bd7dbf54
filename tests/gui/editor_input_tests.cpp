// Synthetic input (XTEST) into the editor in a host window, and what reaches the host: the
// gesture of a knob drag as output events, size requests from the resize corner, and the
// host answering such a request from inside it.

#include "EditorWindowFixture.h"

#include <X11/keysym.h>

namespace kestrel_gui_test
{
namespace
{

struct ParamEvent
{
  uint16_t type;
  clap_id id;
  double value;
};

/** The parameter events of a flush, in order. */
std::vector<ParamEvent> FlushEvents(const khost::Plugin& plugin)
{
  khost::InputEvents in;
  khost::OutputEvents out;
  plugin.flushParams(in.list(), out.list());
  std::vector<ParamEvent> events;
  for (size_t i = 0; i < out.size(); ++i)
  {
    const clap_event_header_t* h = out.at(i);
    if (h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h->type == CLAP_EVENT_PARAM_GESTURE_END)
      events.push_back({h->type, out.as<clap_event_param_gesture_t>(i)->param_id, 0.0});
    else if (h->type == CLAP_EVENT_PARAM_VALUE)
    {
      const auto* v = out.as<clap_event_param_value_t>(i);
      events.push_back({h->type, v->param_id, v->value});
    }
  }
  return events;
}

class EditorInput : public EditorWindow
{
protected:
  /** Flushes while serving the loop until a gesture has ended (the mouse-up may still be on
   *  its way when the drag's last motion was handled); everything flushed, in order. */
  std::vector<ParamEvent> FlushUntilGestureEnd()
  {
    std::vector<ParamEvent> all;
    loop.RunUntil([&] {
      for (const ParamEvent& e : FlushEvents(*editor->plugin))
        all.push_back(e);
      return !all.empty() && all.back().type == CLAP_EVENT_PARAM_GESTURE_END;
    });
    return all;
  }

  void SetUp() override
  {
    EditorWindow::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    MakeHost();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(WaitForFrame());
  }
};

TEST_F(EditorInput, KnobDragSendsGestureBeginValuesAndEndInOrder)
{
  const double before = editor->plugin->paramValue(kThreshold).value_or(-1.0);
  FlushEvents(*editor->plugin); // nothing pending from the opening
  // Threshold starts at its top (0 dB): dragging down lowers it.
  Drag(kThresholdX, kThresholdY, kThresholdX, kThresholdY + 40);

  const std::vector<ParamEvent> events = FlushUntilGestureEnd();
  const double after = editor->plugin->paramValue(kThreshold).value_or(-1.0);
  EXPECT_LT(after, before) << "dragging down lowers Threshold";
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
  double last = 2.0;
  for (size_t i = 0; i < events.size(); ++i)
  {
    EXPECT_EQ(events[i].id, kThreshold);
    if (i > 0 && i + 1 < events.size())
    {
      EXPECT_EQ(events[i].type, CLAP_EVENT_PARAM_VALUE) << "only values between begin and end";
      EXPECT_LE(events[i].value, last) << "values in the order of the drag";
      last = events[i].value;
    }
  }
  EXPECT_DOUBLE_EQ(last, after) << "the last value sent is the parameter's value";
  EXPECT_TRUE(FlushEvents(*editor->plugin).empty()) << "each record is sent once";
}

TEST_F(EditorInput, KnobGestureReachesTheHostThroughProcess)
{
  ASSERT_TRUE(editor->plugin->activate(48000.0, 1, 512));
  ASSERT_TRUE(editor->plugin->startProcessing());
  Drag(kThresholdX, kThresholdY, kThresholdX, kThresholdY + 30);
  // Blocks as a host would run them, until the gesture has ended.
  khost::ProcessBlock block({2}, {2}, 512);
  block.setFrames(512);
  std::vector<uint16_t> types;
  loop.RunUntil([&] {
    block.outputEvents().clear();
    block.process(*editor->plugin);
    const auto& out = block.outputEvents();
    for (size_t i = 0; i < out.size(); ++i)
      types.push_back(out.at(i)->type);
    return !types.empty() && types.back() == CLAP_EVENT_PARAM_GESTURE_END;
  });
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(types.back(), CLAP_EVENT_PARAM_GESTURE_END);
  editor->plugin->stopProcessing();
  editor->plugin->deactivate();
}

TEST_F(EditorInput, ShiftOrControlDragMovesTheKnobATenthAsFar)
{
  // The same 100 px drag down from near the top of Threshold's range (normalised 0.9),
  // plain, with Shift and with Control. The knob holds the pointer in place (hidden cursor), so the drag is
  // made of relative steps of 10 px.
  struct Case
  {
    KeySym key;
    const char* name;
  };
  const Case cases[] = {{NoSymbol, "plain"}, {XK_Shift_L, "Shift"}, {XK_Control_L, "Control"}};
  double moved[3] = {};
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(cases[i].name);
    khost::InputEvents in;
    khost::OutputEvents out;
    in.paramValue(kThreshold, 0.9);
    editor->plugin->flushParams(in.list(), out.list());
    Settle(60ms); // the knob shows the value before it is grabbed

    // Each press a few pixels beside the last, so that none counts as a double-click.
    window->MoveTo(kThresholdX - 10 + 10 * i, kThresholdY);
    Settle(30ms);
    if (cases[i].key != NoSymbol)
      window->Key(cases[i].key, true);
    window->Button(1, true);
    Settle(30ms);
    for (int step = 0; step < 10; ++step)
    {
      window->MoveBy(0, 10);
      Settle(20ms);
    }
    window->Button(1, false);
    if (cases[i].key != NoSymbol)
      window->Key(cases[i].key, false);
    const std::vector<ParamEvent> events = FlushUntilGestureEnd();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN) << "a drag, not a context click";
    moved[i] = 0.9 - editor->plugin->paramValue(kThreshold).value_or(0.9);
  }
  EXPECT_GT(moved[0], 0.2) << "a plain drag of 100 px moves Threshold a good part of its range";
  EXPECT_LT(moved[0], 0.85) << "and does not reach the bottom";
  EXPECT_NEAR(moved[1] / moved[0], 0.1, 0.01) << "Shift";
  EXPECT_NEAR(moved[2] / moved[0], 0.1, 0.01) << "Control";
}

TEST_F(EditorInput, RightClickChangesNothing)
{
  FlushEvents(*editor->plugin);
  const double before = editor->plugin->paramValue(kThreshold).value_or(-1.0);
  const Image imageBefore = CaptureView();
  for (auto [x, y] : {std::pair{kThresholdX, kThresholdY}, std::pair{279, 148}, std::pair{kCornerX, kCornerY}})
  {
    window->Click(3, x, y);
    Settle(60ms);
  }
  window->MoveTo(5, 5); // away from every control: no hover highlight in the picture
  Settle(100ms);
  EXPECT_EQ(editor->plugin->paramValue(kThreshold).value_or(-1.0), before);
  EXPECT_TRUE(FlushEvents(*editor->plugin).empty());
  EXPECT_TRUE(editor->host.calls().guiResizeRequests.empty());
  EXPECT_LT(MeanAbsDiff(imageBefore, CaptureView()), 0.5);
}

TEST_F(EditorInput, CornerDragSnapsAndAsksTheHostForTheNewSize)
{
  // From (640, 240) to about 1.2 times as far from the origin: released, it snaps to 125 %.
  Drag(kCornerX, kCornerY, 790, 298, 12);
  ASSERT_TRUE(WaitForViewSize(812, 312));
  const auto requests = editor->host.calls().guiResizeRequests;
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().width, 812u);
  EXPECT_EQ(requests.back().height, 312u);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 812u);
  EXPECT_EQ(h, 312u);
}

TEST_F(EditorInput, CornerDragWithAHostThatAnswersInsideTheRequest)
{
  // The host calls set_size from inside request_resize: with the size asked for (nothing
  // more to do), then in a second drag with a size of its own (obeyed).
  int answers = 0;
  onRequestResize = [&](uint32_t w, uint32_t h) {
    ++answers;
    EXPECT_TRUE(editor->SetSize(w, h));
  };
  Drag(kCornerX, kCornerY, 790, 298, 12);
  ASSERT_TRUE(WaitForViewSize(812, 312));
  EXPECT_GT(answers, 0); // one per step of the live resize, and the snap

  onRequestResize = [&](uint32_t, uint32_t) {
    window->Resize(800, 300);
    EXPECT_TRUE(editor->SetSize(800, 300));
  };
  // From the corner at 125 % (about 802, 302) to about 1.5 times the original size.
  Drag(802, 302, 960, 365, 12);
  EXPECT_TRUE(WaitForViewSize(800, 300));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 300u);
}

TEST_F(EditorInput, DoubleClickOnTheCornerReturnsTo100Percent)
{
  window->Resize(975, 375);
  ASSERT_TRUE(editor->SetSize(975, 375));
  ASSERT_TRUE(WaitForViewSize(975, 375));
  editor->host.clearCalls();

  window->Click(1, 965, 365);
  window->Click(1, 965, 365);
  ASSERT_TRUE(WaitForViewSize(650, 250));
  const auto requests = editor->host.calls().guiResizeRequests;
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().width, 650u);
  EXPECT_EQ(requests.back().height, 250u);
}

/** The editor asks for 812 × 312 as it opens (stored scale 1.25); the host answers inside
 *  the request. */
class EditorResizeRequest : public EditorWindow
{
protected:
  void OpenAtStoredScale()
  {
    StoreDisplayScale("1.2500");
    MakeHost();
    ASSERT_TRUE(Open());
  }
};

TEST_F(EditorResizeRequest, HostAnsweringWithTheRequestedSizeChangesNothingMore)
{
  int answers = 0;
  onRequestResize = [&](uint32_t w, uint32_t h) {
    ++answers;
    EXPECT_TRUE(editor->SetSize(w, h));
  };
  OpenAtStoredScale();
  ASSERT_TRUE(WaitForViewSize(812, 312));
  EXPECT_EQ(answers, 1) << "no second request";
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 812u);
  EXPECT_EQ(h, 312u);
}

TEST_F(EditorResizeRequest, HostAnsweringWithAnotherSizeIsObeyed)
{
  onRequestResize = [&](uint32_t, uint32_t) {
    window->Resize(800, 300);
    EXPECT_TRUE(editor->SetSize(800, 300));
  };
  OpenAtStoredScale();
  ASSERT_TRUE(WaitForViewSize(800, 300));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 300u);
}

} // namespace
} // namespace kestrel_gui_test
