/*
 * Keeps a fixed list of preset slots and moves the plug-in's state between them, the host and
 * preset blobs. Each slot holds a byte chunk. RestorePreset loads an initialised slot through
 * UnserializeState, or stores the current state in an empty one, and then calls OnRestoreState.
 * The Make* methods and EnsureDefaultPreset fill the first uninitialised slots in order.
 * mCurrentPresetIdx is the slot those calls and ModifyCurrentPreset refer to. Parameter state is a
 * bare run of doubles in index order. The remaining helpers format version and build text, and
 * initialise, copy, default or randomise ranges and groups of parameters.
 */
#include "IPlugPluginBase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace iplug
{

namespace
{

// Used both as the prefix of generated names and as the substring that RestorePreset counts, so
// any name containing it, wherever it appears, counts as a user preset.
constexpr const char* kUserPresetName = "user preset";
// Name used when MakeDefaultPreset gets a null name, and by EnsureDefaultPreset.
constexpr const char* kEmptyPresetName = "Empty";
/** Marks a parameter that MakePresetFromNamedParams was not given. */
constexpr double kUnnamedParamValue = 9.999e-8;

/** Value of one standard Base64 character, -1 for anything else. */
int Base64Value(char c)
{
  // Alphabet order: 'A'..'Z' give 0..25, 'a'..'z' give 26..51 and '0'..'9' give 52..61, so 'c'
  // gives 28.
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** Decodes standard Base64 (white space ignored, padding optional) into out, keeping at
 *  most out.size() bytes. False for text that is not Base64. */
bool DecodeBase64(const char* text, std::vector<uint8_t>& out)
{
  // acc keeps only the last 24 bits read, and bits counts those not yet emitted as a byte.
  uint32_t acc = 0;
  int bits = 0;
  int nChars = 0;
  size_t written = 0;
  const char* p = text;

  // Decoding stops at the terminator or the first '=', so padding is not required.
  for (; *p && *p != '='; ++p)
  {
    if (IsBlank(*p))
      continue;
    const int v = Base64Value(*p);
    if (v < 0)
      return false;
    // Before each add, bits is 0, 2, 4 or 6. It peaks at 12, so the 24-bit mask loses nothing.
    // After two characters bits is 12, so byte (acc >> 4) is emitted and 4 bits are left.
    acc = ((acc << 6) | static_cast<uint32_t>(v)) & 0xFFFFFFu;
    bits += 6;
    ++nChars;
    if (bits >= 8)
    {
      bits -= 8;
      // Bytes beyond out.size() are still decoded and checked but dropped. Too few characters
      // leave the tail of out as the caller filled it.
      if (written < out.size())
        out[written++] = static_cast<uint8_t>((acc >> bits) & 0xFFu);
    }
  }
  // Only padding and white space may follow the first '='.
  for (; *p; ++p)
  {
    if (*p != '=' && !IsBlank(*p))
      return false;
  }
  // A single character left over in the last group carries no byte: not Base64.
  return nChars % 4 != 1;
}

} // namespace

// A negative count gives no slots. The number of slots is fixed here, and the Make* methods only
// fill existing slots.
IPluginBase::IPluginBase(int nParams, int nPresets)
: PluginDelegateBase(nParams)
{
  const int n = std::max(nPresets, 0);
  mPresets.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    mPresets.push_back(std::make_unique<IPreset>());
}

IPluginBase::~IPluginBase() = default;

// -------------------------------------------------------------------------------------
// Identity

int IPluginBase::EncodedVersion(int version, bool decimal)
{
  // version packs major in bits 16 and up, minor in bits 8..15 and patch in bits 0..7. For
  // example, 0x010203 gives 1*10000 + 2*100 + 3 = 10203.
  if (!decimal)
    return version;
  const int major = (version >> 16) & 0xFFFF;
  const int minor = (version >> 8) & 0xFF;
  const int patch = version & 0xFF;
  return major * 10000 + minor * 100 + patch;
}

void IPluginBase::VersionString(int version, std::string& str)
{
  char buf[32];
  // Same fields as in EncodedVersion, so 0x010203 prints "v1.2.3".
  std::snprintf(buf, sizeof(buf), "v%d.%d.%d", (version >> 16) & 0xFFFF, (version >> 8) & 0xFF,
                version & 0xFF);
  str = buf;
}

const char* IPluginBase::GetAPIStr() const
{
  static const char* const kNames[] = {"VST2", "VST3", "AU", "AUv3", "AAX", "APP", "WAM", "WEB", "CLAP"};
  const int api = static_cast<int>(mAPI);
  // The enum value indexes the table directly, and any value outside 0..8 gives "".
  if (api < 0 || api >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
    return "";
  return kNames[api];
}

const char* IPluginBase::GetArchStr() const
{
#if defined(__x86_64__)
  return "x86-64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "x86-32";
#else
  return "unknown";
#endif
}

void IPluginBase::GetBuildInfoStr(std::string& str, const char* date, const char* time) const
{
  std::string version;
  GetPluginVersionStr(version);
  char buf[256];
  // %.5s keeps the first five characters of time, for example "12:34" from "12:34:56". A null date
  // or time prints as empty.
  std::snprintf(buf, sizeof(buf), "%s %s (%s), built on %s at %.5s ", version.c_str(), GetAPIStr(),
                GetArchStr(), date ? date : "", time ? time : "");
  str = buf;
}

// -------------------------------------------------------------------------------------
// State

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  // Writes one raw double per parameter, with no count or header, so a reader must have the same
  // NParams. Fails as soon as a Put does not grow the chunk by exactly sizeof(double).
  for (int i = 0; i < NParams(); ++i)
  {
    const double v = GetParam(i)->Value();
    const int before = chunk.Size();
    if (chunk.Put(&v) != before + static_cast<int>(sizeof(v)))
      return false;
  }
  return true;
}

// Returns the position after the last double, or -1 when startPos is negative, the chunk runs
// short or any value is NaN. Parameters read before a short read keep their new values, and
// OnParamReset runs in every case.
int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // A negative startPos skips the loop, so no parameter changes.
  bool complete = startPos >= 0;
  bool allNumbers = true;

  for (int i = 0; complete && i < NParams(); ++i)
  {
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    if (pos < 0)
    {
      complete = false;
      break;
    }
    if (std::isnan(v))
      allNumbers = false; // that parameter keeps its value; the rest are still read
    else
      GetParam(i)->Set(v);
  }

  OnParamReset(kPresetRecall);
  return complete && allNumbers ? pos : -1;
}

bool IPluginBase::CaptureState(IByteChunk& chunk) const
{
  // Clearing first makes the chunk hold exactly this state and nothing from an earlier capture.
  chunk.Clear();
  return SerializeState(chunk);
}

// -------------------------------------------------------------------------------------
// Presets

const char* IPluginBase::GetPresetName(int idx) const
{
  const IPreset* preset = GetPreset(idx);
  return preset ? preset->mName : "";
}

bool IPluginBase::IsPresetInitialized(int idx) const
{
  const IPreset* preset = GetPreset(idx);
  return preset && preset->mInitialized;
}

// The only bounds check for the preset getters: a bad index gives null, which GetPresetName turns
// into "".
const IPreset* IPluginBase::GetPreset(int idx) const
{
  if (idx < 0 || idx >= NPresets())
    return nullptr;
  return mPresets[static_cast<size_t>(idx)].get();
}

// First empty slot in list order. Every Make* method fills slots through this, so presets fill in
// order.
IPreset* IPluginBase::FirstUninitializedPreset()
{
  for (auto& preset : mPresets)
  {
    if (!preset->mInitialized)
      return preset.get();
  }
  return nullptr;
}

bool IPluginBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets())
    return false;

  IPreset& preset = *mPresets[static_cast<size_t>(idx)];
  if (preset.mInitialized)
  {
    // UnserializeState returns the end position. Zero counts as success only when the stored chunk
    // is empty, and any other result below 1 leaves the current index unchanged.
    const int pos = UnserializeState(preset.mChunk, 0);
    const bool emptyAccepted = pos == 0 && preset.mChunk.Size() == 0;
    if (pos < 1 && !emptyAccepted)
      return false;
  }
  else
  {
    // Restoring an empty slot instead stores the current state in it. The slot is named "user
    // preset N", where N is one more than the number of names containing that text. With two such
    // names it becomes "user preset 3".
    IByteChunk state;
    if (!SerializeState(state))
      return false;

    int nUserPresets = 0;
    for (const auto& p : mPresets)
    {
      if (std::strstr(p->mName, kUserPresetName))
        ++nUserPresets;
    }
    char name[IPreset::kNameSize];
    std::snprintf(name, sizeof(name), "%s %d", kUserPresetName, nUserPresets + 1);

    // The name is set after the count, so the slot's old name takes part in the count.
    preset.mInitialized = true;
    preset.SetName(name);
    preset.mChunk.Clear();
    preset.mChunk.PutChunk(&state);
  }

  // Changed only on success, before OnRestoreState is notified.
  mCurrentPresetIdx = idx;
  OnRestoreState();
  return true;
}

