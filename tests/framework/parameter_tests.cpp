// IParam: initialisation, constraining and normalising, display text and text parsing.

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "IPlugParameter.h"

using iplug::IParam;

namespace
{

// Quiet NaN, used in the Constrain, Set, ToNormalized and parsing cases.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The kinds of parameter the cases below run against.
enum class Kind
{
  Threshold,     // double −60..0 step 0.1, label "dB" (not stepped)
  Ratio,         // double −20..−1 step 0.1, label ":1", precision forced to 1
  SteppedTenths, // double 0..1 step 0.1, stepped
  SteppedOffset, // double 0.05..1 step 0.1, stepped (grid from 0, not from min)
  SignedGain,    // double −20..20 step 0.1, sign display
  Negated,       // double −10..10 step 0.1, negate display
  Int,           // int −5..5
  OnOffEnum,     // enum 0..1 "Off"/"On"
  Bool,          // bool "off"/"on"
};

// Initialises p as the given kind. Every case starts from a fresh IParam because the type is only
// set while it is still none (see TypeIsSetOnlyWhileStillNone).
void Make(Kind kind, IParam& p)
{
  switch (kind)
  {
    case Kind::Threshold: p.InitDouble("Threshold", 0., -60., 0., 0.1, "dB"); break;
    case Kind::Ratio:
      p.InitDouble("Ratio", -1., -20., -1., 0.1, ":1");
      p.SetDisplayPrecision(1);
      break;
    case Kind::SteppedTenths: p.InitDouble("Mix", 0., 0., 1., 0.1, "", IParam::kFlagStepped); break;
    case Kind::SteppedOffset: p.InitDouble("Offset", 0.05, 0.05, 1., 0.1, "", IParam::kFlagStepped); break;
    case Kind::SignedGain: p.InitDouble("Gain", 0., -20., 20., 0.1, "dB", IParam::kFlagSignDisplay); break;
    case Kind::Negated: p.InitDouble("Neg", 0., -10., 10., 0.1, "", IParam::kFlagNegateDisplay); break;
    case Kind::Int: p.InitInt("Int", 0, -5, 5); break;
    case Kind::OnOffEnum:
      p.InitEnum("Softknee", 0, 2);
      p.SetDisplayText(0, "Off");
      p.SetDisplayText(1, "On");
      break;
    case Kind::Bool: p.InitBool("Bypass", false); break;
  }
}

// Supplies the readable part of each parameterised test name, which is joined with the case index,
// e.g. Threshold_0.
const char* KindName(Kind kind)
{
  switch (kind)
  {
    case Kind::Threshold: return "Threshold";
    case Kind::Ratio: return "Ratio";
    case Kind::SteppedTenths: return "SteppedTenths";
    case Kind::SteppedOffset: return "SteppedOffset";
    case Kind::SignedGain: return "SignedGain";
    case Kind::Negated: return "Negated";
    case Kind::Int: return "Int";
    case Kind::OnOffEnum: return "OnOffEnum";
    case Kind::Bool: return "Bool";
  }
  // Reached only for a value that matches none of the enumerators.
  return "?";
}

} // namespace

// ---------------------------------------------------------------------------------------
// nearest()

