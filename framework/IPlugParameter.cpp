/*
 * Implements IParam. Every initialiser ends in InitDouble, which sets the range, step, flags and
 * shape and stores the constrained default in the atomic value. Constrain (step snapping, then
 * clamping) guards every stored value. The shape objects map between the normalized range 0 to 1
 * and plain values. The text functions format and parse plain values independently of the C
 * locale, checking display texts before numbers.
 */
#include "IPlugParameter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "IPlugUtilities.h"

namespace iplug
{

namespace
{

/** Clamps to [lo, hi]; NaN goes to lo so that nothing outside the range escapes. */
double ClampNaNLow(double v, double lo, double hi)
{
  // NaN fails both comparisons and so falls through to lo; for example, ClampNaNLow(NaN, 0, 1)
  // gives 0.
  if (v > hi)
    return hi;
  if (v >= lo)
    return v;
  return lo;
}

/** Writes value with a fixed number of decimals, independent of the C locale. */
std::string FormatFixed(double value, int precision, bool forceSign)
{
  // 512 bytes hold a sign, the roughly 309 integer digits of the largest double, the point and the
  // 20 decimals allowed below; on any to_chars error the result is empty.
  char buf[512];
  char* first = buf;
  if (forceSign && !(value < 0.0) && !std::isnan(value))
    *first++ = '+';
  const int decimals = std::clamp(precision, 0, 20);
  const auto result = std::to_chars(first, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc())
    return "";
  return std::string(buf, result.ptr);
}

/**
 * Reads the leading decimal number of text (after white space): optional sign, digits with
 * an optional decimal point, optional exponent. Hexadecimal forms, "inf" and "nan" are not
 * numbers here. Returns 0 when there is no number. Locale-independent.
 */
double ParseDecimalPrefix(const char* text)
{
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
    ++p;

  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = (*p++ == '-');

  // The sign is consumed above and applied at the end, because from_chars rejects a leading '+';
  // start therefore points past it.
  const char* start = p;
  const char* q = p;
  bool intPartZero = true;
  int nDigits = 0;
  while (*q >= '0' && *q <= '9')
  {
    // The flag records whether every integer digit is zero; it decides underflow against overflow
    // when there is no exponent.
    intPartZero = intPartZero && *q == '0';
    ++q;
    ++nDigits;
  }
  if (*q == '.')
  {
    ++q;
    while (*q >= '0' && *q <= '9')
    {
      ++q;
      ++nDigits;
    }
  }
  // Text such as "", "-" or "." has no digits and reads as 0.
  if (nDigits == 0)
    return 0.0;

  bool hasExponent = false;
  bool negativeExponent = false;
  // An exponent is taken only when digits follow it, so "2e" and "2e+" both read as 2.
  if (*q == 'e' || *q == 'E')
  {
    const char* e = q + 1;
    const bool expNegative = *e == '-';
    if (*e == '+' || *e == '-')
      ++e;
    if (*e >= '0' && *e <= '9')
    {
      while (*e >= '0' && *e <= '9')
        ++e;
      q = e;
      hasExponent = true;
      negativeExponent = expNegative;
    }
  }

  double v = 0.0;
  const auto result = std::from_chars(start, q, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range)
  {
    // "1e400" overflows to HUGE_VAL, "1e-400" underflows to 0, and the sign is applied afterwards.
    const bool underflow = hasExponent ? negativeExponent : intPartZero;
    v = underflow ? 0.0 : HUGE_VAL;
  }
  else if (result.ec != std::errc())
  {
    v = 0.0;
  }
  return negative ? -v : v;
}

// Counts the decimals needed to show step: step 0.5 becomes 5.0 after one multiplication, giving
// 1. Steps that never become whole, such as 1/3, stop at 6.
int PrecisionOfStep(double step)
{
  int precision = 0;
  double s = step;
  while (s != std::floor(s) && precision < 6)
  {
    s *= 10.0;
    ++precision;
  }
  return precision;
}

} // namespace

// -------------------------------------------------------------------------------------
// Shapes

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const
{
  // Normalized 0.25 on a range of 0 to 200 gives 50.
  return param.mMin + normalized * (param.mMax - param.mMin);
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  return (value - param.mMin) / (param.mMax - param.mMin);
}

IParam::EDisplayType IParam::ShapePowCurve::GetDisplayType() const
{
  // For example, mShape 2 reports kDisplaySquareRoot and mShape 0.5 reports kDisplaySquared.
  if (mShape > 2.5)
    return kDisplayCubeRoot;
  if (mShape > 1.5)
    return kDisplaySquareRoot;
  if (mShape < (2.0 / 5.0))
    return kDisplayCubed;
  if (mShape < (2.0 / 3.0))
    return kDisplaySquared;
  return kDisplayLinear;
}

double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const
{
  // Normalized 0.5 with mShape 2 on a range of 0 to 100 gives 0.25 * 100 = 25.
  return param.mMin + std::pow(normalized, mShape) * (param.mMax - param.mMin);
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const
{
  return std::pow((value - param.mMin) / (param.mMax - param.mMin), 1.0 / mShape);
}

void IParam::ShapeExp::Init(const IParam& param)
{
  // The log needs a positive lower end, so a minimum of zero or below is replaced by 1e-8; the
  // value is then lo * (max / lo)^normalized.
  const double lo = param.mMin > 0.0 ? param.mMin : 1e-8;
  mAdd = std::log(lo);
  mMul = std::log(param.mMax / lo);
}

double IParam::ShapeExp::NormalizedToValue(double normalized, const IParam&) const
{
  // For 20 to 20000 Hz, normalized 0.5 gives 20 * 1000^0.5, about 632.5.
  return std::exp(normalized * mMul + mAdd);
}

double IParam::ShapeExp::ValueToNormalized(double value, const IParam&) const
{
  return (std::log(value) - mAdd) / mMul;
}

// -------------------------------------------------------------------------------------
// Initialisation

IParam::IParam()
: mShape(std::make_unique<ShapeLinear>())
{
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags,
                      const char* group, const char* offText, const char* onText)
{
  // The type is set before InitDouble, which only sets kTypeDouble when no type has been set yet.
  if (mType == kTypeNone)
    mType = kTypeBool;

  InitDouble(name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group);
  SetDisplayText(0.0, offText);
  SetDisplayText(1.0, onText);
}

void IParam::InitEnumWithTexts(const char* name, int defaultValue, int count, const char* label,
                               int flags, const char* group, const char* const* texts, int nTexts)
{
  if (mType == kTypeNone)
    mType = kTypeEnum;

  // count values map to 0 .. count - 1: count 3 gives a maximum of 2. With count 1 the maximum of
  // 0 is lifted to 1 by InitDouble.
  InitDouble(name, defaultValue, 0.0, count - 1.0, 1.0, label, flags | kFlagStepped, group);

  if (texts && nTexts > 0 && texts[0])
  {
    // Only as many texts as were given: a missing one ends the list instead of being read.
    for (int i = 0; i < count && i < nTexts && texts[i]; ++i)
      SetDisplayText(i, texts[i]);
  }
}

void IParam::InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts,
                      int flags, const char* group)
{
  if (mType == kTypeNone)
    mType = kTypeEnum;

  // An empty list gives a maximum of -1, which InitDouble lifts to min + step, that is 1.
  InitDouble(name, defaultValue, 0.0, static_cast<double>(texts.size()) - 1.0, 1.0, "",
             flags | kFlagStepped, group);

  int i = 0;
  for (const char* text : texts)
    SetDisplayText(i++, text);
}

void IParam::InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label,
                     int flags, const char* group)
{
  if (mType == kTypeNone)
    mType = kTypeInt;

  InitDouble(name, defaultValue, minVal, maxVal, 1.0, label, flags | kFlagStepped, group);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group,
                        const Shape& shape, EParamUnit unit, DisplayFunc displayFunc,
                        StringToValueFunc stringToValueFunc)
{
  if (mType == kTypeNone)
    mType = kTypeDouble;

  CopyText(mName, name);
  CopyText(mLabel, label);
  CopyText(mParamGroup, group);

  mMin = minVal;
  // The range is always at least one step wide: min 5, max 5, step 1 gives max 6. A maximum below
  // the minimum is raised the same way.
  mMax = std::max(maxVal, minVal + step);
  mStep = step;
  mDefault = defaultVal;
  mUnit = unit;
  mFlags = flags;
  mDisplayFunction = std::move(displayFunc);
  mStringToValueFunc = std::move(stringToValueFunc);

  // A default outside the range is stored clamped (and snapped when stepped), while mDefault keeps
  // the value as given.
  mValue.store(Constrain(defaultVal), std::memory_order_release);

  mDisplayPrecision = PrecisionOfStep(step);

  // The shape is cloned and initialised only after mMin and mMax are set, because ShapeExp::Init
  // reads them.
  mShape.reset(shape.Clone());
  mShape->Init(*this);
}