// The first slot whose name matches exactly wins, and a null or empty name matches nothing.
bool IPluginBase::RestorePreset(const char* name)
{
  if (!name || !*name)
    return false;
  for (int i = 0; i < NPresets(); ++i)
  {
    if (std::strcmp(mPresets[static_cast<size_t>(i)]->mName, name) == 0)
      return RestorePreset(i);
  }
  return false;
}

// Fills up to nPresets empty slots with the same current state and returns how many were filled.
// Stops early when no empty slot is left or a capture fails.
int IPluginBase::MakeDefaultPreset(const char* name, int nPresets)
{
  int made = 0;
  for (int i = 0; i < nPresets; ++i)
  {
    IPreset* preset = FirstUninitializedPreset();
    if (!preset)
      break;
    if (!CaptureState(preset->mChunk))
      break;
    preset->mInitialized = true;
    preset->SetName(name ? name : kEmptyPresetName);
    ++made;
  }
  return made;
}

// values must hold exactly NParams entries. Entries for bool, int and enum parameters are
// truncated toward zero, so 2.7 becomes 2 and -1.5 becomes -1.
bool IPluginBase::MakePresetFromValues(const char* name, const double* values, int nValues)
{
  if (nValues != NParams())
    return false;
  IPreset* preset = FirstUninitializedPreset();
  if (!preset)
    return false;

  IByteChunk chunk;
  for (int i = 0; i < nValues; ++i)
  {
    double v = values[i];
    if (GetParam(i)->Type() != IParam::kTypeDouble)
      v = std::trunc(v); // whole numbers for bool, int and enum parameters
    chunk.Put(&v);
  }
  // Confirms that every Put wrote a full double before the slot is touched.
  if (chunk.Size() != nValues * static_cast<int>(sizeof(double)))
    return false;

  preset->mChunk.Clear();
  preset->mChunk.PutChunk(&chunk);
  preset->mInitialized = true;
  preset->SetName(name);
  return true;
}