TEST(Nearest, HalvesGoAwayFromZeroAndTheJustBelowHalfConstantMatters)
{
  // Halves round away from zero on both sides: -2.5 gives -3, not -2. 1.4999999 lies below the
  // half, so it gives 1.
  struct Case { double in, out; } cases[] = {
    {0.5, 1.0}, {-0.5, -1.0}, {2.5, 3.0}, {-2.5, -3.0}, {1.4999999, 1.0},
    // x + 0.5 would round to 1 here; the constant 0.49999999999999994 keeps it at 0.
    {0.49999999999999994, 0.0}, {-0.49999999999999994, 0.0}, {0.0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(iplug::Nearest(c.in), c.out);
  }
}

// ---------------------------------------------------------------------------------------
// Constrain, per kind

struct ConstrainCase
{
  Kind kind;
  double in;
  double expected;
};

class ConstrainTest : public ::testing::TestWithParam<ConstrainCase> {};

// Constrain is checked against the table, then Set is shown to store exactly the same value, so
// the two paths cannot drift apart.
TEST_P(ConstrainTest, SnapsWhenSteppedThenClamps)
{
  const ConstrainCase& c = GetParam();
  IParam p;
  Make(c.kind, p);
  // DOUBLE_EQ because snapped results are multiples of 0.1, such as 3 × 0.1, which are not exactly
  // the literal 0.3.
  EXPECT_DOUBLE_EQ(p.Constrain(c.in), c.expected);
  // Set stores exactly what Constrain gives (NaN is refused instead, see below).
  if (!std::isnan(c.in))
  {
    p.Set(c.in);
    EXPECT_EQ(p.Value(), p.Constrain(c.in));
  }
}

// Snapping happens before clamping. For SteppedOffset, 0.01 snaps to 0 and is then raised to the
// minimum of 0.05. Half-steps round away from zero: 0.25 becomes 0.3, -2.5 becomes -3 for Int, and
// 0.5 becomes 1 for the enum. NaN and -inf go to the minimum, -60 for Threshold and 0 for the
// enum. A Ratio of 0 is clamped to its -1 maximum.
INSTANTIATE_TEST_SUITE_P(Kinds, ConstrainTest, ::testing::Values(
  // A double without the stepped flag is never snapped.
  ConstrainCase{Kind::Threshold, -12.34, -12.34},
  ConstrainCase{Kind::Threshold, 5.0, 0.0},
  ConstrainCase{Kind::Threshold, -100.0, -60.0},
  ConstrainCase{Kind::Threshold, -std::numeric_limits<double>::infinity(), -60.0},
  ConstrainCase{Kind::Threshold, kNaN, -60.0},
  ConstrainCase{Kind::Ratio, -25.0, -20.0},
  ConstrainCase{Kind::Ratio, 0.0, -1.0},
  ConstrainCase{Kind::SteppedTenths, 0.26, 0.3},
  ConstrainCase{Kind::SteppedTenths, 0.25, 0.3},
  ConstrainCase{Kind::SteppedTenths, 0.24, 0.2},
  ConstrainCase{Kind::SteppedTenths, -0.04, 0.0},
  // The step grid starts at 0, not at min: 0.14 snaps to 0.1, not to 0.15.
  ConstrainCase{Kind::SteppedOffset, 0.14, 0.1},
  ConstrainCase{Kind::SteppedOffset, 0.01, 0.05},
  ConstrainCase{Kind::Int, -2.5, -3.0},
  ConstrainCase{Kind::Int, 2.4999, 2.0},
  ConstrainCase{Kind::Int, 99.0, 5.0},
  ConstrainCase{Kind::OnOffEnum, 0.6, 1.0},
  ConstrainCase{Kind::OnOffEnum, 0.4, 0.0},
  ConstrainCase{Kind::OnOffEnum, 0.5, 1.0},
  ConstrainCase{Kind::OnOffEnum, -3.0, 0.0},
  ConstrainCase{Kind::OnOffEnum, kNaN, 0.0},
  ConstrainCase{Kind::Bool, 0.7, 1.0}),
  [](const auto& info) { return std::string(KindName(info.param.kind)) + "_" + std::to_string(info.index); });

// Unlike Constrain, which maps NaN to the minimum, Set and SetNormalized ignore NaN altogether, so
// the earlier -12 survives both calls.
TEST(Param, NaNIsRefusedAndTheValueKept)
{
  IParam p;
  Make(Kind::Threshold, p);
  p.Set(-12.0);
  p.Set(kNaN);
  EXPECT_EQ(p.Value(), -12.0);
  p.SetNormalized(kNaN);
  EXPECT_EQ(p.Value(), -12.0);
}

// ToNormalized clamps into 0..1 and maps NaN to 0. FromNormalized clamps out-of-range inputs to
// the range ends: 3 gives 0 and -3 gives -60.
TEST(Param, NormalisedValuesStayWithinZeroToOne)
{
  IParam p;
  Make(Kind::Threshold, p);
  EXPECT_EQ(p.ToNormalized(-100.0), 0.0);
  EXPECT_EQ(p.ToNormalized(50.0), 1.0);
  EXPECT_EQ(p.ToNormalized(kNaN), 0.0);
  EXPECT_DOUBLE_EQ(p.ToNormalized(-30.0), 0.5);
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.25), -45.0);
  EXPECT_EQ(p.FromNormalized(3.0), 0.0);
  EXPECT_EQ(p.FromNormalized(-3.0), -60.0);

  p.SetNormalized(0.5);
  EXPECT_DOUBLE_EQ(p.Value(), -30.0);
  EXPECT_DOUBLE_EQ(p.GetNormalized(), 0.5);
  EXPECT_EQ(p.GetDefault(false), 0.0);
  // The default 0 is the top of -60..0, so its normalised form is 1.
  EXPECT_EQ(p.GetDefault(true), 1.0);
}

