// IByteChunk, the 80-byte state of the plug-in, presets and versions.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IPlugByteChunk.h"
#include "TestPlugin.h"

using iplug::IByteChunk;
using iplug::EParamSource;
using kestrel::test::TestPlugin;
namespace kt = kestrel::test;

namespace
{

// Each double is appended as its raw 8 bytes, so n values make an 8n-byte chunk.
IByteChunk ChunkOfDoubles(const std::vector<double>& values)
{
  IByteChunk chunk;
  for (double v : values)
    chunk.Put(&v);
  return chunk;
}

IByteChunk ChunkOfBytes(const std::vector<uint8_t>& bytes)
{
  IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

// Values reads every parameter in index order, in the same layout as a saved state.
std::vector<double> Values(const TestPlugin& plug)
{
  std::vector<double> v;
  for (int i = 0; i < plug.NParams(); ++i)
    v.push_back(plug.GetParam(i)->Value());
  return v;
}

/** Every parameter reported once, in index order, with this source. */
std::vector<TestPlugin::Change> ResetOf(EParamSource source)
{
  std::vector<TestPlugin::Change> changes;
  for (int i = 0; i < kt::kNumParams; ++i)
    changes.push_back({i, source});
  return changes;
}

} // namespace

// ---------------------------------------------------------------------------------------
// IByteChunk

TEST(ByteChunk, ValuesAreRawLittleEndianBytesWithNothingBetween)
{
  IByteChunk chunk;
  const int32_t i = 0x01020304;
  const double d = -1.0;
  // Put returns the write position after the value: 4 after the int32 and 12 after the double.
  EXPECT_EQ(chunk.Put(&i), 4);
  EXPECT_EQ(chunk.Put(&d), 12);
  // The int's bytes appear lowest first and are followed directly by the double's eight bytes,
  // with no padding or tag between them.
  const uint8_t expected[] = {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
  ASSERT_EQ(chunk.Size(), 12);
  EXPECT_EQ(std::memcmp(chunk.GetData(), expected, sizeof(expected)), 0);

  int32_t i2 = 0;
  double d2 = 0;
  // Get returns the position after the value read, matching the positions Put reported.
  EXPECT_EQ(chunk.Get(&i2, 0), 4);
  EXPECT_EQ(chunk.Get(&d2, 4), 12);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(d2, d);
}

TEST(ByteChunk, ReadsPastTheEndOrFromBadPositionsFailAndLeaveTheValue)
{
  const IByteChunk chunk = ChunkOfBytes({1, 2, 3, 4, 5, 6, 7});
  // A double needs 8 bytes and the chunk has 7, so even position 0 fails. Positions -1 and
  // INT32_MIN lie before the start, and INT32_MAX - 2 plus 8 would overflow an int.
  struct Case { int pos; } cases[] = {{0}, {-1}, {7}, {INT32_MAX - 2}, {INT32_MIN}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pos);
    double v = 42.0;
    EXPECT_EQ(chunk.Get(&v, c.pos), -1);
    EXPECT_EQ(v, 42.0);
  }
  int32_t i = 0;
  // Four bytes from position 3 end exactly at the chunk's end, so this read succeeds and returns
  // 7.
  EXPECT_EQ(chunk.Get(&i, 3), 7);
}

TEST(ByteChunk, TextsAreLengthPrefixedAndMalformedOnesAreRefused)
{
  IByteChunk chunk;
  chunk.PutStr("hello");
  // The chunk holds a 4-byte length and the 5 characters with no terminator, giving 9 bytes.
  EXPECT_EQ(chunk.Size(), 9);
  std::string s = "old";
  EXPECT_EQ(chunk.GetStr(s, 0), 9);
  EXPECT_EQ(s, "hello");

  // Each case gives the raw bytes, the expected return position and the expected text. Every
  // failure returns -1 and leaves the text as "old". A NUL inside the text cuts what is returned
  // but not how far reading goes.
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
    int expectedPos;
    const char* expectedText;
  } cases[] = {
    {"empty", {0, 0, 0, 0}, 4, ""},
    {"NUL inside", {3, 0, 0, 0, 'a', 0, 'b'}, 7, "a"},
    {"length field cut", {3, 0, 0}, -1, "old"},
    {"text runs past the end", {9, 0, 0, 0, 'a', 'b'}, -1, "old"},
    {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, -1, "old"},
    {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, -1, "old"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const IByteChunk bad = ChunkOfBytes(c.bytes);
    std::string text = "old";
    EXPECT_EQ(bad.GetStr(text, 0), c.expectedPos);
    EXPECT_EQ(text, c.expectedText);
  }
}

TEST(ByteChunk, PutChunkAppendsAndClearKeepsStorage)
{
  IByteChunk a = ChunkOfBytes({1, 2});
  const IByteChunk b = ChunkOfBytes({3});
  // PutChunk returns the new size. Appending a chunk to itself must copy the three bytes it held
  // before the call, giving six.
  EXPECT_EQ(a.PutChunk(&b), 3);
  EXPECT_EQ(a.PutChunk(&a), 6);
  EXPECT_TRUE(a.IsEqual(ChunkOfBytes({1, 2, 3, 1, 2, 3})));
  const uint8_t* storage = a.GetData();
  a.Clear();
  EXPECT_EQ(a.Size(), 0);
  // The pointer's own bytes serve as a small value. Its address equals the kept storage only if
  // Clear did not release it.
  a.Put(&storage); // any small value: must fit the kept storage
  EXPECT_EQ(a.GetData(), storage);
  // A negative size is refused, and the unchanged size is returned.
  EXPECT_EQ(a.Resize(-5), a.Size());
}

// ---------------------------------------------------------------------------------------
// State

TEST(State, DefaultInstanceSavesEightyBytesOfParameterValues)
{
  TestPlugin plug;
  IByteChunk chunk;
  ASSERT_TRUE(plug.SerializeState(chunk));
  // Ten parameters stored as one double each make 80 bytes.
  ASSERT_EQ(chunk.Size(), 80);

  // 0, −1 and eight zeros (the Ratio is stored negative), little-endian doubles.
  std::vector<uint8_t> expected(80, 0);
  // Byte 8 starts the second double. Its two highest bytes are the only non-zero bytes of -1.0.
  expected[8 + 6] = 0xF0;
  expected[8 + 7] = 0xBF;
  EXPECT_EQ(std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + 80), expected);
}