// pairs holds (index, value) couples. nParamsNamed is clamped to 0..nPairs, so a negative count
// names nothing.
bool IPluginBase::MakePresetFromPairs(const char* name, int nParamsNamed, const double* pairs, int nPairs)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset)
    return false;

  // A value that equals this marker reads as unnamed and takes the parameter's current value.
  std::vector<double> values(static_cast<size_t>(NParams()), kUnnamedParamValue);
  const int n = std::clamp(nParamsNamed, 0, nPairs);
  for (int k = 0; k < n; ++k)
  {
    const double idx = pairs[2 * k];
    // Indexes outside 0..NParams-1 are skipped. A fractional index is truncated by the cast, so
    // 2.5 fills slot 2. A later pair for the same index overwrites an earlier one.
    if (idx >= 0.0 && idx < NParams())
      values[static_cast<size_t>(idx)] = pairs[2 * k + 1];
  }

  IByteChunk chunk;
  for (int i = 0; i < NParams(); ++i)
  {
    double v = values[static_cast<size_t>(i)];
    if (v == kUnnamedParamValue)
      v = GetParam(i)->Value();
    chunk.Put(&v);
  }
  if (chunk.Size() != NParams() * static_cast<int>(sizeof(double)))
    return false;

  preset->mChunk.Clear();
  preset->mChunk.PutChunk(&chunk);
  preset->mInitialized = true;
  preset->SetName(name);
  return true;
}

// Copies the whole chunk and fails, leaving the slot uninitialised, if fewer bytes than
// chunk.Size() are written.
bool IPluginBase::MakePresetFromChunk(const char* name, const IByteChunk& chunk)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset)
    return false;
  preset->mChunk.Clear();
  if (preset->mChunk.PutChunk(&chunk) != chunk.Size())
    return false;
  preset->mInitialized = true;
  preset->SetName(name);
  return true;
}

// sizeOfChunk is the exact size of the stored preset. Decoded bytes are cut to it or zero-padded,
// so 12 decoded bytes with sizeOfChunk 16 end in four zeros.
bool IPluginBase::MakePresetFromBlob(const char* name, const char* blob, int sizeOfChunk)
{
  if (!blob || sizeOfChunk < 0)
    return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(sizeOfChunk), 0);
  if (!DecodeBase64(blob, bytes))
    return false;

  IByteChunk chunk;
  if (chunk.PutBytes(bytes.data(), sizeOfChunk) != sizeOfChunk)
    return false;
  return MakePresetFromChunk(name, chunk);
}