// ---------------------------------------------------------------------------------------
// Display, per kind

struct DisplayCase
{
  Kind kind;
  double value;
  bool normalized;
  const char* expected;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, FormatsTheValue)
{
  const DisplayCase& c = GetParam();
  IParam p;
  Make(c.kind, p);
  // Pre-filled so that a case where GetDisplay wrote nothing fails visibly instead of matching an
  // empty expectation.
  std::string text = "unchanged";
  p.GetDisplay(c.value, c.normalized, text);
  EXPECT_EQ(text, c.expected);
}

// -0.0 prints as "0.0", and Int -0.4 as "0", never with a minus sign. Int 2.5 rounds away from
// zero to "3". Sign display adds "+" only above zero. Negated display flips the sign, so 3 shows
// as -3.0. A normalised 1.0 for the enum is converted to the value 1 before the text lookup.
INSTANTIATE_TEST_SUITE_P(Kinds, DisplayTest, ::testing::Values(
  DisplayCase{Kind::Threshold, -12.5, false, "-12.5"},
  DisplayCase{Kind::Threshold, -0.0, false, "0.0"},
  DisplayCase{Kind::Threshold, 0.5, true, "-30.0"},
  DisplayCase{Kind::Ratio, -4.0, false, "-4.0"},
  DisplayCase{Kind::SteppedTenths, 0.25, false, "0.2"}, // display rounds, it does not snap
  DisplayCase{Kind::SignedGain, 3.0, false, "+3.0"},
  DisplayCase{Kind::SignedGain, -2.0, false, "-2.0"},
  DisplayCase{Kind::SignedGain, 0.0, false, "0.0"},
  DisplayCase{Kind::Negated, 3.0, false, "-3.0"},
  DisplayCase{Kind::Negated, 0.0, false, "0.0"},
  DisplayCase{Kind::Int, 2.5, false, "3"},
  DisplayCase{Kind::Int, -0.4, false, "0"},
  DisplayCase{Kind::Int, -3.0, false, "-3"},
  DisplayCase{Kind::OnOffEnum, 1.0, false, "On"},
  DisplayCase{Kind::OnOffEnum, 0.0, false, "Off"},
  DisplayCase{Kind::OnOffEnum, 1.0, true, "On"},
  DisplayCase{Kind::Bool, 1.0, false, "on"}),
  [](const auto& info) { return std::string(KindName(info.param.kind)) + "_" + std::to_string(info.index); });

// Precision is the number of decimals the step needs, capped at 6. A step of 0.25 needs 2, whole
// steps like 1 or 5 need 0, and 1e-9 would need 9 but gets 6.
TEST(ParamDisplay, PrecisionComesFromTheStep)
{
  struct Case { double step; int precision; } cases[] = {
    {0.1, 1}, {0.25, 2}, {1.0, 0}, {0.001, 3}, {5.0, 0}, {1e-9, 6},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.step);
    IParam p;
    p.InitDouble("x", 0., 0., 100., c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.precision);
  }
}

TEST(ParamDisplay, DisplayTextsAreMatchedExactlyAndAnEmptyTextStopsTheScan)
{
  IParam p;
  p.InitDouble("x", 0., 0., 10., 1.);
  p.SetDisplayText(1, "");
  p.SetDisplayText(1, "one"); // never reached: the empty entry for 1 comes first
  p.SetDisplayText(2, "two");
  std::string text;
  // The first entry for 1 is the empty text, and finding it ends the lookup without using "one",
  // so the number is formatted instead.
  p.GetDisplay(1.0, false, text);
  EXPECT_EQ(text, "1");
  p.GetDisplay(2.0, false, text);
  EXPECT_EQ(text, "two");
  // With the fourth argument false, display texts are skipped and the number is always formatted.
  p.GetDisplay(2.0, false, text, false);
  EXPECT_EQ(text, "2");
  // 2.0000001 is not exactly 2, so "two" is not used. With a step of 1 the precision is 0, so the
  // number prints as "2".
  p.GetDisplay(2.0000001, false, text);
  EXPECT_EQ(text, "2");
}