TEST(State, LoadReturnsThePositionAfterTheValuesAndAlwaysNotifiesEveryParameter)
{
  struct Case
  {
    const char* what;
    int size;
    int expectedPos;
    int nParamsSet;
  } cases[] = {
    {"exact", 80, 80, 10},
    {"one byte short", 79, -1, 9},
    {"one value too many", 88, 80, 10}, // the adapter rejects the size mismatch
    {"empty", 0, -1, 0},
    {"three values", 24, -1, 3},
  };
  // Each case loads the first size bytes of an 11-double chunk. An 88-byte chunk still loads ten
  // values and returns 80, while short chunks load every whole value they hold and then return -1.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestPlugin plug;
    // Values that differ from the defaults: −30 dB, ratio −4, gain 6, all switches on.
    std::vector<double> values = {-30., -4., 6., 1., 1., 1., 1., 1., 1., 1., 99.};
    IByteChunk full = ChunkOfDoubles(values);
    IByteChunk chunk = ChunkOfBytes(std::vector<uint8_t>(full.GetData(), full.GetData() + c.size));
    // ClearLog discards the construction-time entries, so the logs show only what this load
    // reported.
    plug.ClearLog();

    EXPECT_EQ(plug.UnserializeState(chunk, 0), c.expectedPos);
    for (int i = 0; i < plug.NParams(); ++i)
    {
      SCOPED_TRACE(i);
      // Parameters past the loaded count keep their defaults because each case uses a fresh
      // plug-in.
      const double expected = i < c.nParamsSet ? values[static_cast<size_t>(i)] : plug.GetParam(i)->GetDefault();
      EXPECT_EQ(plug.GetParam(i)->Value(), expected);
    }
    // Even the empty and failed loads must report all ten parameters, in order, as preset recalls,
    // both to processing and to the editor.
    EXPECT_EQ(plug.changes, ResetOf(iplug::kPresetRecall));
    EXPECT_EQ(plug.uiChanges, ResetOf(iplug::kPresetRecall));
  }
}

