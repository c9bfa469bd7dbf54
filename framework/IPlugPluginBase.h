#pragma once
// IPluginBase: the layer of the plug-in object that owns the preset slots, knows the
// plug-in's and the host's identity and versions, and turns the parameter values into a
// byte stream and back. The parameters themselves live in the editor-delegate base.
//
// State, presets and parameter-range operations run on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "IPlugByteChunk.h"
#include "IPlugConstants.h"
#include "IPlugDelegateBase.h"
#include "IPlugHost.h"
#include "IPlugParameter.h"
#include "IPlugPreset.h"

namespace iplug
{

class IPluginBase : public PluginDelegateBase
{
public:
  IPluginBase(int nParams, int nPresets);
  ~IPluginBase() override;

  // ---------------------------------------------------------------------------------
  // Identity

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  const char* GetAppGroupID() const { return mAppGroupID.c_str(); }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResizeEnabled() const { return mHostResize; }

  /** Version as major << 16 | minor << 8 | patch, or major·10000 + minor·100 + patch. */
  int GetPluginVersion(bool decimal) const { return EncodedVersion(mVersion, decimal); }
  /** "v%d.%d.%d" */
  void GetPluginVersionStr(std::string& str) const { VersionString(mVersion, str); }
  int GetHostVersion(bool decimal) const { return EncodedVersion(mHostVersion, decimal); }
  void GetHostVersionStr(std::string& str) const { VersionString(mHostVersion, str); }

  EAPI GetAPI() const { return mAPI; }
  /** "VST2" … "CLAP" by API code; "" for an unknown code. */
  const char* GetAPIStr() const;
  const char* GetArchStr() const;
  /** "<version> <API> (<arch>), built on <date> at <first five characters of time> " */
  void GetBuildInfoStr(std::string& str, const char* date, const char* time) const;

  EHost GetHost() const { return mHost; }
  /** The host's name as the adapter received it. */
  const char* GetHostName() const { return mHostName.c_str(); }

  // ---------------------------------------------------------------------------------
  // State

  /** Appends every parameter's value (8 bytes each, in index order). False when the chunk
   *  could not grow. */
  bool SerializeParams(IByteChunk& chunk) const;
  /**
   * Sets the parameters from the values at startPos, 8 bytes each in index order, and then
   * calls OnParamReset(kPresetRecall) — also after a failure. Returns the position after
   * the last value, or -1 when the chunk ends early (the parameters it fully covers are
   * set) or a value is NaN (that parameter keeps its value, the others are set).
   */
  int UnserializeParams(const IByteChunk& chunk, int startPos);

  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializeState(const IByteChunk& chunk, int startPos)
  {
    return UnserializeParams(chunk, startPos);
  }

  // ---------------------------------------------------------------------------------
  // Presets

  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  /** The slot's name, or "" for an index outside the list. */
  const char* GetPresetName(int idx) const;
  /** Whether slot idx holds a preset (false for an index outside the list). */
  bool IsPresetInitialized(int idx) const;
  /** The slot itself (null for a bad index). */
  const IPreset* GetPreset(int idx) const;

  /** Loads slot idx, or captures the current values into it when it is still empty. */
  bool RestorePreset(int idx);
  /** Loads the first slot with exactly this name. */
  bool RestorePreset(const char* name);

  /** count times: the first empty slot takes name (or "Empty") and the current state.
   *  Returns the number of slots filled. */
  int MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);

  /** The first empty slot takes name and one value per parameter, in index order (whole
   *  numbers for bool, int and enum parameters). False without an empty slot or when the
   *  number of values differs from NParams(). */
  template <typename... Values>
  bool MakePreset(const char* name, Values... values)
  {
    static_assert((std::is_arithmetic_v<Values> && ...), "preset values must be numbers");
    const double v[] = {0.0, static_cast<double>(values)...};
    return MakePresetFromValues(name, v + 1, static_cast<int>(sizeof...(values)));
  }