// A custom display function takes over completely: even the display text registered for 3 is
// ignored.
TEST(ParamDisplay, DisplayFunctionReplacesAllFormatting)
{
  IParam p;
  p.InitDouble("x", 0., 0., 10., 1., "", 0, "", IParam::ShapeLinear{}, IParam::kUnitCustom,
               [](double v, std::string& out) { out = "v=" + std::to_string(static_cast<int>(v)); });
  p.SetDisplayText(3, "three");
  std::string text;
  p.GetDisplay(3.0, false, text);
  EXPECT_EQ(text, "v=3");
}

// 1e300 printed with one decimal runs to hundreds of characters. Only the first 31 are kept, still
// beginning with its leading digits.
TEST(ParamDisplay, HugeValuesAreCutTo31Characters)
{
  IParam p;
  p.InitDouble("x", 0., -1e300, 1e300, 0.1);
  std::string text;
  p.GetDisplay(1e300, false, text);
  EXPECT_EQ(text.size(), 31u);
  EXPECT_EQ(text.substr(0, 2), "10");
}

// GetLabel returns the empty string when the current value, truncated to an integer, has a display
// text. The label appears only for values without one.
TEST(ParamDisplay, LabelIsHiddenWhileADisplayTextShowsTheValue)
{
  IParam ratio;
  Make(Kind::Ratio, ratio);
  ratio.Set(-4.0);
  std::string text;
  ratio.GetDisplayWithLabel(text);
  EXPECT_EQ(text, "-4.0 :1");

  IParam onOff;
  onOff.InitEnum("Mode", 1, 2, "units");
  onOff.SetDisplayText(0, "Off");
  // At 1, Mode has no text, so its label is shown. At 0, "Off" replaces both the number and the
  // label.
  EXPECT_STREQ(onOff.GetLabel(), "units"); // 1 has no text
  onOff.Set(0);
  EXPECT_STREQ(onOff.GetLabel(), "");
  onOff.GetDisplayWithLabel(text);
  EXPECT_EQ(text, "Off");

  // The current value is truncated to an integer for the lookup.
  IParam cont;
  // 0.7 truncates to 0, which has the text "zero", so the label "u" is hidden even though 0.7 is
  // displayed as a number.
  cont.InitDouble("c", 0.7, 0., 2., 0.1, "u");
  cont.SetDisplayText(0, "zero");
  EXPECT_STREQ(cont.GetLabel(), "");
}

// ---------------------------------------------------------------------------------------
// Text to value, per kind

struct ParseCase
{
  Kind kind;
  const char* text;
  double expected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheText)
{
  const ParseCase& c = GetParam();
  IParam p;
  Make(c.kind, p);
  EXPECT_DOUBLE_EQ(p.StringToValue(c.text), c.expected);
}

