// The editor delegate: opening and closing, fitting a host window, the editor size record,
// and values and messages flowing between the plug-in and the controls.

#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsFixtures.h"

using namespace kestrel::test;

namespace
{

// -------------------------------------------------------------------------------------
// Opening and closing

TEST(EditorDelegate, OpenLaysOutOnceAndBringsControlsUpToDate)
{
  TestDelegate dlg;
  TestKnob* knob = nullptr;
  int layouts = 0;
  // The layout function runs inside OpenWindow, and the counter shows how many times the controls
  // are built.
  dlg.SetLayoutFunc([&](IGraphics* g) {
    ++layouts;
    knob = static_cast<TestKnob*>(g->AttachControl(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain)));
  });
  // Plain 10, normalized 0.75, is set before opening, so the knob must receive it while the editor
  // opens.
  dlg.GetParam(TestDelegate::kGain)->Set(10.0);

  // The parent is nullptr because the test graphics needs no real window.
  void* view = dlg.OpenWindow(nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(dlg.uiOpened, 1);
  EXPECT_EQ(dlg.uiClosed, 0) << "nothing was open, so nothing is closed first";
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.75);

  // Opening again while open discards the context and builds a new one.
  dlg.OpenWindow(nullptr);
  // graphicsMade counts the contexts created by the make-graphics function.
  EXPECT_EQ(dlg.graphicsMade, 2);
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(dlg.uiClosed, 1);

  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_EQ(dlg.uiClosed, 2);
  // Closing an editor that is already closed still calls OnUIClose.
  dlg.CloseWindow();
  EXPECT_EQ(dlg.uiClosed, 3) << "OnUIClose runs for every close request";
}

TEST(EditorDelegate, WithoutAGraphicsContextTheEditorStaysClosed)
{
  TestDelegate dlg;
  // With no make-graphics function, OpenWindow returns nullptr and OnUIOpen never runs.
  dlg.SetMakeGraphicsFunc(nullptr);
  EXPECT_EQ(dlg.OpenWindow(nullptr), nullptr);
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_EQ(dlg.uiOpened, 0);

  // A function that returns nullptr leaves the editor closed in the same way.
  dlg.SetMakeGraphicsFunc([] { return nullptr; });
  EXPECT_EQ(dlg.OpenWindow(nullptr), nullptr);

  // Everything sent to a closed editor is dropped, but the parameter still reports.
  dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 5.0, false);
  dlg.SendControlMsgFromDelegate(1, 0, 0, nullptr);
  dlg.SendControlValueFromDelegate(1, 0.5);
  dlg.SetScreenScale(2.f);
  EXPECT_FALSE(dlg.OnKeyDown(IKeyPress("a", 65)));
  // Only the parameter change leaves a record, tagged as coming from the delegate.
  ASSERT_EQ(dlg.uiChanges.size(), 1u);
  EXPECT_EQ(dlg.uiChanges[0].source, iplug::kDelegate);
}

/** A context whose platform calls back into the delegate while closing, as a view
 *  removed by the host does. */
class ReenteringGraphics : public RecordingGraphics
{
public:
  using RecordingGraphics::RecordingGraphics;
  // This calls back into the delegate's CloseWindow before closing itself. The delegate's closing
  // guard must turn that inner call away, so OnUIClose does not run twice.
  void CloseWindow() override
  {
    GetDelegate()->CloseWindow();
    RecordingGraphics::CloseWindow();
  }
};

TEST(EditorDelegate, ClosingGuardStopsReentryFromThePlatform)
{
  TestDelegate dlg;
  // The delegate builds this reentering context in place of its default one.
  dlg.SetMakeGraphicsFunc([&dlg] { return new ReenteringGraphics(dlg, 650, 250); });
  dlg.OpenWindow(nullptr);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.uiClosed, 1);
  EXPECT_EQ(dlg.GetUI(), nullptr);
}

