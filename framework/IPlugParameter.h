#pragma once
// IParam: one automatable parameter — its description, its current value and the
// conversions between value, normalised value and text.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace iplug
{

/** Integer nearest to x, halves going away from zero: trunc(x + copysign(0.49999999999999994, x)). */
inline double Nearest(double x)
{
  const double y = x + std::copysign(0.49999999999999994, x);
  // Truncation through int64 (one instruction on every x86-64) while |y| < 2^52; beyond
  // that every double is whole already (and NaN or infinity passes through).
  if (std::fabs(y) < 4503599627370496.0)
    return static_cast<double>(static_cast<int64_t>(y));
  return y;
}

/**
 * One parameter. Everything except the value is written while the plug-in is being
 * constructed and only read afterwards; the value is an atomic double that any thread
 * may read and that the audio thread (host events) and the main thread (editor, presets)
 * write.
 */
class IParam
{
public:
  enum EParamType : int32_t
  {
    kTypeNone = 0,
    kTypeBool = 1,
    kTypeInt = 2,
    kTypeEnum = 3,
    kTypeDouble = 4
  };

  enum EParamUnit : int32_t
  {
    kUnitPercentage = 0,
    kUnitSeconds = 1,
    kUnitMilliseconds = 2,
    kUnitSamples = 3,
    kUnitDB = 4,
    kUnitLinearGain = 5,
    kUnitPan = 6,
    kUnitPhase = 7,
    kUnitDegrees = 8,
    kUnitMeters = 9,
    kUnitRate = 10,
    kUnitRatio = 11,
    kUnitFrequency = 12,
    kUnitOctaves = 13,
    kUnitCents = 14,
    kUnitAbsCents = 15,
    kUnitSemitones = 16,
    kUnitMIDINote = 17,
    kUnitMIDICtrlNum = 18,
    kUnitBPM = 19,
    kUnitBeats = 20,
    kUnitCustom = 21
  };

  /** Form of the curve between normalised and plain value, for hosts that ask. */
  enum EDisplayType : int32_t
  {
    kDisplayLinear = 0,
    kDisplayLog = 1,
    kDisplayExp = 2,
    kDisplaySquared = 3,
    kDisplaySquareRoot = 4,
    kDisplayCubed = 5,
    kDisplayCubeRoot = 6
  };

  enum EFlags : int32_t
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 1 << 0,
    kFlagStepped = 1 << 1,
    kFlagNegateDisplay = 1 << 2,
    kFlagSignDisplay = 1 << 3
  };

  /** Size of the name, label, group and display-text fields, terminator included. */
  static constexpr int kTextSize = 32;

  using DisplayFunc = std::function<void(double value, std::string& display)>;
  using StringToValueFunc = std::function<double(const char* text)>;

  /** The curve that maps the normalised range 0..1 onto the parameter's range. */
  struct Shape
  {
    virtual ~Shape() = default;
    /** A heap copy, owned by the caller. */
    virtual Shape* Clone() const = 0;
    /** Called once the parameter's range is known. */
    virtual void Init(const IParam&) {}
    virtual EDisplayType GetDisplayType() const = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  struct ShapeLinear : public Shape
  {
    Shape* Clone() const override { return new ShapeLinear(*this); }
    EDisplayType GetDisplayType() const override { return kDisplayLinear; }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  struct ShapePowCurve : public Shape
  {
    explicit ShapePowCurve(double shape) : mShape(shape) {}
    Shape* Clone() const override { return new ShapePowCurve(*this); }
    EDisplayType GetDisplayType() const override;
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;

    double mShape;
  };

  struct ShapeExp : public Shape
  {
    Shape* Clone() const override { return new ShapeExp(*this); }
    void Init(const IParam& param) override;
    EDisplayType GetDisplayType() const override { return kDisplayLog; }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;

    double mMul = 1.0;
    double mAdd = 1.0;
  };

  IParam();
  ~IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // ---------------------------------------------------------------------------------
  // Initialisation (plug-in constructor, main thread)

  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0,
                const char* group = "", const char* offText = "off", const char* onText = "on");

  /** count values 0..count-1; when firstText is given it and the texts after it name them. */
  template <typename... Texts>
  void InitEnum(const char* name, int defaultValue, int count, const char* label = "",
                int flags = 0, const char* group = "", const char* firstText = nullptr,
                Texts... moreTexts)
  {
    static_assert((std::is_convertible_v<Texts, const char*> && ...),
                  "enum texts must be C strings");
    const char* texts[] = {firstText, static_cast<const char*>(moreTexts)...};
    InitEnumWithTexts(name, defaultValue, count, label, flags, group, texts,
                      static_cast<int>(1 + sizeof...(moreTexts)));
  }

  void InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts,
                int flags = 0, const char* group = "");

  void InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label = "",
               int flags = 0, const char* group = "");

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear{}, EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr, StringToValueFunc stringToValueFunc = nullptr);

  void InitSeconds(const char* name, double defaultVal = 1., double minVal = 0., double maxVal = 10.,
                   double step = 0.1, int flags = 0, const char* group = "");
  void InitMilliseconds(const char* name, double defaultVal = 1., double minVal = 0.,
                        double maxVal = 100., int flags = 0, const char* group = "");
  void InitFrequency(const char* name, double defaultVal = 1000., double minVal = 0.1,
                     double maxVal = 10000., double step = 0.1, int flags = 0, const char* group = "");
  void InitPitch(const char* name, int defaultVal = 60, int minNote = 0, int maxNote = 128,
                 int flags = 0, const char* group = "", bool middleCisC4 = false);
  void InitGain(const char* name, double defaultVal = 0., double minVal = -70., double maxVal = 24.,
                double step = 0.5, int flags = 0, const char* group = "");
  void InitPercentage(const char* name, double defaultVal = 0., double minVal = 0.,
                      double maxVal = 100., int flags = 0, const char* group = "");
  void InitAngleDegrees(const char* name, double defaultVal = 0., double minVal = 0.,
                        double maxVal = 360., int flags = 0, const char* group = "");

  /** Copies p, replacing the first occurrence of searchStr in its name and, when newGroup is
   *  non-empty, its group. */
  void Init(const IParam& p, const char* searchStr = "", const char* replaceStr = "",
            const char* newGroup = "");

  /** Appends one display text (no check for duplicates). */
  void SetDisplayText(double value, const char* text);
  void SetDisplayPrecision(int precision) { mDisplayPrecision = precision; }

  // ---------------------------------------------------------------------------------
  // Value (any thread; lock-free, allocation-free)

  double Value() const { return mValue.load(std::memory_order_acquire); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }

  /** Snapped to the step grid (from 0) when stepped, then clamped to [min, max]. NaN gives min. */
  double Constrain(double value) const;

  /** Stores Constrain(value). NaN is refused: the value stays as it is. */
  void Set(double value);
  /** Set(FromNormalized(normalized)). NaN is refused. */
  void SetNormalized(double normalized);
  void SetToDefault() { Set(mDefault); }

  /** Constrain(shape value of normalized), normalized first brought into 0..1: values
   *  beyond either end, infinities included, give min or max whatever the shape. NaN gives min. */
  double FromNormalized(double normalized) const;
  /** Normalised value of Constrain(value), always within 0..1. */
  double ToNormalized(double value) const;
  double GetNormalized() const { return ToNormalized(Value()); }

  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  void GetBounds(double& lo, double& hi) const { lo = mMin; hi = mMax; }

  // ---------------------------------------------------------------------------------
  // Description

  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  EDisplayType DisplayType() const { return mShape->GetDisplayType(); }
  const char* GetName() const { return mName; }
  const char* GetLabel() const;
  const char* GetCustomUnit() const { return mLabel; }
  const char* GetGroup() const { return mParamGroup; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  bool GetStepped() const { return mFlags & kFlagStepped; }
  bool GetNegateDisplay() const { return mFlags & kFlagNegateDisplay; }
  bool GetSignDisplay() const { return mFlags & kFlagSignDisplay; }
  const Shape& GetShape() const { return *mShape; }
  /** 0 linear, 1 power curve, 2 exponential, 3 any other shape. */
  int GetShapeID() const;
  /** The exponent of a power curve, 0 for the other shapes. */
  double GetShapeValue() const;

  // ---------------------------------------------------------------------------------
  // Text (main thread)

  void GetDisplay(double value, bool normalized, std::string& display,
                  bool withDisplayText = true) const;
  void GetDisplay(std::string& display, bool withDisplayText = true) const
  {
    GetDisplay(Value(), false, display, withDisplayText);
  }
  void GetDisplayWithLabel(std::string& display, bool withDisplayText = true) const;

  /** Text of the first entry whose value equals value exactly, or "". */
  const char* GetDisplayText(double value) const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  /** Text of entry idx (and its value when pValue is given); "" for a bad index. */
  const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;
  /** True (and the entry's value) when text equals an entry's text exactly. */
  bool MapDisplayText(const char* text, double* pValue) const;

  /** Value for typed text; see the .cpp for the order of the rules. */
  double StringToValue(const char* text) const;

private:
  struct DisplayText
  {
    double mValue;
    char mText[kTextSize];
  };

  void InitEnumWithTexts(const char* name, int defaultValue, int count, const char* label,
                         int flags, const char* group, const char* const* texts, int nTexts);

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  char mName[kTextSize] = {};
  char mLabel[kTextSize] = {};
  char mParamGroup[kTextSize] = {};
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunction;
  StringToValueFunc mStringToValueFunc;
  std::vector<DisplayText> mDisplayTexts;
};

} // namespace iplug