void IParam::InitSeconds(const char* name, double defaultVal, double minVal, double maxVal,
                         double step, int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "Seconds", flags, group, ShapeLinear{},
             kUnitSeconds);
}

void IParam::InitMilliseconds(const char* name, double defaultVal, double minVal, double maxVal,
                              int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "ms", flags, group, ShapeLinear{},
             kUnitMilliseconds);
}

void IParam::InitFrequency(const char* name, double defaultVal, double minVal, double maxVal,
                           double step, int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "Hz", flags, group, ShapeExp{},
             kUnitFrequency);
}

void IParam::InitPitch(const char* name, int defaultVal, int minNote, int maxNote, int flags,
                       const char* group, bool middleCisC4)
{
  static const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                             "F#", "G ", "G#", "A ", "A#", "B "};
  if (mType == kTypeNone)
    mType = kTypeEnum;

  // Item i stands for note minNote + i. Note 60 with middleCisC4 gives octave 60 / 12 - 1 = 4, so
  // the text is "C 4"; without the flag it is "C 3". The double modulo keeps the name index at 0
  // to 11 for negative notes.
  const int nItems = maxNote - minNote;
  InitDouble(name, defaultVal, 0.0, nItems, 1.0, "", flags | kFlagStepped, group);

  for (int i = 0; i <= nItems; ++i)
  {
    const int note = i + minNote;
    const int octave = note / 12 - (middleCisC4 ? 1 : 2);
    char text[kTextSize];
    std::snprintf(text, sizeof(text), "%s%i", kNoteNames[((note % 12) + 12) % 12], octave);
    SetDisplayText(i, text);
  }
}