  /** Like MakePreset, with (index, value) pairs for nParamsNamed parameters; the others take
   *  their current value. */
  template <typename... Pairs>
  bool MakePresetFromNamedParams(const char* name, int nParamsNamed, Pairs... pairs)
  {
    static_assert(sizeof...(pairs) % 2 == 0, "give (index, value) pairs");
    static_assert(((std::is_arithmetic_v<Pairs> || std::is_enum_v<Pairs>) && ...),
                  "indices and values must be numbers");
    const double v[] = {0.0, static_cast<double>(pairs)...};
    return MakePresetFromPairs(name, nParamsNamed, v + 1, static_cast<int>(sizeof...(pairs) / 2));
  }

  /** The first empty slot takes name and a copy of chunk. */
  bool MakePresetFromChunk(const char* name, const IByteChunk& chunk);
  /** The first empty slot takes name and blob decoded from standard Base64 into sizeOfChunk
   *  bytes (the rest zero). False, with no slot used, for text that is not Base64. */
  bool MakePresetFromBlob(const char* name, const char* blob, int sizeOfChunk);

  /** Fills every empty slot with the name "Empty" and the current state. */
  void EnsureDefaultPreset();
  /** Removes every empty slot, keeping the order of the others. */
  void PruneUninitializedPresets();
  /** The current slot takes the current state (and name, when one is given). */
  void ModifyCurrentPreset(const char* name = nullptr);

  /** For each slot: name (PutStr), one flag byte, and when set the slot's state bytes. */
  bool SerializePresets(IByteChunk& chunk) const;
  /** Reads what SerializePresets wrote, then restores the current preset. Returns the
   *  position after the data, or -1 when it ends early. */
  int UnserializePresets(const IByteChunk& chunk, int startPos);

  // ---------------------------------------------------------------------------------
  // Parameter ranges

  void InitParamRange(int startIdx, int endIdx, int countStart, const char* nameFmtStr,
                      double defaultVal, double minVal, double maxVal, double step,
                      const char* label = "", int flags = 0, const char* group = "",
                      const IParam::Shape& shape = IParam::ShapeLinear{},
                      IParam::EParamUnit unit = IParam::kUnitCustom,
                      IParam::DisplayFunc displayFunc = nullptr);
  void CloneParamRange(int cloneStartIdx, int cloneEndIdx, int startIdx, const char* searchStr = "",
                       const char* replaceStr = "", const char* newGroup = "");
  void CopyParamValues(int startIdx, int destIdx, int nParams);
  void CopyParamValues(const char* inGroup, const char* outGroup);
  void ForParamInRange(int startIdx, int endIdx, const std::function<void(int, IParam&)>& func);
  void ForParamInGroup(const char* paramGroup, const std::function<void(int, IParam&)>& func);
  void DefaultParamValues();
  void DefaultParamValues(int startIdx, int endIdx);
  void DefaultParamValues(const char* paramGroup);
  void RandomiseParamValues();
  void RandomiseParamValues(int startIdx, int endIdx);
  void RandomiseParamValues(const char* paramGroup);
  /** Writes every parameter's name and displayed value to the debug output (debug builds). */
  void PrintParamValues();

protected:
  static int EncodedVersion(int version, bool decimal);
  static void VersionString(int version, std::string& str);

  // Identity, recorded by the API base from the configuration.
  EAPI mAPI = kAPICLAP;
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  std::string mBundleID;
  std::string mAppGroupID;
  int mUniqueID = 0;
  int mMfrID = 0;
  int mVersion = 0;
  bool mHasUI = false;
  bool mHostResize = false;

  // Host identity, recorded by SetHost.
  std::string mHostName;
  int mHostVersion = 0;
  EHost mHost = kHostUninit;

  int mCurrentPresetIdx = 0;

private:
  IPreset* FirstUninitializedPreset();
  bool MakePresetFromValues(const char* name, const double* values, int nValues);
  bool MakePresetFromPairs(const char* name, int nParamsNamed, const double* pairs, int nPairs);
  /** Replaces chunk's bytes with the current state. */
  bool CaptureState(IByteChunk& chunk) const;

  std::vector<std::unique_ptr<IPreset>> mPresets;
};

} // namespace iplug