// Enum and bool text matching is exact and case-sensitive: "on" fails for the enum, and every miss
// there gives 0. Doubles read a leading decimal number and then constrain it. "-3e" stops before
// the incomplete exponent, "5" is clamped to 0, "-1e999" overflows to -infinity and is clamped to
// -60, and "-1e-999" underflows to zero. Text with no number reads as 0.
INSTANTIATE_TEST_SUITE_P(Kinds, ParseTest, ::testing::Values(
  // Bool and enum parameters never read numbers.
  ParseCase{Kind::OnOffEnum, "On", 1.0},
  ParseCase{Kind::OnOffEnum, "Off", 0.0},
  ParseCase{Kind::OnOffEnum, "1", 0.0},
  ParseCase{Kind::OnOffEnum, "on", 0.0},
  ParseCase{Kind::OnOffEnum, "garbage", 0.0},
  ParseCase{Kind::Bool, "on", 1.0},
  ParseCase{Kind::Bool, "1", 0.0},
  // Doubles read the leading decimal number and are constrained.
  ParseCase{Kind::Threshold, "-12.34 dB", -12.34},
  ParseCase{Kind::Threshold, "  -7", -7.0},
  ParseCase{Kind::Threshold, "-1e1", -10.0},
  ParseCase{Kind::Threshold, "-.5", -0.5},
  ParseCase{Kind::Threshold, "-3e", -3.0},
  ParseCase{Kind::Threshold, "5", 0.0},
  ParseCase{Kind::Threshold, "-100", -60.0},
  ParseCase{Kind::Threshold, "abc", 0.0},
  ParseCase{Kind::Threshold, "", 0.0},
  ParseCase{Kind::Threshold, "-1e999", -60.0},
  ParseCase{Kind::Threshold, "-1e-999", 0.0},
  ParseCase{Kind::Threshold, "-0x10", 0.0},  // decimal only: reads "-0"
  ParseCase{Kind::Threshold, "-inf", 0.0},   // not a number here
  ParseCase{Kind::Threshold, "nan", 0.0},
  ParseCase{Kind::SteppedTenths, "0.26", 0.3},
  ParseCase{Kind::Negated, "3", -3.0},
  ParseCase{Kind::Negated, "-20", 10.0},
  ParseCase{Kind::Int, "+2.6", 3.0}),
  [](const auto& info) { return std::string(KindName(info.param.kind)) + "_" + std::to_string(info.index); });

// A matched display text returns its stored value as is: 50 lies outside -10..10 and is not
// clamped. Only when no text matches is the string parsed, negated and constrained.
TEST(ParamParse, DisplayTextsComeFirstAndAreNotConstrained)
{
  IParam p;
  p.InitDouble("x", 0., -10., 10., 0.1, "", IParam::kFlagNegateDisplay);
  p.SetDisplayText(50.0, "far"); // outside the range on purpose
  EXPECT_EQ(p.StringToValue("far"), 50.0);
  // An unmatched text is read as a number, negated and constrained.
  EXPECT_DOUBLE_EQ(p.StringToValue("4"), -4.0);
  // A null string gives 0. MapDisplayText is case-sensitive and returns false for null, leaving v
  // unchanged.
  EXPECT_EQ(p.StringToValue(nullptr), 0.0);

  double v = -1;
  EXPECT_TRUE(p.MapDisplayText("far", &v));
  EXPECT_EQ(v, 50.0);
  EXPECT_FALSE(p.MapDisplayText("Far", &v));
  EXPECT_FALSE(p.MapDisplayText(nullptr, &v));
}

// The custom parsing function's 100 is clamped to the 0..10 range, so StringToValue gives 10.
TEST(ParamParse, StringToValueFunctionResultIsConstrained)
{
  IParam p;
  p.InitDouble("x", 0., 0., 10., 1., "", 0, "", IParam::ShapeLinear{}, IParam::kUnitCustom, nullptr,
               [](const char*) { return 100.0; });
  EXPECT_EQ(p.StringToValue("anything"), 10.0);
}

// ---------------------------------------------------------------------------------------
// Initialisation family

TEST(ParamInit, DefaultConstructedParameter)
{
  // A default-constructed parameter has type none, range 0..1 with step 1, value and default 0,
  // and empty name and group.
  IParam p;
  EXPECT_EQ(p.Type(), IParam::kTypeNone);
  EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.GetDefault(), 0.0);
  EXPECT_EQ(p.GetDisplayPrecision(), 0);
  EXPECT_EQ(p.GetFlags(), 0);
  EXPECT_STREQ(p.GetName(), "");
  EXPECT_STREQ(p.GetGroup(), "");
  EXPECT_EQ(p.GetShapeID(), 0);
  EXPECT_EQ(p.NDisplayTexts(), 0);
}

// A max that is not above min is raised to min + step: 0 + 1 = 1.
TEST(ParamInit, MaxIsRaisedToMinPlusStep)
{
  IParam p;
  p.InitDouble("x", 0., 0., 0., 1.);
  EXPECT_EQ(p.GetMax(), 1.0);
}

// The second Init changes range and value but leaves the type, because only a parameter of type
// none takes a new type.
TEST(ParamInit, TypeIsSetOnlyWhileStillNone)
{
  IParam p;
  p.InitBool("b", true);
  EXPECT_EQ(p.Type(), IParam::kTypeBool);
  p.InitDouble("d", 0., 0., 1., 0.1);
  EXPECT_EQ(p.Type(), IParam::kTypeBool);
}