TEST(EditorDelegate, ReopensAtTheLastSizeAndScale)
{
  TestDelegate dlg;
  dlg.OpenWindow(nullptr);
  // The size 650 by 250 and scale 1.5 are stored on close as the last size and scale.
  dlg.GetUI()->Resize(650, 250, 1.5f);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetLastWidth(), 650);
  EXPECT_FLOAT_EQ(dlg.GetLastScale(), 1.5f);

  // The records are cleared so that those checked below come only from reopening.
  dlg.resizes.clear();
  dlg.OpenWindow(nullptr);
  EXPECT_FLOAT_EQ(dlg.GetUI()->GetDrawScale(), 1.5f);
  ASSERT_FALSE(dlg.resizes.empty());
  // The reopened context is resized at once to 650 * 1.5 = 975, and the platform window is asked
  // to follow.
  EXPECT_EQ(dlg.resizes[0].w, 975);
  EXPECT_TRUE(dlg.resizes[0].needsPlatformResize);
}

// -------------------------------------------------------------------------------------
// Fitting a host window

struct ParentResizeCase
{
  const char* name;
  int width, height;
  float startScale;
  // These are the draw scale and the unscaled editor size expected after the parent window is
  // resized.
  float scale;
  int editorW, editorH;
};

TEST(EditorDelegate, ParentWindowResizeFindsTheScaleThatFillsTheWindowExactly)
{
  // A scale is accepted when width and height, multiplied and truncated, both equal the window
  // size. Otherwise the scale falls back to 1 and the editor takes the window size clamped into
  // the limits, so 3000 by 1154 becomes 1950 by 750, since 4 is the largest scale.
  const ParentResizeCase cases[] = {
    {"1.5", 975, 375, 1.f, 1.5f, 650, 250},
    {"double", 1300, 500, 1.f, 2.f, 650, 250},
    {"half", 325, 125, 1.f, 0.5f, 650, 250},
    // 812 / 650 reproduces both sides (312.3 truncates to 312), so no need to reach 1.25.
    {"truncated pixels", 812, 312, 1.f, 812.f / 650.f, 650, 250},
    {"the maximum", 2600, 1000, 1.f, 4.f, 650, 250},
    {"current scale already fits", 975, 375, 1.5f, 1.5f, 650, 250},
    {"back to 1", 650, 250, 2.f, 1.f, 650, 250},
    {"other proportions fall back", 650, 300, 1.f, 1.f, 650, 300},
    {"too large falls back within the limits", 3000, 1154, 1.f, 1.f, 1950, 750},
  };
  for (const ParentResizeCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    TestDelegate dlg;
    // The width limits are 216 to 1950 and the height limits are 83 to 750.
    dlg.SetSizeConstraints(216, 1950, 83, 750);
    // makeScale is the scale the context is created at.
    dlg.makeScale = c.startScale;
    dlg.OpenWindow(nullptr);
    // The records are cleared so that only resizes caused by the parent's resize are checked.
    dlg.resizes.clear();
    dlg.OnParentWindowResize(c.width, c.height);
    IGraphics* g = dlg.GetUI();
    EXPECT_FLOAT_EQ(g->GetDrawScale(), c.scale);
    EXPECT_EQ(g->Width(), c.editorW);
    EXPECT_EQ(g->Height(), c.editorH);
    for (const TestDelegate::Resize& r : dlg.resizes)
      EXPECT_FALSE(r.needsPlatformResize) << "the host's own size is not requested back";
  }
}

TEST(EditorDelegate, ParentWindowResizeInSizeModeTakesTheSizeAtScaleOne)
{
  TestDelegate dlg;
  dlg.makeScale = 2.f;
  dlg.OpenWindow(nullptr);
  // In size mode the window's size becomes the editor size, and the scale returns to 1.
  dlg.GetUI()->SetResizerMode(EUIResizerMode::Size);
  dlg.OnParentWindowResize(975, 375);
  EXPECT_FLOAT_EQ(dlg.GetUI()->GetDrawScale(), 1.f);
  EXPECT_EQ(dlg.GetUI()->Width(), 975);
}

TEST(EditorDelegate, ConstrainEditorResizeClampsIntoTheLimits)
{
  TestDelegate dlg;
  // Under the test delegate's default limits, 5 is below the minimum width and becomes 10, while
  // 100 is kept.
  int w = 5;
  int h = 100;
  // It returns false when it had to change a value and true once both values already fit.
  EXPECT_FALSE(dlg.ConstrainEditorResize(w, h));
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 100);
  EXPECT_TRUE(dlg.ConstrainEditorResize(w, h));
}