TEST(State, LoadedValuesAreClampedAndSnapped)
{
  TestPlugin plug;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  IByteChunk chunk = ChunkOfDoubles({-70., -25., 30., 0.6, 0.4, -1., 2., 0.5, 1., 0.});
  EXPECT_EQ(plug.UnserializeState(chunk, 0), 80);
  // The first three values are clamped to the parameter ranges (-70 to -60, -25 to -20, 30 to 20).
  // The switch values are snapped to 0 or 1, with 0.5 going to 1.
  EXPECT_EQ(Values(plug), (std::vector<double>{-60., -20., 20., 1., 0., 0., 1., 1., 1., 0.}));

  // A NaN is refused: that parameter keeps its value, the others load, the load fails.
  IByteChunk withNaN = ChunkOfDoubles({-10., nan, 3., 0., 0., 0., 0., 0., 0., 0.});
  plug.ClearLog();
  EXPECT_EQ(plug.UnserializeState(withNaN, 0), -1);
  // The second parameter keeps -20 from the previous load, and the values after the NaN still
  // load.
  EXPECT_EQ(Values(plug), (std::vector<double>{-10., -20., 3., 0., 0., 0., 0., 0., 0., 0.}));
  EXPECT_EQ(plug.changes, ResetOf(iplug::kPresetRecall));
}

TEST(State, NegativeStartPositionFailsButStillNotifies)
{
  TestPlugin plug;
  IByteChunk chunk;
  plug.SerializeState(chunk);
  plug.ClearLog();
  // A start before the chunk fails without reading, yet all ten parameters are still notified.
  EXPECT_EQ(plug.UnserializeParams(chunk, -8), -1);
  EXPECT_EQ(plug.changes.size(), 10u);
}

TEST(State, LoadAtAnOffsetReadsFromThere)
{
  TestPlugin plug;
  IByteChunk chunk;
  const int32_t header = 7;
  chunk.Put(&header);
  IByteChunk values = ChunkOfDoubles({-1., -2., -3., 0., 0., 0., 0., 0., 0., 1.});
  chunk.PutChunk(&values);
  // Reading begins after the 4-byte header, so the end position is 4 + 80 = 84.
  EXPECT_EQ(plug.UnserializeParams(chunk, 4), 84);
  // Gain takes the third stored value, -3, which shows that the offset was honoured rather than
  // reading from 0.
  EXPECT_EQ(plug.GetParam(kt::kGain)->Value(), -3.0);
  EXPECT_EQ(plug.GetParam(kt::kMeter)->Value(), 1.0);
}