// Bool, enum and int are stepped; the double wrappers are not. Only the frequency wrapper picks
// shape ID 2, the exponential curve, while the power curve uses ID 1 (see PowCurveDisplayTypes)
// and linear uses 0.
TEST(ParamInit, WrappersSetTypeRangeFlagsLabelAndUnit)
{
  struct Case
  {
    const char* what;
    std::function<void(IParam&)> init;
    IParam::EParamType type;
    double min, max, step, defaultValue;
    bool stepped;
    const char* label;
    IParam::EParamUnit unit;
    int shapeID;
  } cases[] = {
    {"bool", [](IParam& p) { p.InitBool("b", true, "lbl"); }, IParam::kTypeBool, 0, 1, 1, 1, true, "lbl", IParam::kUnitCustom, 0},
    {"enum", [](IParam& p) { p.InitEnum("e", 2, 4); }, IParam::kTypeEnum, 0, 3, 1, 2, true, "", IParam::kUnitCustom, 0},
    {"int", [](IParam& p) { p.InitInt("i", 3, -4, 9, "st"); }, IParam::kTypeInt, -4, 9, 1, 3, true, "st", IParam::kUnitCustom, 0},
    {"gain", [](IParam& p) { p.InitGain("g", -3., -70., 24., 0.5); }, IParam::kTypeDouble, -70, 24, 0.5, -3, false, "dB", IParam::kUnitDB, 0},
    {"percent", [](IParam& p) { p.InitPercentage("p", 50.); }, IParam::kTypeDouble, 0, 100, 1, 50, false, "%", IParam::kUnitPercentage, 0},
    {"ms", [](IParam& p) { p.InitMilliseconds("m", 10., 1., 500.); }, IParam::kTypeDouble, 1, 500, 1, 10, false, "ms", IParam::kUnitMilliseconds, 0},
    {"seconds", [](IParam& p) { p.InitSeconds("s", 1., 0., 10., 0.01); }, IParam::kTypeDouble, 0, 10, 0.01, 1, false, "Seconds", IParam::kUnitSeconds, 0},
    {"frequency", [](IParam& p) { p.InitFrequency("f", 1000., 20., 20000., 1.); }, IParam::kTypeDouble, 20, 20000, 1, 1000, false, "Hz", IParam::kUnitFrequency, 2},
    {"degrees", [](IParam& p) { p.InitAngleDegrees("a", 90.); }, IParam::kTypeDouble, 0, 360, 1, 90, false, "degrees", IParam::kUnitDegrees, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    IParam p;
    c.init(p);
    EXPECT_EQ(p.Type(), c.type);
    EXPECT_EQ(p.GetMin(), c.min);
    EXPECT_EQ(p.GetMax(), c.max);
    EXPECT_EQ(p.GetStep(), c.step);
    EXPECT_EQ(p.GetDefault(), c.defaultValue);
    EXPECT_EQ(p.Value(), c.defaultValue);
    EXPECT_EQ(p.GetStepped(), c.stepped);
    EXPECT_STREQ(p.GetCustomUnit(), c.label);
    EXPECT_EQ(p.Unit(), c.unit);
    EXPECT_EQ(p.GetShapeID(), c.shapeID);
  }
}

// The variadic texts map in order to 0, 1, 2, so "C" parses to 2. With four values but two texts,
// only two entries are created. An initializer list sets the max to its count minus one: three
// texts give 2. Out-of-range indices give empty text.
TEST(ParamInit, EnumTexts)
{
  IParam variadic;
  variadic.InitEnum("Mode", 1, 3, "", 0, "", "A", "B", "C");
  EXPECT_EQ(variadic.NDisplayTexts(), 3);
  EXPECT_EQ(variadic.StringToValue("C"), 2.0);

  // Fewer texts than values: only the given ones are used.
  IParam fewer;
  fewer.InitEnum("Mode", 0, 4, "", 0, "", "A", "B");
  EXPECT_EQ(fewer.NDisplayTexts(), 2);

  IParam list;
  list.InitEnum("List", 1, {"x", "y", "z"});
  EXPECT_EQ(list.Type(), IParam::kTypeEnum);
  EXPECT_EQ(list.GetMax(), 2.0);
  double v = -1;
  EXPECT_STREQ(list.GetDisplayTextAtIdx(1, &v), "y");
  EXPECT_EQ(v, 1.0);
  EXPECT_STREQ(list.GetDisplayTextAtIdx(7, &v), "");
  EXPECT_STREQ(list.GetDisplayText(2), "z");
  EXPECT_STREQ(list.GetDisplayText(5), "");
}

// Note names start from minNote: 60..72 gives 13 values with max 12, and 60 is named "C 4".
// Naturals carry a space where sharps carry '#'. The last argument changes the octave numbering:
// with false, note 0 is "C -2" and note 23 is "B -1".
TEST(ParamInit, PitchNamesNotesFromMinNote)
{
  IParam c4;
  c4.InitPitch("Note", 0, 60, 72, 0, "", true);
  EXPECT_EQ(c4.Type(), IParam::kTypeEnum);
  EXPECT_EQ(c4.GetMax(), 12.0);
  EXPECT_EQ(c4.NDisplayTexts(), 13);
  EXPECT_STREQ(c4.GetDisplayText(0), "C 4");
  EXPECT_STREQ(c4.GetDisplayText(1), "C#4");
  EXPECT_STREQ(c4.GetDisplayText(12), "C 5");

  IParam c3;
  c3.InitPitch("Note", 5, 0, 24, 0, "", false);
  EXPECT_EQ(c3.Value(), 5.0);
  EXPECT_STREQ(c3.GetDisplayText(0), "C -2");
  EXPECT_STREQ(c3.GetDisplayText(23), "B -1");
}

// The copy replaces the first occurrence of the search text in the name ("L" to "R") and takes the
// new group. An empty search text keeps the name, and an empty new group keeps "Left". Range,
// default, flags, unit and display texts are copied. Copying onto itself appends its one text
// again, giving 2.
TEST(ParamInit, CopyReplacesNameAndGroupAndKeepsEverythingElse)
{
  IParam src;
  src.InitGain("Gain L", -6., -40., 12., 0.5, IParam::kFlagSignDisplay, "Left");
  src.SetDisplayText(0., "unity");

  IParam dst;
  dst.Init(src, "L", "R", "Right");
  EXPECT_STREQ(dst.GetName(), "Gain R");
  EXPECT_STREQ(dst.GetGroup(), "Right");
  EXPECT_STREQ(dst.GetCustomUnit(), "dB");
  EXPECT_EQ(dst.Unit(), IParam::kUnitDB);
  EXPECT_EQ(dst.Type(), IParam::kTypeDouble);
  EXPECT_EQ(dst.GetMin(), -40.0);
  EXPECT_EQ(dst.GetMax(), 12.0);
  EXPECT_EQ(dst.GetDefault(), -6.0);
  EXPECT_EQ(dst.GetFlags(), IParam::kFlagSignDisplay);
  EXPECT_STREQ(dst.GetDisplayText(0.), "unity");

  IParam same;
  same.Init(src, "", "x", "");
  EXPECT_STREQ(same.GetName(), "Gain L");
  EXPECT_STREQ(same.GetGroup(), "Left");

  // Copying onto itself appends the texts once more and keeps the rest.
  src.Init(src);
  EXPECT_STREQ(src.GetName(), "Gain L");
  EXPECT_EQ(src.NDisplayTexts(), 2);
}

// Names are cut to 31 characters. A null display text is stored as an empty one.
TEST(ParamInit, LongTextsAreCutToFit)
{
  IParam p;
  p.InitDouble("A name that is much longer than thirty-one characters", 0., 0., 1., 0.1);
  EXPECT_EQ(std::string(p.GetName()).size(), 31u);
  p.SetDisplayText(0., nullptr);
  EXPECT_STREQ(p.GetDisplayText(0.), "");
}

// ---------------------------------------------------------------------------------------
// Shapes

TEST(ParamShape, PowCurveDisplayTypes)
{
  // The display type follows the exponent: 3 maps to cube root, 2 to square root, 1 to linear, 0.5
  // to squared and 0.3 to cubed. Every power curve reports shape ID 1 and keeps its exponent as
  // the shape value.
  struct Case { double exponent; IParam::EDisplayType type; } cases[] = {
    {3.0, IParam::kDisplayCubeRoot}, {2.0, IParam::kDisplaySquareRoot}, {1.0, IParam::kDisplayLinear},
    {0.5, IParam::kDisplaySquared}, {0.3, IParam::kDisplayCubed},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.exponent);
    IParam p;
    p.InitDouble("x", 0., 0., 10., 0.1, "", 0, "", IParam::ShapePowCurve(c.exponent));
    EXPECT_EQ(p.DisplayType(), c.type);
    EXPECT_EQ(p.GetShapeID(), 1);
    EXPECT_EQ(p.GetShapeValue(), c.exponent);
  }
}