// -------------------------------------------------------------------------------------
// Editor size record

TEST(EditorDelegate, SizeRecordIsTwelveBytesOfWidthHeightAndScale)
{
  TestDelegate dlg;
  dlg.makeScale = 1.5f;
  dlg.OpenWindow(nullptr);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(dlg.SerializeEditorState(chunk));
  ASSERT_EQ(chunk.Size(), 12);
  // The record holds a 32-bit width, a 32-bit height and a float scale, at offsets 0, 4 and 8.
  int32_t w = 0;
  int32_t h = 0;
  float s = 0.f;
  std::memcpy(&w, chunk.GetData(), 4);
  std::memcpy(&h, chunk.GetData() + 4, 4);
  std::memcpy(&s, chunk.GetData() + 8, 4);
  EXPECT_EQ(w, 650);
  EXPECT_EQ(h, 250);
  EXPECT_FLOAT_EQ(s, 1.5f);

  // Closed: the remembered values are written, and a record read is kept for the next opening.
  dlg.CloseWindow();
  iplug::IByteChunk closed;
  // While closed, the remembered 650, 250 and 1.5 are written, giving the same bytes as the record
  // taken while open.
  dlg.SerializeEditorSize(closed);
  EXPECT_TRUE(closed.IsEqual(chunk));

  iplug::IByteChunk other;
  const int32_t w2 = 700;
  const int32_t h2 = 300;
  const float s2 = 2.f;
  other.Put(&w2);
  other.Put(&h2);
  other.Put(&s2);
  // The return value is the read position after the record, here 12. While closed, the values are
  // kept and applied at the next opening.
  EXPECT_EQ(dlg.UnserializeEditorState(other, 0), 12);
  dlg.OpenWindow(nullptr);
  EXPECT_EQ(dlg.GetUI()->Width(), 700);
  EXPECT_FLOAT_EQ(dlg.GetUI()->GetDrawScale(), 2.f);

  // Open: a full record resizes at once.
  other.Clear();
  const int32_t w3 = 650;
  const int32_t h3 = 250;
  const float s3 = 1.f;
  other.Put(&w3);
  other.Put(&h3);
  other.Put(&s3);
  // While open, the record resizes the editor at once, back to 650 at scale 1.
  EXPECT_EQ(dlg.UnserializeEditorSize(other, 0), 12);
  EXPECT_EQ(dlg.GetUI()->Width(), 650);
  EXPECT_FLOAT_EQ(dlg.GetUI()->GetDrawScale(), 1.f);
}

TEST(EditorDelegate, IncompleteSizeRecordReadsMissingValuesAsZeroAndNeverResizes)
{
  TestDelegate dlg;
  iplug::IByteChunk chunk;
  const int32_t w = 700;
  const int32_t h = 300;
  // Only width and height are written; the scale is missing.
  chunk.Put(&w);
  chunk.Put(&h);

  // A short record returns -1 but keeps what it could read: width 700 and a scale of 0.
  EXPECT_EQ(dlg.UnserializeEditorState(chunk, 0), -1);
  EXPECT_EQ(dlg.GetLastWidth(), 700);
  EXPECT_FLOAT_EQ(dlg.GetLastScale(), 0.f);
  dlg.OpenWindow(nullptr);
  EXPECT_EQ(dlg.GetUI()->Width(), 650) << "a zero scale never resizes";

  // Reading it again while open still fails and still leaves the editor as it is.
  EXPECT_EQ(dlg.UnserializeEditorState(chunk, 0), -1);
  EXPECT_EQ(dlg.GetUI()->Width(), 650);
  // A start position of 40 lies past the 8 bytes, so this read fails too.
  EXPECT_EQ(dlg.UnserializeEditorState(chunk, 40), -1);
}

// -------------------------------------------------------------------------------------
// Values and messages