// Every empty slot gets the current state under kEmptyPresetName. A slot whose capture fails stays
// uninitialised.
void IPluginBase::EnsureDefaultPreset()
{
  for (auto& preset : mPresets)
  {
    if (preset->mInitialized)
      continue;
    if (CaptureState(preset->mChunk))
    {
      preset->mInitialized = true;
      preset->SetName(kEmptyPresetName);
    }
  }
}

// Removes the empty slots and keeps mCurrentPresetIdx on the same preset object. If no such object
// remains, the index becomes 0.
void IPluginBase::PruneUninitializedPresets()
{
  const IPreset* current = GetPreset(mCurrentPresetIdx);
  std::erase_if(mPresets, [](const std::unique_ptr<IPreset>& p) { return !p->mInitialized; });

  mCurrentPresetIdx = 0;
  for (int i = 0; i < NPresets(); ++i)
  {
    if (mPresets[static_cast<size_t>(i)].get() == current)
      mCurrentPresetIdx = i;
  }
}

// Overwrites the current slot with the current state and leaves its mInitialized flag as it is. A
// null or empty name keeps the old name.
void IPluginBase::ModifyCurrentPreset(const char* name)
{
  if (mCurrentPresetIdx < 0 || mCurrentPresetIdx >= NPresets())
    return;
  IPreset& preset = *mPresets[static_cast<size_t>(mCurrentPresetIdx)];
  CaptureState(preset.mChunk);
  if (name && *name)
    preset.SetName(name);
}

// Each slot is written as its name, then a one-byte initialised flag, then its chunk only when
// initialised. expected assumes PutStr writes 4 bytes, then the name, then a terminator; any other
// size fails.
bool IPluginBase::SerializePresets(IByteChunk& chunk) const
{
  for (const auto& preset : mPresets)
  {
    const int before = chunk.Size();
    const int expected = before + 4 + static_cast<int>(std::strlen(preset->mName)) + 1 +
                         (preset->mInitialized ? preset->mChunk.Size() : 0);
    chunk.PutStr(preset->mName);
    const uint8_t flag = preset->mInitialized ? 1 : 0;
    chunk.Put(&flag);
    if (preset->mInitialized)
      chunk.PutChunk(&preset->mChunk);
    if (chunk.Size() != expected)
      return false;
  }
  return true;
}

// Reads as many slots as the list has. Each initialised slot is loaded into the plug-in through
// UnserializeState and then recaptured, so it stores the state as SerializeState writes it now.
// The first error returns a negative position. The current preset is restored in any case.
int IPluginBase::UnserializePresets(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  for (auto& preset : mPresets)
  {
    std::string name;
    pos = chunk.GetStr(name, pos);
    if (pos < 0)
      break;
    preset->SetName(name.c_str());

    uint8_t flag = 0;
    pos = chunk.Get(&flag, pos);
    if (pos < 0)
      break;
    preset->mInitialized = flag != 0;

    if (preset->mInitialized)
    {
      pos = UnserializeState(chunk, pos);
      if (pos < 0)
        break;
      CaptureState(preset->mChunk);
    }
  }

  RestorePreset(mCurrentPresetIdx);
  return pos;
}

// -------------------------------------------------------------------------------------
// Parameter ranges

void IPluginBase::InitParamRange(int startIdx, int endIdx, int countStart, const char* nameFmtStr,
                                 double defaultVal, double minVal, double maxVal, double step,
                                 const char* label, int flags, const char* group,
                                 const IParam::Shape& shape, IParam::EParamUnit unit,
                                 IParam::DisplayFunc displayFunc)
{
  // i and count advance together. "Gain %d" with countStart 1 names the parameters "Gain 1", "Gain
  // 2" and so on. Missing indexes are skipped.
  for (int i = startIdx, count = countStart; i <= endIdx; ++i, ++count)
  {
    IParam* param = GetParam(i);
    if (!param)
      continue;
    char name[IParam::kTextSize];
    std::snprintf(name, sizeof(name), nameFmtStr ? nameFmtStr : "", count);
    param->InitDouble(name, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit,
                      displayFunc);
  }
}