TEST(State, ArbitraryBytesNeverCrashAndNeverLeaveTheRange)
{
  // Every length from 0 to 100 of noise: the result is −1 or 80, and every value is in range.
  uint32_t seed = 12345;
  for (int size = 0; size <= 100; ++size)
  {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (auto& b : bytes)
    {
      // A fixed-seed linear congruential step makes the noise repeatable. The top byte is used
      // because the low bits of such a generator cycle quickly.
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    TestPlugin plug;
    const int pos = plug.UnserializeState(ChunkOfBytes(bytes), 0);
    // Any length that is not a full set of ten values, or any noise that includes a NaN, gives -1.
    // A result other than -1 or 80 fails.
    EXPECT_TRUE(pos == -1 || pos == 80) << size;
    for (int i = 0; i < plug.NParams(); ++i)
    {
      const double v = plug.GetParam(i)->Value();
      EXPECT_GE(v, plug.GetParam(i)->GetMin());
      EXPECT_LE(v, plug.GetParam(i)->GetMax());
    }
  }
}

TEST(State, CompareStateUsesThirtyTwoBitFloats)
{
  TestPlugin plug;
  plug.GetParam(kt::kThreshold)->Set(-12.3);
  IByteChunk chunk;
  plug.SerializeState(chunk);
  EXPECT_TRUE(plug.CompareState(chunk.GetData(), 0));

  std::vector<double> values = Values(plug);
  // Adding 0.001 to gain, which is 0, gives a difference that survives the conversion to float, so
  // the comparison must fail.
  values[2] += 0.001;
  EXPECT_FALSE(plug.CompareState(ChunkOfDoubles(values).GetData(), 0));

  // The start counts doubles, not bytes.
  std::vector<double> shifted = Values(plug);
  shifted.insert(shifted.begin(), 123.0);
  // A start of 1 skips the one prepended double, so the rest matches.
  EXPECT_TRUE(plug.CompareState(ChunkOfDoubles(shifted).GetData(), 1));
  EXPECT_FALSE(plug.CompareState(nullptr, 0));
}

// ---------------------------------------------------------------------------------------
// Presets

TEST(Presets, ConstructionMakesOneDefaultPresetAmongThirtySlots)
{
  TestPlugin plug;
  // Thirty slots exist. Only slot 0 holds the default named "Empty", while the others are
  // uninitialised and named "empty". Out-of-range indices give an empty name.
  EXPECT_EQ(plug.NPresets(), 30);
  EXPECT_STREQ(plug.GetPresetName(0), "Empty");
  EXPECT_TRUE(plug.IsPresetInitialized(0));
  EXPECT_STREQ(plug.GetPresetName(1), "empty");
  EXPECT_FALSE(plug.IsPresetInitialized(1));
  EXPECT_STREQ(plug.GetPresetName(30), "");
  EXPECT_STREQ(plug.GetPresetName(-1), "");
  EXPECT_EQ(plug.GetPreset(0)->mChunk.Size(), 80);
}

TEST(Presets, RestoringAnEmptySlotCapturesTheCurrentValuesAsNumberedUserPresets)
{
  TestPlugin plug;
  plug.GetParam(kt::kThreshold)->Set(-20.0);
  // Restoring an uninitialised slot stores the current values there. It names the preset from a
  // running counter, so slot 3 and then slot 1 become user presets 1 and 2.
  ASSERT_TRUE(plug.RestorePreset(3));
  EXPECT_STREQ(plug.GetPresetName(3), "user preset 1");
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 3);
  ASSERT_TRUE(plug.RestorePreset(1));
  EXPECT_STREQ(plug.GetPresetName(1), "user preset 2");

  plug.GetParam(kt::kThreshold)->Set(-40.0);
  plug.ClearLog();
  ASSERT_TRUE(plug.RestorePreset(3));
  // Slot 3 still holds the -20 captured earlier, so the later -40 is overwritten.
  EXPECT_EQ(plug.GetParam(kt::kThreshold)->Value(), -20.0);
  // OnRestoreState sends every value to the editor, normalised.
  ASSERT_EQ(plug.fromDelegate.size(), 10u);
  EXPECT_TRUE(plug.fromDelegate[0].normalized);
  // -20 lies 40 above the minimum of -60 in a span of 60, which gives a normalised value of 40/60.
  EXPECT_DOUBLE_EQ(plug.fromDelegate[0].value, 40.0 / 60.0);

  ASSERT_TRUE(plug.RestorePreset("Empty"));
  EXPECT_EQ(plug.GetParam(kt::kThreshold)->Value(), 0.0);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);

  EXPECT_FALSE(plug.RestorePreset(30));
  EXPECT_FALSE(plug.RestorePreset(-1));
  EXPECT_FALSE(plug.RestorePreset("nope"));
  EXPECT_FALSE(plug.RestorePreset(""));
  EXPECT_FALSE(plug.RestorePreset(nullptr));
}