TEST(EditorDelegate, ParameterValuesReachEveryBoundValueConvertedFromPlain)
{
  OpenEditor e;
  auto* knob = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  // Slot 1 of this control is bound to kGain, so it receives gain values just as the knob does.
  auto* multi = e.Attach(new TestControl(IRECT(), {TestDelegate::kMode, TestDelegate::kGain}));
  auto* quad = e.Attach(new TestSwitch(IRECT(), TestDelegate::kQuad));
  e.dlg.uiChanges.clear();

  // false means 10 is a plain value, which is 0.75 in normalized form.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 10.0, false);
  EXPECT_NEAR(knob->GetValue(), 0.75, 1e-12);
  EXPECT_NEAR(multi->GetValue(1), 0.75, 1e-12);
  // 1.6 snaps to step 2 of the four-state parameter, which is normalized 2/3.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kQuad, 1.6, false);
  EXPECT_NEAR(quad->GetValue(), 2.0 / 3.0, 1e-12) << "a stepped value is snapped to its grid";
  e.dlg.uiChanges.clear();
  // 99 is clamped to the maximum, normalized 1.0.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 99.0, false);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0);
  // true means 0.25 is already normalized.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 0.25, true);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.25);
  // There is one record for each accepted value since the clear: the 99 and the 0.25.
  ASSERT_EQ(e.dlg.uiChanges.size(), 2u);
  EXPECT_EQ(e.dlg.uiChanges[0].source, iplug::kDelegate);
  EXPECT_TRUE(e.dlg.events.empty()) << "values from the plug-in are not echoed back";

  e.dlg.SendParameterValueFromDelegate(99, 0.5, true); // no such parameter: nothing
  // An unknown parameter index adds no record.
  EXPECT_EQ(e.dlg.uiChanges.size(), 2u);
}

TEST(EditorDelegate, ControlValuesMessagesAndMidiGoByTagAndWish)
{
  OpenEditor e;
  // The second argument gives this control the tag 2.
  auto* meter = e.Attach(new TestControl(IRECT(0, 0, 10, 10)), 2);
  auto* midi = e.Attach(new TestControl(IRECT(0, 0, 10, 10)));
  midi->SetWantsMidi(true);

  const float block[4] = {};
  // The message to tag 2 reaches the meter; the one to tag 5, which no control carries, goes
  // nowhere.
  e.dlg.SendControlMsgFromDelegate(2, 0, sizeof(block), block);
  e.dlg.SendControlMsgFromDelegate(5, 0, sizeof(block), block);
  // The hook records message tag 0 and the 16 data bytes of four floats.
  EXPECT_EQ(meter->hooks.back(), "msg 0 16");
  e.dlg.SendControlValueFromDelegate(2, 0.5);
  EXPECT_DOUBLE_EQ(meter->GetValue(), 0.5);

  struct MidiControl : TestControl
  {
    using TestControl::TestControl;
    void OnMidi(const iplug::IMidiMsg&) override { ++received; }
    int received = 0;
  };
  auto* wants = e.Attach(new MidiControl(IRECT()));
  auto* ignores = e.Attach(new MidiControl(IRECT()));
  wants->SetWantsMidi(true);
  // MIDI goes only to the control that set WantsMidi.
  e.dlg.SendMidiMsgFromDelegate(iplug::IMidiMsg());
  EXPECT_EQ(wants->received, 1);
  EXPECT_EQ(ignores->received, 0);
}

TEST(EditorDelegate, KeysGoToTheControlUnderThePointer)
{
  OpenEditor e;
  // The full-size background lies under every point.
  e.Attach(new TestControl(IRECT(0, 0, 650, 250)));
  auto* c = e.Attach(new TestControl(IRECT(100, 100, 200, 200)));
  c->handlesKeys = true;
  // Keys go to the control under the stored pointer position.
  e.g->mouseX = 150;
  e.g->mouseY = 150;
  EXPECT_TRUE(e.dlg.OnKeyDown(IKeyPress("q", 81)));
  EXPECT_EQ(c->hooks.back(), "key q");
  e.g->mouseX = 10;
  EXPECT_FALSE(e.dlg.OnKeyDown(IKeyPress("q", 81))) << "the background never takes keys";
  EXPECT_FALSE(e.dlg.OnKeyUp(IKeyPress("q", 81)));
}

} // namespace