// With exponent 2 on 0..100, 0.5 maps to 0.5² × 100 = 25, and 25 maps back to 0.5.
TEST(ParamShape, PowCurveMapsBothWays)
{
  IParam p;
  p.InitDouble("x", 0., 0., 100., 0.01, "", 0, "", IParam::ShapePowCurve(2.0));
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.5), 25.0);
  EXPECT_DOUBLE_EQ(p.ToNormalized(25.0), 0.5);
}

// Hosts may send anything as a normalised value: beyond 0..1 and infinite values land where 0
// or 1 lands, whatever the curve; a power curve alone would send -inf to the top.
TEST(ParamShape, NormalisedValuesBeyondEitherEndGiveMinOrMaxForEveryCurve)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  IParam linear, pow2, powHalf, exp;
  linear.InitDouble("l", 0., -60., 0., 0.1);
  pow2.InitDouble("p", 0., 0., 100., 0.01, "", 0, "", IParam::ShapePowCurve(2.0));
  powHalf.InitDouble("h", 0., 0., 100., 0.01, "", 0, "", IParam::ShapePowCurve(0.5));
  exp.InitFrequency("f", 1000., 20., 20000., 0.1);
  for (IParam* p : {&linear, &pow2, &powHalf, &exp})
  {
    SCOPED_TRACE(p->GetName());
    const double bottom = p->FromNormalized(0.0);
    const double top = p->FromNormalized(1.0);
    EXPECT_NEAR(bottom, p->GetMin(), 1e-9);
    EXPECT_NEAR(top, p->GetMax(), 1e-9);
    for (double low : {-inf, -1.5, -1e-300})
      EXPECT_EQ(p->FromNormalized(low), bottom) << low;
    for (double high : {inf, 1.5, 1e300})
      EXPECT_EQ(p->FromNormalized(high), top) << high;
    // SetNormalized goes through the same clamp, so even infinite inputs store exactly the end
    // values FromNormalized produced.
    p->SetNormalized(-inf);
    EXPECT_EQ(p->Value(), bottom);
    p->SetNormalized(inf);
    EXPECT_EQ(p->Value(), top);
  }
}