void IParam::InitGain(const char* name, double defaultVal, double minVal, double maxVal,
                      double step, int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, step, "dB", flags, group, ShapeLinear{}, kUnitDB);
}

void IParam::InitPercentage(const char* name, double defaultVal, double minVal, double maxVal,
                            int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "%", flags, group, ShapeLinear{},
             kUnitPercentage);
}

void IParam::InitAngleDegrees(const char* name, double defaultVal, double minVal, double maxVal,
                              int flags, const char* group)
{
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, "degrees", flags, group, ShapeLinear{},
             kUnitDegrees);
}

void IParam::Init(const IParam& p, const char* searchStr, const char* replaceStr,
                  const char* newGroup)
{
  if (mType == kTypeNone)
    mType = p.Type();

  // Work on copies: p may be this parameter.
  std::string name = p.mName;
  if (searchStr && *searchStr)
  {
    // Only the first occurrence is replaced: "Gain 1" with search "1" and replace "2" gives "Gain
    // 2".
    const size_t at = name.find(searchStr);
    if (at != std::string::npos)
      name.replace(at, std::strlen(searchStr), replaceStr ? replaceStr : "");
  }
  // An empty or null newGroup keeps the source parameter's group.
  const std::string group = (newGroup && *newGroup) ? std::string(newGroup) : std::string(p.mParamGroup);
  const std::string label = p.mLabel;
  const std::vector<DisplayText> texts = p.mDisplayTexts;
  // The shape is cloned here because InitDouble replaces mShape, which may be p's own shape.
  std::unique_ptr<Shape> shape(p.mShape->Clone());

  InitDouble(name.c_str(), p.mDefault, p.mMin, p.mMax, p.mStep, label.c_str(), p.mFlags,
             group.c_str(), *shape, p.mUnit, p.mDisplayFunction, p.mStringToValueFunc);

  for (const DisplayText& entry : texts)
    SetDisplayText(entry.mValue, entry.mText);
}

void IParam::SetDisplayText(double value, const char* text)
{
  DisplayText entry{value, {}};
  CopyText(entry.mText, text);
  // Entries are added during construction only; grow in steps of about 4 KiB.
  if (mDisplayTexts.size() == mDisplayTexts.capacity())
  {
    constexpr size_t kEntriesPerStep = 4096 / sizeof(DisplayText);
    mDisplayTexts.reserve(mDisplayTexts.capacity() + kEntriesPerStep);
  }
  mDisplayTexts.push_back(entry);
}

// -------------------------------------------------------------------------------------
// Value

double IParam::Constrain(double value) const
{
  double v = value;
  // The value is snapped to Nearest(v / mStep) * mStep, a grid counted from zero rather than from
  // mMin, and only then clamped.
  if ((mFlags & kFlagStepped) && mStep > 0.0)
    v = Nearest(v / mStep) * mStep;
  return ClampNaNLow(v, mMin, mMax);
}

void IParam::Set(double value)
{
  // A NaN leaves the previous value in place instead of being clamped to the minimum.
  if (std::isnan(value))
    return;
  mValue.store(Constrain(value), std::memory_order_release);
}

void IParam::SetNormalized(double normalized)
{
  if (std::isnan(normalized))
    return;
  Set(FromNormalized(normalized));
}

double IParam::FromNormalized(double normalized) const
{
  // A power curve would send -inf to the top of the range (pow(-inf, 2) is +inf).
  return Constrain(mShape->NormalizedToValue(ClampNaNLow(normalized, 0.0, 1.0), *this));
}