TEST(Presets, RestoringABrokenPresetFails)
{
  TestPlugin plug;
  IByteChunk shortChunk = ChunkOfDoubles({-5.});
  // A one-value chunk is accepted as a preset, but restoring it fails and the current index stays
  // at 0.
  ASSERT_TRUE(plug.MakePresetFromChunk("short", shortChunk));
  EXPECT_FALSE(plug.RestorePreset("short"));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
}

TEST(Presets, MakingPresets)
{
  TestPlugin plug;
  // Whole numbers for enum parameters: 0.6 becomes 0 before it is stored.
  ASSERT_TRUE(plug.MakePreset("Loud", -30., -8., 6., 0.6, 0, 1, 0, 0, 0, 1));
  // Two values for ten parameters are refused.
  EXPECT_FALSE(plug.MakePreset("Too few", -30., -8.));
  // The count 2 is followed by index and value pairs.
  ASSERT_TRUE(plug.MakePresetFromNamedParams("Named", 2, kt::kGain, 4.5, kt::kMeter, 1));
  ASSERT_TRUE(plug.RestorePreset("Loud"));
  EXPECT_EQ(Values(plug), (std::vector<double>{-30., -8., 6., 0., 0., 1., 0., 0., 0., 1.}));

  plug.GetParam(kt::kThreshold)->Set(-11.);
  // The named preset holds the values current when it was made for the other parameters.
  ASSERT_TRUE(plug.RestorePreset("Named"));
  // Threshold reads 0 rather than -11 because the preset kept the value current when it was made.
  EXPECT_EQ(Values(plug), (std::vector<double>{0., -1., 4.5, 0., 0., 0., 0., 0., 0., 1.}));
}

TEST(Presets, BlobsAreStandardBase64)
{
  TestPlugin plug;
  IByteChunk state = ChunkOfDoubles({-6., -2., 1., 1., 0., 0., 0., 0., 0., 0.});
  // Base64 of those 80 bytes, made independently of the code under test.
  std::string blob;
  {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const uint8_t* d = state.GetData();
    for (int i = 0; i < state.Size(); i += 3)
    {
      const int n = std::min(3, state.Size() - i);
      // Up to three bytes are packed into 24 bits, and missing bytes count as zero.
      const uint32_t v = (d[i] << 16) | (n > 1 ? d[i + 1] << 8 : 0) | (n > 2 ? d[i + 2] : 0);
      blob += kAlphabet[(v >> 18) & 63];
      blob += kAlphabet[(v >> 12) & 63];
      // A group with fewer than three bytes gets '=' in place of each missing output character.
      blob += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
      blob += n > 2 ? kAlphabet[v & 63] : '=';
      // The test inserts a newline after every tenth group, which is every 40 characters, to show
      // that line breaks are skipped.
      if (i % 30 == 27)
        blob += '\n'; // line breaks are ignored
    }
  }
  ASSERT_TRUE(plug.MakePresetFromBlob("Blob", blob.c_str(), 80));
  ASSERT_TRUE(plug.RestorePreset("Blob"));
  EXPECT_EQ(Values(plug), (std::vector<double>{-6., -2., 1., 1., 0., 0., 0., 0., 0., 0.}));

  // Decoded into exactly the given size: the rest is zero, extra bytes are cut.
  ASSERT_TRUE(plug.MakePresetFromBlob("Big", "AQI=", 4));
  // Slot 1 holds "Blob", so "Big" is in slot 2. Its two decoded bytes are padded with zeros to the
  // requested 4.
  EXPECT_TRUE(plug.GetPreset(2)->mChunk.IsEqual(ChunkOfBytes({1, 2, 0, 0})));
  // Three decoded bytes are cut to the requested 2.
  ASSERT_TRUE(plug.MakePresetFromBlob("Cut", "AQID", 2));

  // Not Base64: refused, and no slot is used.
  const int before = [&] { int n = 0; for (int i = 0; i < plug.NPresets(); ++i) n += plug.IsPresetInitialized(i); return n; }();
  // The bad inputs are an invalid character, data after padding, a lone character, null text and a
  // negative size.
  EXPECT_FALSE(plug.MakePresetFromBlob("Bad", "AQ*D", 3));
  EXPECT_FALSE(plug.MakePresetFromBlob("Bad", "AQID=A", 3));
  EXPECT_FALSE(plug.MakePresetFromBlob("Bad", "A", 3));
  EXPECT_FALSE(plug.MakePresetFromBlob("Bad", nullptr, 3));
  EXPECT_FALSE(plug.MakePresetFromBlob("Bad", "AQID", -1));
  int after = 0;
  for (int i = 0; i < plug.NPresets(); ++i)
    after += plug.IsPresetInitialized(i);
  EXPECT_EQ(after, before);
}