// The exponential curve interpolates in log space, so 0.5 lands on the geometric mean √(20 ×
// 20000) ≈ 632.46, and a round trip returns 0.3. With a minimum of 0, the lower end becomes 1e-8,
// since log(0) is undefined. ToNormalized(0) still comes back clamped to 0.
TEST(ParamShape, ExpCurveIsLogarithmicAndUsesATinyLowerEndForNonPositiveMin)
{
  IParam f;
  f.InitFrequency("f", 1000., 20., 20000., 0.1);
  EXPECT_EQ(f.DisplayType(), IParam::kDisplayLog);
  EXPECT_NEAR(f.FromNormalized(0.5), std::sqrt(20.0 * 20000.0), 1e-9);
  EXPECT_NEAR(f.ToNormalized(f.FromNormalized(0.3)), 0.3, 1e-12);

  IParam zero;
  zero.InitDouble("z", 1., 0., 1000., 0.1, "", 0, "", IParam::ShapeExp{});
  EXPECT_NEAR(zero.GetShape().NormalizedToValue(0.0, zero), 1e-8, 1e-20);
  EXPECT_NEAR(zero.GetShape().NormalizedToValue(1.0, zero), 1000.0, 1e-9);
  EXPECT_EQ(zero.ToNormalized(0.0), 0.0); // log(0) never escapes 0..1
}