void IPluginBase::CloneParamRange(int cloneStartIdx, int cloneEndIdx, int startIdx,
                                  const char* searchStr, const char* replaceStr, const char* newGroup)
{
  // Copies the description and then the value. If cloneEndIdx is below cloneStartIdx, nothing is
  // copied.
  for (int i = 0; i <= cloneEndIdx - cloneStartIdx; ++i)
  {
    const IParam* src = GetParam(cloneStartIdx + i);
    IParam* dst = GetParam(startIdx + i);
    if (!src || !dst)
      continue;
    dst->Init(*src, searchStr, replaceStr, newGroup);
    dst->Set(src->Value());
  }
}

// Copies index by index. Pairs where either index has no parameter are skipped.
void IPluginBase::CopyParamValues(int startIdx, int destIdx, int nParams)
{
  for (int i = 0; i < nParams; ++i)
  {
    const IParam* src = GetParam(startIdx + i);
    IParam* dst = GetParam(destIdx + i);
    if (src && dst)
      dst->Set(src->Value());
  }
}

// The k-th parameter of inGroup goes to the k-th parameter of outGroup, in index order, and any
// extra parameters in either group are ignored. When both names are equal, every match goes to in,
// so nothing is copied.
void IPluginBase::CopyParamValues(const char* inGroup, const char* outGroup)
{
  if (!inGroup || !outGroup)
    return;
  std::vector<int> in, out;
  for (int i = 0; i < NParams(); ++i)
  {
    const char* group = GetParam(i)->GetGroup();
    if (std::strcmp(group, inGroup) == 0)
      in.push_back(i);
    else if (std::strcmp(group, outGroup) == 0)
      out.push_back(i);
  }
  for (size_t k = 0; k < in.size() && k < out.size(); ++k)
    GetParam(out[k])->Set(GetParam(in[k])->Value());
}

void IPluginBase::ForParamInRange(int startIdx, int endIdx, const std::function<void(int, IParam&)>& func)
{
  // startIdx is raised to 0 and endIdx is capped at NParams-1; both ends are inclusive.
  for (int i = std::max(startIdx, 0); i <= endIdx && i < NParams(); ++i)
    func(i, *GetParam(i));
}

// A null group visits nothing, and matching uses exact string equality.
void IPluginBase::ForParamInGroup(const char* paramGroup, const std::function<void(int, IParam&)>& func)
{
  if (!paramGroup)
    return;
  for (int i = 0; i < NParams(); ++i)
  {
    if (std::strcmp(GetParam(i)->GetGroup(), paramGroup) == 0)
      func(i, *GetParam(i));
  }
}

void IPluginBase::DefaultParamValues()
{
  // With no parameters the end index is -1, so nothing runs.
  DefaultParamValues(0, NParams() - 1);
}

void IPluginBase::DefaultParamValues(int startIdx, int endIdx)
{
  ForParamInRange(startIdx, endIdx, [](int, IParam& param) { param.SetToDefault(); });
}

void IPluginBase::DefaultParamValues(const char* paramGroup)
{
  ForParamInGroup(paramGroup, [](int, IParam& param) { param.SetToDefault(); });
}

namespace
{
// The result lies in 0..1 but never reaches 1, and its sequence follows std::rand's seeding.
double RandomNormalized()
{
  // A random integer below 2^31 scaled by 2^-31.
  return static_cast<double>(std::rand() & 0x7FFFFFFF) * (1.0 / 2147483648.0);
}
} // namespace

void IPluginBase::RandomiseParamValues()
{
  RandomiseParamValues(0, NParams() - 1);
}

void IPluginBase::RandomiseParamValues(int startIdx, int endIdx)
{
  // SetNormalized passes each value through the shape and Constrain, so stepped parameters land on
  // their grid.
  ForParamInRange(startIdx, endIdx, [](int, IParam& param) { param.SetNormalized(RandomNormalized()); });
}

void IPluginBase::RandomiseParamValues(const char* paramGroup)
{
  ForParamInGroup(paramGroup, [](int, IParam& param) { param.SetNormalized(RandomNormalized()); });
}

// Does nothing when NDEBUG is defined. Otherwise prints one line per parameter to stderr: index,
// name and the display text with its label.
void IPluginBase::PrintParamValues()
{
#ifndef NDEBUG
  ForParamInRange(0, NParams() - 1, [](int idx, IParam& param) {
    std::string display;
    param.GetDisplayWithLabel(display);
    std::fprintf(stderr, "%d %s %s\n", idx, param.GetName(), display.c_str());
  });
#endif
}

} // namespace iplug
