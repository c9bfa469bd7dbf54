// The parameters extension as a host sees it.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "KestrelModule.h"

namespace
{
using kestrel_test::KestrelModuleTest;

// One expected parameter as get_info reports it; flags are compared as raw numbers.
struct ParamRow
{
  const char* name;
  uint32_t flags;
  double min, max, def;
};

// Rows are in id order, so a row's index is its parameter id; every parameter spans 0 to 1.
const ParamRow kTable[] = {
  {"Threshold", 32800, 0, 1, 1},     {"Ratio", 32800, 0, 1, 1},       {"Gain", 32800, 0, 1, 0.5},
  {"Softknee", 32801, 0, 1, 0},      {"Det. Input", 32801, 0, 1, 0},  {"Auto Makeup", 32801, 0, 1, 0},
  {"Det. Level", 32801, 0, 1, 0},    {"Det. Source", 32801, 0, 1, 0}, {"Oversampling", 32769, 0, 1, 0},
  {"Meter", 32801, 0, 1, 0},
};

// Each test gets a created and initialised instance together with its params extension; SetUp
// fails when the extension is absent.
class Params : public KestrelModuleTest
{
protected:
  void SetUp() override
  {
    // The base SetUp loads the module, and Create needs it.
    KestrelModuleTest::SetUp();
    Create();
    params = plugin->params();
    ASSERT_NE(params, nullptr);
  }

  const clap_plugin_params_t* params = nullptr;
};

TEST_F(Params, TableAsTheHostSeesIt)
{
  ASSERT_EQ(params->count(plugin->raw()), 10u);
  for (uint32_t i = 0; i < 10; ++i)
  {
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(plugin->raw(), i, &info));
    // Ids run from 0 to 9, the same as the index passed to get_info.
    EXPECT_EQ(info.id, i);
    EXPECT_STREQ(info.name, kTable[i].name);
    EXPECT_EQ(info.flags, kTable[i].flags) << kTable[i].name;
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_DOUBLE_EQ(info.min_value, kTable[i].min);
    EXPECT_DOUBLE_EQ(info.max_value, kTable[i].max);
    EXPECT_DOUBLE_EQ(info.default_value, kTable[i].def) << kTable[i].name;
  }
  clap_param_info_t info{};
  // Index 10 is past the end, and a null info pointer is refused as well.
  EXPECT_FALSE(params->get_info(plugin->raw(), 10, &info));
  EXPECT_FALSE(params->get_info(plugin->raw(), 0, nullptr));
}

TEST_F(Params, ValuesTextsAndRefusals)
{
  // Threshold at normalised 0.8 shows as -12.0 dB.
  EXPECT_EQ(plugin->valueToText(0, 0.8), std::optional<std::string>("-12.0 dB"));
  EXPECT_EQ(plugin->valueToText(0, 0.8, 9), std::optional<std::string>("-12.0 dB"));
  // "-12.0 dB" is 8 characters, so it fits a 9-byte buffer with its terminator; with 8 bytes the
  // call fails instead of writing a shortened text.
  EXPECT_EQ(plugin->valueToText(0, 0.8, 8), std::nullopt); // never truncated
  EXPECT_EQ(plugin->valueToText(1, 1.0), std::optional<std::string>("-1.0 :1"));
  EXPECT_EQ(plugin->valueToText(3, 1.0), std::optional<std::string>("On"));
  EXPECT_EQ(plugin->valueToText(9, 1.0), std::optional<std::string>("Gain Red."));
  // Id 10 does not exist, so it has no text.
  EXPECT_EQ(plugin->valueToText(10, 0.0), std::nullopt);
  EXPECT_EQ(plugin->valueToText(0, std::numeric_limits<double>::quiet_NaN()), std::nullopt);

  EXPECT_EQ(plugin->textToValue(3, "On"), std::optional<double>(1.0));
  EXPECT_EQ(plugin->textToValue(7, "Feedback"), std::optional<double>(1.0));
  // Parsing "-12" for Threshold gives back 0.8, the inverse of the first text above.
  EXPECT_DOUBLE_EQ(*plugin->textToValue(0, "-12"), 0.8);
  EXPECT_EQ(plugin->textToValue(10, "1"), std::nullopt);
  double out = 0;
  // Through the raw C interface, null text, null output, an unknown id, a zero capacity or a null
  // buffer each make the call return false.
  EXPECT_FALSE(params->text_to_value(plugin->raw(), 0, nullptr, &out));
  EXPECT_FALSE(params->text_to_value(plugin->raw(), 0, "1", nullptr));
  EXPECT_FALSE(params->get_value(plugin->raw(), 0, nullptr));
  EXPECT_FALSE(params->get_value(plugin->raw(), 10, &out));
  char buffer[16];
  EXPECT_FALSE(params->value_to_text(plugin->raw(), 0, 0.5, buffer, 0));
  EXPECT_FALSE(params->value_to_text(plugin->raw(), 0, 0.5, nullptr, 16));
}