double IParam::ToNormalized(double value) const
{
  // The value is constrained before the shape is applied, and the result is clamped to 0 to 1,
  // with NaN going to 0.
  return ClampNaNLow(mShape->ValueToNormalized(Constrain(value), *this), 0.0, 1.0);
}

int IParam::GetShapeID() const
{
  const Shape* shape = mShape.get();
  // Any other shape class gives 3; a subclass of one of these three reports the ID of its base.
  if (dynamic_cast<const ShapeLinear*>(shape))
    return 0;
  if (dynamic_cast<const ShapePowCurve*>(shape))
    return 1;
  if (dynamic_cast<const ShapeExp*>(shape))
    return 2;
  return 3;
}

double IParam::GetShapeValue() const
{
  // The exponent of a power curve; every other shape gives 0.
  if (const auto* pow = dynamic_cast<const ShapePowCurve*>(mShape.get()))
    return pow->mShape;
  return 0.0;
}

// -------------------------------------------------------------------------------------
// Text

void IParam::GetDisplay(double value, bool normalized, std::string& display,
                        bool withDisplayText) const
{
  if (normalized)
    value = FromNormalized(value);

  // A display function, when set, decides the text alone: display texts, precision, sign flags and
  // truncation are all skipped.
  if (mDisplayFunction)
  {
    mDisplayFunction(value, display);
    return;
  }

  if (withDisplayText)
  {
    for (const DisplayText& entry : mDisplayTexts)
    {
      // Only exact equality matches, and the first entry with that value decides; if its text is
      // empty, the number is shown instead.
      if (entry.mValue == value)
      {
        if (entry.mText[0])
        {
          display = entry.mText;
          return;
        }
        break;
      }
    }
  }

  double d = (mFlags & kFlagNegateDisplay) ? -value : value;
  if (d == 0.0)
    d = 0.0; // no "-0"

  // With no decimals the value is rounded, and kFlagSignDisplay is ignored; otherwise a '+' is
  // added only when the flag is set and the value is non-zero.
  if (mDisplayPrecision <= 0)
    display = FormatFixed(Nearest(d) + 0.0, 0, false); // + 0.0 turns a rounded -0 into 0
  else
    display = FormatFixed(d, mDisplayPrecision, (mFlags & kFlagSignDisplay) && value != 0.0);

  // The text is cut to kTextSize - 1 characters, so it fits the fixed text buffers.
  if (display.size() > kTextSize - 1)
    display.resize(kTextSize - 1);
}

void IParam::GetDisplayWithLabel(std::string& display, bool withDisplayText) const
{
  GetDisplay(Value(), false, display, withDisplayText);
  const char* label = GetLabel();
  if (*label)
  {
    display += ' ';
    display += label;
  }
}

const char* IParam::GetLabel() const
{
  // When the whole part of the value has a display text, the label is suppressed, so an enum shows
  // its text alone in GetDisplayWithLabel.
  const double v = std::trunc(Value());
  return *GetDisplayText(v) ? "" : mLabel;
}

const char* IParam::GetDisplayText(double value) const
{
  // Linear scan: the first entry with an equal value wins, and no match gives "".
  for (const DisplayText& entry : mDisplayTexts)
  {
    if (entry.mValue == value)
      return entry.mText;
  }
  return "";
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const
{
  if (idx < 0 || idx >= NDisplayTexts())
    return "";
  const DisplayText& entry = mDisplayTexts[static_cast<size_t>(idx)];
  if (pValue)
    *pValue = entry.mValue;
  return entry.mText;
}

bool IParam::MapDisplayText(const char* text, double* pValue) const
{
  if (!text)
    return false;
  for (const DisplayText& entry : mDisplayTexts)
  {
    // Matching is exact and case-sensitive; the first entry with that text gives its value.
    if (std::strcmp(entry.mText, text) == 0)
    {
      if (pValue)
        *pValue = entry.mValue;
      return true;
    }
  }
  return false;
}

double IParam::StringToValue(const char* text) const
{
  if (!text)
    text = "";

  // The order is a custom parser (result constrained), then a display text (its stored value
  // returned unconstrained), then a number. For example, "-3.5 dB" with kFlagNegateDisplay reads
  // -3.5, is negated to 3.5 and is then constrained.
  if (mStringToValueFunc)
    return Constrain(mStringToValueFunc(text));

  double v = 0.0;
  if (MapDisplayText(text, &v))
    return v;

  // Bool and enum parameters never read numbers.
  if (mType == kTypeBool || mType == kTypeEnum)
    return 0.0;

  v = ParseDecimalPrefix(text);
  if (mFlags & kFlagNegateDisplay)
    v = -v;
  return Constrain(v);
}

} // namespace iplug
