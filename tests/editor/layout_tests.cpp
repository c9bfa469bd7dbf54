// Kestrel's editor as the plug-in opens it: the controls, the display scale it opens at and
// stores, the second meter's map, the knob layers and the knobs' value labels.

#include <gtest/gtest.h>

#include <optional>

#include "KestrelEditorRig.h"

using namespace kestrel::test;
using namespace fenmoor;

namespace
{

// Tests the editor the plug-in builds when its window opens, through a rig that holds the plug-in,
// a temporary preferences home and a recording graphics context. The tests compare all eighteen
// controls, in attach order, against a table. They then check the values shown at opening, the
// display scale read from and written to the scale file, and the second meter's decibel map
// following the meter-mode parameter whatever changes it. The last tests cover meter messages
// routed by tag and the two stacked layers of each knob staying in step during automation, along
// with where their value labels fall. SameMap compares two meter maps exactly, point by point and
// in order.
bool SameMap(const std::vector<MeterMapPoint>& a, const std::vector<MeterMapPoint>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].db != b[i].db || a[i].position != b[i].position)
      return false;
  return true;
}

TEST(EditorLayout, EighteenControlsInOrderWithTheirPlacesPicturesParametersTagsAndGroup)
{
  KestrelEditorRig r;
  SkinGraphics* g = r.Open();
  ASSERT_NE(g, nullptr);

  struct Row
  {
    const char* cls;
    IRECT rect;
    const char* bitmap;
    int frames;
    int param;
    int tag;
    const char* group;
  };
  // Rows follow attach order, so a row's place in the table is the index passed to GetControl.
  // Each knob is two rows: a mask and a top picture on the same rect and parameter.
  const Row rows[] = {
    {"IBitmapControl", {0, 0, 650, 250}, "KS_back3.png", 1, -1, -1, ""},
    {"IBKnobRotaterControlExt", {36, 129, 92, 185}, "knob_mask.png", 1, kThreshold, -1, ""},
    {"IBKnobRotaterControlExt", {36, 129, 92, 185}, "knob_top_WT.png", 1, kThreshold, -1, ""},
    {"IBKnobRotaterControlExt", {145, 129, 201, 185}, "knob_mask.png", 1, kRatio, -1, ""},
    {"IBKnobRotaterControlExt", {145, 129, 201, 185}, "knob_top_WT.png", 1, kRatio, -1, ""},
    {"IBKnobRotaterControlExt", {554, 129, 610, 185}, "knob_mask.png", 1, kGain, -1, ""},
    {"IBKnobRotaterControlExt", {554, 129, 610, 185}, "knob_top_WT.png", 1, kGain, -1, ""},
    {"IBSwitchControl", {257, 135, 301, 161}, "Button_1.png", 2, kSoftknee, -1, ""},
    {"IBSwitchControl", {309, 135, 353, 161}, "Button_2.png", 2, kDetInput, -1, ""},
    {"IBSwitchControl", {361, 135, 405, 161}, "Button_3.png", 2, kAutoMakeup, -1, ""},
    {"IBSwitchControl", {413, 135, 457, 161}, "Button_4.png", 2, kDetLevel, -1, ""},
    {"IBSwitchControl", {465, 135, 509, 161}, "Button_5.png", 2, kDetSource, -1, ""},
    {"IBSwitchControl", {216, 0, 361, 28}, "Glow.png", 2, kOversampling, -1, ""},
    {"IBitmapMeterControl<1>", {28, 35, 208, 101}, "VU_stack.png", 88, -1, 1, ""},
    {"IBitmapMeterControl<1>", {369, 35, 549, 101}, "VU_stack.png", 88, -1, 2, ""},
    {"IBSwitchControl", {561, 71, 603, 99}, "Switch_Full.png", 2, kMeter, -1, "Meter"},
    // The recording context measures 0.5 × size per character: "4.1.2" at 11 is 27.5 wide.
    {"ITextControl", {612, 5, 640, 18}, nullptr, 0, -1, -1, ""},
    {"IRasterScaleCornerDragControl", {539, 139, 649, 249}, nullptr, 0, -1, -1, ""},
  };
  ASSERT_EQ(g->NControls(), 18);
  for (int i = 0; i < 18; ++i)
  {
    const Row& row = rows[i];
    IControl* c = g->GetControl(i);
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(ClassOf(c), row.cls);
    EXPECT_EQ(c->GetRECT(), row.rect);
    EXPECT_EQ(c->GetParamIdx(), row.param);
    EXPECT_STREQ(c->GetGroup(), row.group);
    // Only the two meters carry tags, 1 and 2. Rows with -1 skip the lookup.
    if (row.tag > 0)
    {
      EXPECT_EQ(g->GetControlWithTag(row.tag), c);
    }
    if (row.bitmap)
    {
      const auto* picture = dynamic_cast<IBitmapBase*>(c);
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->GetBitmap().GetResourceName(), row.bitmap);
      EXPECT_EQ(picture->GetBitmap().N(), row.frames);
    }
  }
  // No control carries tag 3.
  EXPECT_EQ(g->GetControlWithTag(3), nullptr);

  // Indices 1, 3 and 5 are the lower knob layers and 2, 4 and 6 the upper ones. Only the upper
  // layers show the value label.
  for (const int i : {1, 3, 5})
  {
    EXPECT_FALSE(r.Knob(i)->GetShowsValueLabel()) << "lower layer " << i;
    EXPECT_TRUE(r.Knob(i + 1)->GetShowsValueLabel()) << "upper layer " << i + 1;
    // A gearing of 4 matches the drags further down. 28 units, half the 56-unit knob, move the
    // value by 1/8, and 112 units move it by 1/2.
    EXPECT_DOUBLE_EQ(r.Knob(i)->GetGearing(), 4.0);
    EXPECT_EQ(r.Knob(i)->GetDirection(), EDirection::Vertical);
    EXPECT_DOUBLE_EQ(r.Knob(i)->AngleForValue(0.0), -144.0);
    EXPECT_DOUBLE_EQ(r.Knob(i)->AngleForValue(1.0), 144.0);
  }
  for (const int tag : {1, 2})
  {
    EXPECT_EQ(r.Meter(tag)->GetReleaseMs(), 300.f);
    EXPECT_EQ(r.Meter(tag)->GetPeakHoldMs(), 50.f);
    EXPECT_EQ(r.Meter(tag)->GetDbOffset(), 0.f);
  }
  // With the meter parameter as built, both meters use the level map.
  EXPECT_TRUE(SameMap(r.Meter(1)->GetMap(), LevelMeterMap()));
  EXPECT_TRUE(SameMap(r.Meter(2)->GetMap(), LevelMeterMap()));

  auto* version = dynamic_cast<ITextControl*>(g->GetControl(16));
  EXPECT_STREQ(version->GetStr(), "4.1.2");
  EXPECT_EQ(version->GetText().mAlign, EAlign::Far);
  EXPECT_EQ(version->GetText().mSize, 11.f);
  EXPECT_EQ(version->GetText().mFGColor, IColor(255, 60, 50, 40));
  EXPECT_EQ(version->GetBoxColor(), COLOR_TRANSPARENT);

  auto* corner = dynamic_cast<IRasterScaleCornerDragControl*>(g->GetControl(17));
  // The editor's steps run from 1.0 to 2.0 in quarters. At scale 1 the hit square is the same as
  // in the corner tests.
  EXPECT_EQ(corner->GetScaleSteps(), (std::vector<float>{1.0f, 1.25f, 1.5f, 1.75f, 2.0f}));
  EXPECT_EQ(corner->GetHitRECT(), IRECT(611, 211, 649, 249));

  EXPECT_TRUE(g->MouseOverEnabled());
  EXPECT_STREQ(g->GetBundleID(), "audio.fenmoor.clap.kestrel");
  EXPECT_STREQ(g->GetAppGroupID(), "group.audio.fenmoor.kestrel");
  EXPECT_STREQ(g->GetSharedResourcesSubPath(), "kestrel");
  EXPECT_EQ(g->Width(), 650);
  EXPECT_EQ(g->Height(), 250);
}