TEST(Presets, SlotsAreNeverAddedWhenAllAreTaken)
{
  TestPlugin plug;
  // MakeDefaultPreset fills at most the 29 free slots and returns how many it filled. The slot
  // count stays at 30.
  EXPECT_EQ(plug.MakeDefaultPreset("Fill", 100), 29);
  EXPECT_EQ(plug.NPresets(), 30);
  EXPECT_FALSE(plug.MakePresetFromChunk("more", IByteChunk{}));
  EXPECT_FALSE(plug.MakePreset("more", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(Presets, EnsureDefaultAndPrune)
{
  TestPlugin plug;
  plug.MakePresetFromChunk("second", ChunkOfDoubles({-1., -1., 0., 0., 0., 0., 0., 0., 0., 0.}));
  // Slot 0 is the default and "second" went into slot 1. Restoring slot 5 captures the current
  // values there and makes it current.
  ASSERT_TRUE(plug.RestorePreset(5)); // user preset 1, current
  // Pruning drops every uninitialised slot and closes the gaps. The current index follows its
  // preset from 5 to 2.
  plug.PruneUninitializedPresets();
  ASSERT_EQ(plug.NPresets(), 3);
  EXPECT_STREQ(plug.GetPresetName(0), "Empty");
  EXPECT_STREQ(plug.GetPresetName(1), "second");
  EXPECT_STREQ(plug.GetPresetName(2), "user preset 1");
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);

  TestPlugin other;
  // EnsureDefaultPreset writes the default into every slot, each named "Empty".
  other.EnsureDefaultPreset();
  for (int i = 0; i < other.NPresets(); ++i)
  {
    EXPECT_TRUE(other.IsPresetInitialized(i));
    EXPECT_STREQ(other.GetPresetName(i), "Empty");
  }
}

TEST(Presets, ModifyCurrentPreset)
{
  TestPlugin plug;
  plug.GetParam(kt::kGain)->Set(7.0);
  // The current values are saved into the current slot, slot 0, under the new name.
  plug.ModifyCurrentPreset("Seven");
  EXPECT_STREQ(plug.GetPresetName(0), "Seven");
  plug.GetParam(kt::kGain)->Set(0.0);
  plug.ModifyCurrentPreset(); // no name: the name stays
  EXPECT_STREQ(plug.GetPresetName(0), "Seven");
  plug.GetParam(kt::kGain)->Set(3.0);
  ASSERT_TRUE(plug.RestorePreset(0));
  // Restoring gives the 0 saved by the second ModifyCurrentPreset, not the later 3.
  EXPECT_EQ(plug.GetParam(kt::kGain)->Value(), 0.0);
}

TEST(Presets, BankRoundTrip)
{
  TestPlugin source;
  source.GetParam(kt::kGain)->Set(5.0);
  // Without a count, one slot is filled, so "Five" takes slot 1 and "Minus five" takes slot 2.
  source.MakeDefaultPreset("Five");
  source.GetParam(kt::kGain)->Set(-5.0);
  source.MakeDefaultPreset("Minus five");
  IByteChunk bank;
  ASSERT_TRUE(source.SerializePresets(bank));
  // Names, flags and two 80-byte states for three initialised slots of 30.
  int expectedSize = 0;
  for (int i = 0; i < 30; ++i)
    expectedSize += 4 + static_cast<int>(std::strlen(source.GetPresetName(i))) + 1 + (i < 3 ? 80 : 0);
  EXPECT_EQ(bank.Size(), expectedSize);

  TestPlugin target;
  // A full load returns the position at the bank's end.
  EXPECT_EQ(target.UnserializePresets(bank, 0), bank.Size());
  EXPECT_STREQ(target.GetPresetName(2), "Minus five");
  ASSERT_TRUE(target.RestorePreset("Five"));
  EXPECT_EQ(target.GetParam(kt::kGain)->Value(), 5.0);

  // A cut bank fails.
  IByteChunk cut = ChunkOfBytes(std::vector<uint8_t>(bank.GetData(), bank.GetData() + 100));
  TestPlugin third;
  EXPECT_EQ(third.UnserializePresets(cut, 0), -1);
}

// ---------------------------------------------------------------------------------------
// Identity

TEST(Identity, VersionsAndNames)
{
  TestPlugin plug;
  // The plain form packs 4.1.2 as (4 << 16) | (1 << 8) | 2. The decimal form is 4·10000 + 1·100 +
  // 2.
  EXPECT_EQ(plug.GetPluginVersion(false), 262402);
  EXPECT_EQ(plug.GetPluginVersion(true), 40102);
  std::string s;
  plug.GetPluginVersionStr(s);
  EXPECT_EQ(s, "v4.1.2");
  EXPECT_STREQ(plug.GetAPIStr(), "CLAP");
  EXPECT_STREQ(plug.GetArchStr(), "x86-64");
  plug.GetBuildInfoStr(s, "Jan  1 2025", "12:34:56");
  // The build time keeps only hours and minutes, and the string ends with a space.
  EXPECT_EQ(s, "v4.1.2 CLAP (x86-64), built on Jan  1 2025 at 12:34 ");

  EXPECT_STREQ(plug.GetPluginName(), "Kestrel");
  EXPECT_STREQ(plug.GetMfrName(), "Fenmoor Audio");
  EXPECT_STREQ(plug.GetBundleID(), "com.fenmoor.clap.kestrel");
  EXPECT_STREQ(plug.GetAppGroupID(), "group.com.fenmoor.kestrel");
  EXPECT_EQ(plug.GetUniqueID(), 892417842);
  EXPECT_TRUE(plug.HasUI());
  EXPECT_FALSE(plug.GetHostResizeEnabled());
  EXPECT_EQ(plug.GetEditorWidth(), 650);
  EXPECT_EQ(plug.GetEditorHeight(), 250);
  // Limits are stored in ascending order whatever order the configuration gives.
  EXPECT_EQ(plug.GetMinWidth(), 216);
  EXPECT_EQ(plug.GetMaxWidth(), 1950);

  // The host version uses the same packing. The decimal form 50207 follows as 5·10000 + 2·100 + 7.
  plug.SetHost("Bitwig Studio", (5 << 16) | (2 << 8) | 7);
  EXPECT_EQ(plug.GetHostVersion(true), 50207);
  plug.GetHostVersionStr(s);
  EXPECT_EQ(s, "v5.2.7");
  EXPECT_STREQ(plug.GetHostName(), "Bitwig Studio");
}