// value -> text -> value gives back the constrained value, for every parameter.
TEST_F(Params, TextRoundTripForEveryParameter)
{
  // The first text may come back as a slightly different value; the test only requires that this
  // value shows the same text again.
  for (uint32_t id = 0; id < 10; ++id)
  {
    for (double v : {0.0, 0.1234, 0.5, 0.77, 1.0})
    {
      const auto text = plugin->valueToText(id, v);
      ASSERT_TRUE(text) << id;
      const auto back = plugin->textToValue(id, text->c_str());
      ASSERT_TRUE(back) << id << " " << *text;
      // The same text again: the round trip is stable at the display precision.
      EXPECT_EQ(plugin->valueToText(id, *back), text) << id << " " << v;
    }
  }
}

TEST_F(Params, FlushAppliesHostValuesWithoutAudio)
{
  khost::InputEvents in;
  khost::OutputEvents out;
  // Softknee at 0.6 steps up to 1.0, Threshold at 1.5 is clamped to its maximum of 1.0, and Gain
  // at 0.25 is kept as given.
  in.paramValue(3, 0.6).paramValue(0, 1.5).paramValue(2, 0.25);
  plugin->flushParams(in.list(), out.list());
  EXPECT_EQ(plugin->paramValue(3), std::optional<double>(1.0)); // stepped
  EXPECT_EQ(plugin->paramValue(0), std::optional<double>(1.0)); // clamped
  EXPECT_DOUBLE_EQ(*plugin->paramValue(2), 0.25);
  // Applying host values through flush writes no events back.
  EXPECT_EQ(out.size(), 0u);
}

// Host values beyond a parameter's domain, infinities included, are brought into it: the
// normalised ones of the continuous parameters and the plain ones of the switches. NaN is
// refused and the value kept. The same holds for the texts the host asks for.
struct OutOfDomainCase
{
  clap_id id;
  double hostValue;
  // Every case stores either 0 or 1, one end of the range.
  double stored; // as get_value reports it: normalised for continuous parameters
  const char* text;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// For example, Threshold given -0.5 stores 0 and shows "-60.0 dB", and Det. Input given 7.0 stores
// 1 and shows "Sidechain".
const OutOfDomainCase kOutOfDomain[] = {
  {0, -kInf, 0.0, "-60.0 dB"},  {0, kInf, 1.0, "0.0 dB"},       {0, -0.5, 0.0, "-60.0 dB"},
  {2, kInf, 1.0, "20.0 dB"},    {2, -kInf, 0.0, "-20.0 dB"},    {1, -kInf, 0.0, "-20.0 :1"},
  {4, kInf, 1.0, "Sidechain"},  {4, -kInf, 0.0, "Normal"},      {4, 7.0, 1.0, "Sidechain"},
  {8, kInf, 1.0, "On"},         {9, -kInf, 0.0, "Output"},
};

TEST_F(Params, HostValuesOutsideTheDomainAreClampedInFlushAndProcess)
{
  // The same cases run first through flush while inactive, then through process; activation
  // happens once at the start of the second pass and lasts for the rest of it.
  for (bool viaProcess : {false, true})
  {
    SCOPED_TRACE(viaProcess ? "process" : "flush");
    if (viaProcess)
    {
      ASSERT_TRUE(plugin->activate(48000.0, 1, 64));
      ASSERT_TRUE(plugin->startProcessing());
    }
    for (const OutOfDomainCase& c : kOutOfDomain)
    {
      SCOPED_TRACE(::testing::Message() << "id " << c.id << ", host value " << c.hostValue);
      // Start from the other end of the range, so that every case changes something.
      khost::InputEvents reset;
      // Since stored is 0 or 1, 1 - stored moves the parameter to the opposite end of its range.
      reset.paramValue(c.id, 1.0 - c.stored);
      plugin->flushParams(reset.list(), nullptr);

      khost::ProcessBlock block({2}, {2}, 64, khost::SampleFormat::Float32);
      block.inputEvents().paramValue(c.id, c.hostValue);
      if (viaProcess)
        ASSERT_NE(block.process(*plugin), CLAP_PROCESS_ERROR);
      else
        plugin->flushParams(block.inputEvents().list(), nullptr);
      // Exact equality holds because the clamped value is a range end.
      EXPECT_EQ(plugin->paramValue(c.id), std::optional<double>(c.stored));
      // Text asked for with the raw out-of-domain value is that of the clamped value.
      EXPECT_EQ(plugin->valueToText(c.id, c.hostValue), std::optional<std::string>(c.text));

      // NaN changes nothing and has no text.
      block.inputEvents().clear();
      block.inputEvents().paramValue(c.id, std::numeric_limits<double>::quiet_NaN());
      if (viaProcess)
        ASSERT_NE(block.process(*plugin), CLAP_PROCESS_ERROR);
      else
        plugin->flushParams(block.inputEvents().list(), nullptr);
      // The NaN event arrives after the clamp and leaves that value in place.
      EXPECT_EQ(plugin->paramValue(c.id), std::optional<double>(c.stored));
      EXPECT_EQ(plugin->valueToText(c.id, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    }
  }
}

} // namespace
