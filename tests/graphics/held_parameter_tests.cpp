// Parameter values from the plug-in while the user holds one of several controls of the
// same parameter.

#include <gtest/gtest.h>

#include "GraphicsFixtures.h"

using namespace kestrel::test;

namespace
{

TEST(HeldParameter, NoControlOfAHeldParameterTakesDelegateValues)
{
  OpenEditor e;
  // Two knobs of the same parameter share one rectangle. The later one is on top, so it is the one
  // a click captures.
  auto* lower = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  auto* upper = e.Attach(new TestKnob(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  auto* other = e.Attach(new TestKnob(IRECT(100, 0, 150, 50), TestDelegate::kMode));
  // Both knobs start at normalized 0.5.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 0.5, true);

  e.g->OnMouseDown({Point(25, 25)}); // takes the upper layer
  e.g->OnMouseDrag({Point(25, 15, IMouseMod(true), 0.f, -10.f)});
  const double held = upper->GetValue();
  EXPECT_EQ(lower->GetValue(), held) << "the peer follows the drag";

  e.dlg.uiChanges.clear();
  // While the gain is held, its delegate values reach neither knob, but they still reach the
  // plug-in's change records. kMode arrives as usual.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 0.1, true); // automation arrives
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kMode, 1.0, true);
  EXPECT_EQ(upper->GetValue(), held);
  EXPECT_EQ(lower->GetValue(), held) << "both layers keep the user's value";
  EXPECT_EQ(other->GetValue(), 1.0) << "other parameters still arrive";
  EXPECT_EQ(e.dlg.uiChanges.size(), 2u) << "the plug-in still hears of both";

  e.g->OnMouseUp({Point(25, 15)});
  // After the mouse-up both knobs take delegate values again.
  e.dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 0.2, true);
  EXPECT_EQ(upper->GetValue(), 0.2);
  EXPECT_EQ(lower->GetValue(), 0.2);
}

} // namespace
