// In-memory state streams: bytes per call, failures midway, and the Plugin helpers on top.

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "FakePlugin.h"
#include "khost/Plugin.h"
#include "khost/Streams.h"

using namespace khost;

namespace
{

// The values count up from 1 (80 bytes are 1 to 80), so a dropped, repeated or misplaced chunk
// changes the sequence.
std::vector<uint8_t> Bytes(size_t n)
{
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

// A single raw write call offering the bytes from index from onward. From 32 it offers 48 bytes
// and returns whatever the stream reports.
int64_t Write(OutputStream& out, const std::vector<uint8_t>& bytes, size_t from = 0)
{
  return out.stream()->write(out.stream(), bytes.data() + from, bytes.size() - from);
}

int64_t Read(InputStream& in, uint8_t* buffer, uint64_t size)
{
  return in.stream()->read(in.stream(), buffer, size);
}

// Writes like a careful plug-in: continues partial writes, stops at an error.
bool WriteAll(const clap_ostream_t* stream, const std::vector<uint8_t>& bytes)
{
  size_t written = 0;
  while (written < bytes.size())
  {
    const int64_t n = stream->write(stream, bytes.data() + written, bytes.size() - written);
    // Zero counts as failure too; otherwise a stream that keeps returning 0 would make this loop
    // forever.
    if (n <= 0)
      return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

} // namespace

// The parameter is the most bytes the stream handles per call. 0 means no limit.
class StreamChunks : public testing::TestWithParam<uint64_t>
{
};

TEST_P(StreamChunks, OutputTakesAtMostTheLimitPerCall)
{
  const uint64_t limit = GetParam();
  const auto bytes = Bytes(80);
  OutputStream out(limit);

  ASSERT_TRUE(WriteAll(out.stream(), bytes));
  EXPECT_EQ(out.bytes(), bytes);
  // Chunks of limit bytes: 16 gives 80/16 = 5 calls, 1 gives 80 calls, and no limit takes
  // everything in one call.
  EXPECT_EQ(out.calls(), limit == 0 ? 1u : (80 + limit - 1) / limit);
}

TEST_P(StreamChunks, InputGivesAtMostTheLimitPerCallThenZero)
{
  const uint64_t limit = GetParam();
  const auto bytes = Bytes(80);
  InputStream in(bytes, limit);

  std::vector<uint8_t> got;
  uint8_t buffer[256];
  int64_t n;
  while ((n = Read(in, buffer, sizeof(buffer))) > 0)
  {
    // The 256-byte buffer can take everything, so without a limit a single read returns all 80
    // bytes.
    EXPECT_LE(static_cast<uint64_t>(n), limit == 0 ? 80 : limit);
    got.insert(got.end(), buffer, buffer + n);
  }
  // The end of data shows as 0, not as a negative result.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(in.position(), 80u);
}

INSTANTIATE_TEST_SUITE_P(BytesPerCall, StreamChunks, testing::Values(1, 16, 0),
                         [](const auto& info)
                         { return info.param == 0 ? std::string("All") : std::to_string(info.param); });

TEST(OutputStream, FailsOnceTheGivenNumberOfBytesIsTaken)
{
  const auto bytes = Bytes(80);
  OutputStream out(16);
  out.failAfter(40);

  // At most 16 bytes go per call, and the failure point is byte 40.
  EXPECT_EQ(Write(out, bytes, 0), 16);
  EXPECT_EQ(Write(out, bytes, 16), 16);
  // Only 40 - 32 = 8 bytes remain before the failure point, so the third call takes 8 of the 48
  // offered.
  EXPECT_EQ(Write(out, bytes, 32), 8);
  EXPECT_EQ(Write(out, bytes, 40), -1);
  // Once failed, the stream keeps failing rather than taking more bytes.
  EXPECT_EQ(Write(out, bytes, 40), -1);
  EXPECT_EQ(out.bytes().size(), 40u);
}

TEST(OutputStream, FailureResultCanBeZero)
{
  OutputStream out;
  // The second argument is the result failing calls give; here it is 0 instead of -1.
  out.failAfter(0, 0);
  EXPECT_EQ(Write(out, Bytes(8)), 0);
  EXPECT_TRUE(out.bytes().empty());
}

TEST(InputStream, FailsOnceTheGivenNumberOfBytesIsDelivered)
{
  InputStream in(Bytes(80));
  in.failAfter(30);
  uint8_t buffer[80];

  // The buffer asks for 80 bytes but only the 30 before the failure point come back, and the
  // position stops there.
  EXPECT_EQ(Read(in, buffer, 80), 30);
  EXPECT_EQ(Read(in, buffer, 80), -1);
  EXPECT_EQ(in.position(), 30u);
}

TEST(InputStream, EmptyStreamEndsAtOnce)
{
  InputStream in({});
  uint8_t buffer[4];
  EXPECT_EQ(Read(in, buffer, 4), 0);
}

namespace
{

// A plug-in whose state is 80 fixed bytes: save writes them all, load reads to the end.
struct StatePlugin : khost::test::FakePlugin
{
  clap_plugin_state_t state{};
  std::vector<uint8_t> loaded;

  StatePlugin()
  {
    plugin.get_extension = [](const clap_plugin_t* p, const char* id) -> const void*
    { return std::string_view(id) == CLAP_EXT_STATE ? &static_cast<StatePlugin&>(self(p)).state : nullptr; };
    state.save = [](const clap_plugin_t*, const clap_ostream_t* stream) { return WriteAll(stream, Bytes(80)); };
    state.load = [](const clap_plugin_t* p, const clap_istream_t* stream)
    {
      auto& s = static_cast<StatePlugin&>(self(p));
      s.loaded.clear();
      // Seven bytes per read, so reads never line up with the 16-byte chunks or the failure
      // points.
      uint8_t buffer[7];
      int64_t n;
      while ((n = stream->read(stream, buffer, sizeof(buffer))) > 0)
        s.loaded.insert(s.loaded.end(), buffer, buffer + n);
      // Load succeeds only if the stream reached its end (0); a negative result makes it fail.
      return n == 0;
    };
  }
};

} // namespace

TEST(PluginState, SaveAndLoadGoThroughChunkedAndFailingStreams)
{
  StatePlugin fake;
  auto plugin = Plugin::Adopt(fake.raw());

  EXPECT_EQ(plugin->saveState(), Bytes(80));
  EXPECT_EQ(plugin->saveState(1), Bytes(80));
  // This call yields nullopt rather than a partial state.
  EXPECT_EQ(plugin->saveState(16, 40), std::nullopt);

  EXPECT_TRUE(plugin->loadState(Bytes(80), 16));
  EXPECT_EQ(fake.loaded, Bytes(80));
  EXPECT_FALSE(plugin->loadState(Bytes(80), 0, 20));
  // The fake keeps what it read before its load returned false: 20 bytes, not 80.
  EXPECT_EQ(fake.loaded.size(), 20u);

  plugin.reset();
  // Resetting the adopted plugin destroys the raw plug-in exactly once.
  EXPECT_EQ(fake.destroyCalls, 1);
}