TEST(EditorLayout, ControlsShowTheParameterValuesAtOpening)
{
  KestrelEditorRig r;
  // The parameters are set before opening, so the values shown must come from the plug-in's
  // parameters at build time. Threshold -30 reads as 0.5 on both layers, Auto Makeup at 1 sets the
  // switch at index 9, and Soft Knee at index 7 stays 0.
  r.plug->GetParam(kThreshold)->Set(-30.0);
  r.plug->GetParam(kAutoMakeup)->Set(1.0);
  r.Open();
  EXPECT_DOUBLE_EQ(r.C(1)->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(r.C(2)->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(r.C(9)->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(r.C(7)->GetValue(), 0.0);

  // Closing drops the graphics. Reopening builds a fresh set of 18 controls that again show the
  // parameters' values.
  r.plug->CloseWindow();
  EXPECT_EQ(r.G(), nullptr);
  r.Open();
  EXPECT_EQ(r.G()->NControls(), 18) << "built afresh at every opening";
  EXPECT_DOUBLE_EQ(r.C(2)->GetValue(), 0.5);
}

TEST(EditorLayout, OpensAtTheStoredScaleClampedToItsLimits)
{
  struct Case
  {
    std::optional<std::string> stored;
    float scale;
  };
  // Each case gives the scale file's text (or no file) and the scale the editor opens at. 5.0 is
  // clamped to 4 and 0.3 to 0.5. Text the loader refuses ("1,5", "nan") or a missing file gives 1.
  const Case cases[] = {{std::nullopt, 1.f}, {"5.0\n", 4.f}, {"0.3\n", 0.5f},
                        {"1.5000\n", 1.5f},  {"1,5\n", 1.f}, {"nan\n", 1.f}};
  for (const Case& c : cases)
  {
    KestrelEditorRig r;
    if (c.stored)
      r.home.Write(*c.stored);
    SkinGraphics* g = r.Open();
    SCOPED_TRACE(c.stored.value_or("no file"));
    // madeAtScales records the scale of each graphics context created. One entry equal to the
    // case's scale shows the context was created at it.
    ASSERT_EQ(SkinGraphics::madeAtScales.size(), 1u);
    EXPECT_FLOAT_EQ(SkinGraphics::madeAtScales[0], c.scale) << "made at that scale";
    EXPECT_FLOAT_EQ(g->GetDrawScale(), c.scale);
  }
}

TEST(EditorLayout, ClosingStoresTheScaleAndTheStoredScaleWinsAtTheNextOpening)
{
  KestrelEditorRig r;
  SkinGraphics* g = r.Open();
  // The user drags the corner to about 1.75.
  g->OnMouseDown({Point(640, 240)});
  // 1.74 is 0.01 from 1.75 and 0.24 from 1.5, so the release snaps to 1.75.
  g->OnMouseDrag({Point(640 * 1.74f, 240 * 1.74f, IMouseMod(true), 1.f, 1.f)});
  g->OnMouseUp({Point(640 * 1.74f, 240 * 1.74f)});
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.75f);
  r.plug->CloseWindow();
  // Closing writes the scale with four decimals and a newline, and keeps it as the plug-in's last
  // scale.
  EXPECT_EQ(ScopedPrefsHome::Read(r.home.ScaleFile()), "1.7500\n");
  EXPECT_FLOAT_EQ(r.plug->GetLastScale(), 1.75f);

  // Another instance closed at 125 % meanwhile: its scale is the one this one reopens at.
  r.home.Write("1.2500\n");
  // The file is read again at each opening, so a value written since this instance closed wins
  // over its own last scale.
  EXPECT_FLOAT_EQ(r.Open()->GetDrawScale(), 1.25f);
  EXPECT_FALSE(r.G()->GetResizingInProcess());
}

TEST(EditorLayout, SecondMeterMapFollowsTheMeterParameterWhoeverChangesIt)
{
  KestrelEditorRig r;
  r.plug->GetParam(kMeter)->Set(1.0); // "Gain Red."
  r.Open();
  // At opening the second meter's map follows the parameter's value of 1. The first meter keeps
  // the level map throughout.
  EXPECT_TRUE(SameMap(r.Meter(2)->GetMap(), GainReductionMeterMap())) << "map B at opening";
  EXPECT_TRUE(SameMap(r.Meter(1)->GetMap(), LevelMeterMap()));
  IControl* modeSwitch = r.C(15);
  EXPECT_DOUBLE_EQ(modeSwitch->GetValue(), 1.0);

  // The user clicks the switch.
  r.G()->OnMouseDown({Point(580, 85)});
  // A click at (580, 85), inside the switch rect, flips the parameter from 1 to 0 and puts the
  // second meter back on the level map.
  r.G()->OnMouseUp({Point(580, 85)});
  EXPECT_EQ(r.plug->GetParam(kMeter)->Int(), 0);
  EXPECT_TRUE(SameMap(r.Meter(2)->GetMap(), LevelMeterMap()));

  // Host automation: the parameter is set, then the editor hears of it.
  r.plug->GetParam(kMeter)->Set(1.0);
  // Once the editor is told, both the switch and the second meter's map follow the new value.
  r.plug->SendParameterValueFromDelegate(kMeter, 1.0, false);
  EXPECT_DOUBLE_EQ(modeSwitch->GetValue(), 1.0);
  EXPECT_TRUE(SameMap(r.Meter(2)->GetMap(), GainReductionMeterMap()));

  // A restored state.
  r.plug->GetParam(kMeter)->Set(0.0);
  // Restoring state with the parameter at 0 sets the switch to 0 and the level map.
  r.plug->OnRestoreState();
  EXPECT_DOUBLE_EQ(modeSwitch->GetValue(), 0.0);
  EXPECT_TRUE(SameMap(r.Meter(2)->GetMap(), LevelMeterMap()));

  // A preset recall.
  r.plug->GetParam(kMeter)->Set(1.0);
  // A preset recall with the parameter at 1 sets the gain-reduction map again.
  r.plug->OnParamReset(iplug::kPresetRecall);
  EXPECT_TRUE(SameMap(r.Meter(2)->GetMap(), GainReductionMeterMap()));
}

TEST(EditorLayout, MeterMessagesReachTheMetersByTag)
{
  KestrelEditorRig r;
  r.Open();
  const MeterData half = MeterRecord(0.5f, 1, 2);
  r.plug->SendControlMsgFromDelegate(2, 0, static_cast<int>(sizeof(half)), &half);
  // A 0.5 level is about -6.02 dB. The expected position places it on a line from -50 to +10 dB:
  // (50 - 6.02) / 60 ≈ 0.733.
  EXPECT_NEAR(r.Meter(2)->GetValue(), (50.0 + 20.0 * std::log10(0.5)) / 60.0, 1e-6);
  // The message carried tag 2, so meter 1 stays at 0.
  EXPECT_EQ(r.Meter(1)->GetValue(), 0.0);
}

TEST(EditorLayout, KnobLayersStayInStepWhenAutomationArrivesDuringADrag)
{
  KestrelEditorRig r;
  SkinGraphics* g = r.Open();
  IControl* lower = r.C(1);
  IControl* upper = r.C(2);
  g->Tick();

  // The press lands on the threshold knob's centre, (64, 157).
  g->OnMouseDown({Point(64, 157)});
  g->OnMouseDrag({Point(64, 185, IMouseMod(true), 0.f, 28.f)}); // down by half the knob: −1/8
  EXPECT_DOUBLE_EQ(upper->GetValue(), 0.875);
  EXPECT_DOUBLE_EQ(lower->GetValue(), 0.875);

  r.plug->SendParameterValueFromDelegate(kThreshold, -50.0, false); // the host's automation
  EXPECT_DOUBLE_EQ(upper->GetValue(), 0.875);
  EXPECT_DOUBLE_EQ(lower->GetValue(), 0.875) << "both layers keep the user's value";

  g->drawn.clear();
  // After the automation, the frame must draw both knob bitmaps at the user's value: -144 + 288 ×
  // 0.875 = 108 degrees.
  g->Tick();
  std::vector<double> knobAngles;
  const APIBitmap* mask = r.Knob(1)->GetBitmap().GetAPIBitmap();
  const APIBitmap* top = r.Knob(2)->GetBitmap().GetAPIBitmap();
  for (const auto& d : g->drawn)
    if (d.bitmap == mask || d.bitmap == top)
      knobAngles.push_back(d.angle);
  ASSERT_EQ(knobAngles.size(), 2u);
  EXPECT_NEAR(knobAngles[0], knobAngles[1], 1e-9);
  EXPECT_NEAR(knobAngles[0], -144.0 + 288.0 * 0.875, 1e-9);

  g->OnMouseUp({Point(64, 185)});
  // With the capture released, the host's value is taken by both layers.
  r.plug->SendParameterValueFromDelegate(kThreshold, -45.0, false);
  EXPECT_DOUBLE_EQ(upper->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(lower->GetValue(), 0.25) << "after the release automation moves both";
}

TEST(EditorLayout, KnobValueLabelShowsTheHostTextAndCoversNoOtherControl)
{
  KestrelEditorRig r;
  SkinGraphics* g = r.Open();
  g->Tick();
  g->OnMouseDown({Point(64, 157)});
  g->OnMouseDrag({Point(64, 269, IMouseMod(true), 0.f, 112.f)}); // down by two knob heights: −1/2
  g->Clear();
  g->Tick();
  // A drag of two knob heights shows the threshold as -30.0 dB, in the host's text.
  EXPECT_EQ(g->Count("text -30.0 dB size 12"), 1);
  g->OnMouseUp({Point(64, 269)});
  g->Clear();
  g->Tick();
  EXPECT_EQ(g->Count("text -30.0 dB"), 0) << "gone on release";

  // Ratio shows its unit as the host does.
  g->OnMouseWheel(173, 157, IMouseMod(), -1.f);
  g->Clear();
  g->Tick();
  EXPECT_EQ(g->Count("text -1.2 :1 size 12"), 1);

  // Each label sits clear of every other control but the background and the corner's
  // label room (the corner itself draws only its triangle there).
  auto* corner = dynamic_cast<IRasterScaleCornerDragControl*>(r.C(17));
  for (const int knob : {2, 4, 6})
  {
    const IRECT label = r.Knob(knob)->GetValueLabelRECT();
    EXPECT_TRUE(IRECT(0, 0, 650, 250).Contains(label));
    // Controls 1 to 16 are checked, skipping the knob's own two layers. Control 0 is the
    // background and 17 the corner, whose full rect includes its label room.
    for (int i = 1; i < 17; ++i)
    {
      if (i != knob && i != knob - 1)
      {
        EXPECT_FALSE(label.Intersects(r.C(i)->GetTargetRECT())) << "label of " << knob << " over control " << i;
      }
    }
    // For the corner, only the hit square must stay clear.
    EXPECT_FALSE(label.Intersects(corner->GetHitRECT()));
  }
}

} // namespace
