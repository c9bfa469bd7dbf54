// The Host: which interfaces it answers, what it records, its thread check and the
// main-thread pumping of timers and callbacks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FakePlugin.h"
#include "khost/Host.h"

using namespace khost;
using khost::test::FakePlugin;

namespace
{

const void* Ext(const Host& host, const char* id)
{
  return host.clapHost()->get_extension(host.clapHost(), id);
}

template <class Table>
const Table* ExtAs(const Host& host, const char* id)
{
  return static_cast<const Table*>(Ext(host, id));
}

// Runs f on a new thread and joins it before returning, so result is written before it is read and
// the captured references stay valid; it probes the thread-check answers from a thread that is
// neither the constructing thread nor a named one.
bool OnOtherThread(const std::function<bool()>& f)
{
  bool result = false;
  std::thread t([&] { result = f(); });
  t.join();
  return result;
}

} // namespace

// Each case builds a fresh Host, so a disable or disableAll from one case cannot leak into the
// next; the cycle expects the interface on by default, off after disable, back after enable, and
// off again after disableAll.
TEST(Host, AnswersEachInterfaceOnlyWhileEnabled)
{
  struct Case
  {
    HostExtension ext;
    const char* id;
  };
  // Two rows share PresetLoad and two share TrackInfo, because one HostExtension switch governs
  // both the stable id and its compat id.
  const Case cases[] = {
    {HostExtension::Log, CLAP_EXT_LOG},
    {HostExtension::ThreadCheck, CLAP_EXT_THREAD_CHECK},
    {HostExtension::Params, CLAP_EXT_PARAMS},
    {HostExtension::Latency, CLAP_EXT_LATENCY},
    {HostExtension::State, CLAP_EXT_STATE},
    {HostExtension::PresetLoad, CLAP_EXT_PRESET_LOAD},
    {HostExtension::PresetLoad, CLAP_EXT_PRESET_LOAD_COMPAT},
    {HostExtension::TrackInfo, CLAP_EXT_TRACK_INFO},
    {HostExtension::TrackInfo, CLAP_EXT_TRACK_INFO_COMPAT},
    {HostExtension::TimerSupport, CLAP_EXT_TIMER_SUPPORT},
    {HostExtension::PosixFdSupport, CLAP_EXT_POSIX_FD_SUPPORT},
    {HostExtension::Gui, CLAP_EXT_GUI},
    {HostExtension::AudioPorts, CLAP_EXT_AUDIO_PORTS},
    {HostExtension::AudioPortsConfig, CLAP_EXT_AUDIO_PORTS_CONFIG},
    {HostExtension::Tail, CLAP_EXT_TAIL},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    Host host;
    EXPECT_NE(Ext(host, c.id), nullptr);
    host.disable(c.ext);
    EXPECT_EQ(Ext(host, c.id), nullptr);
    host.enable(c.ext);
    EXPECT_NE(Ext(host, c.id), nullptr);
    host.disableAll();
    EXPECT_EQ(Ext(host, c.id), nullptr);
  }

  // A fresh host is asked for an id not in the table and for a track-info string that differs from
  // both track-info ids, so matching is by exact string; the expected vector shows both unanswered
  // queries recorded in call order.
  Host host;
  EXPECT_EQ(Ext(host, "clap.thread-pool"), nullptr);
  EXPECT_EQ(Ext(host, "clap.track-info"), nullptr);
  EXPECT_EQ(host.calls().queriedExtensions, (std::vector<std::string>{"clap.thread-pool", "clap.track-info"}));
}

TEST(Host, TrackInfoAnswersTheSelectedIds)
{
  struct Case
  {
    TrackInfoIds ids;
    bool stable, draft;
  };
  // The three selections decide which of the two track-info ids are answered: Both answers each,
  // StableOnly only CLAP_EXT_TRACK_INFO, DraftOnly only the compat id.
  for (const Case& c : {Case{TrackInfoIds::Both, true, true}, Case{TrackInfoIds::StableOnly, true, false},
                        Case{TrackInfoIds::DraftOnly, false, true}})
  {
    Host host;
    host.setTrackInfoIds(c.ids);
    EXPECT_EQ(Ext(host, CLAP_EXT_TRACK_INFO) != nullptr, c.stable);
    EXPECT_EQ(Ext(host, CLAP_EXT_TRACK_INFO_COMPAT) != nullptr, c.draft);
  }
}

TEST(Host, NulledEntryIsHandedOutAsAPartialInterface)
{
  Host host;
  // paramsInterface gives write access to the table the host hands out, so nulling one entry
  // leaves the other entries set, and get_extension still returns the table rather than null.
  host.paramsInterface().clear = nullptr;
  const auto* params = ExtAs<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->clear, nullptr);
  EXPECT_NE(params->rescan, nullptr);
  EXPECT_NE(params->request_flush, nullptr);
}

TEST(Host, IdentityFieldsCanBeSetOrNull)
{
  Host host;
  // host_data points back at the Host, and the setters write into this same clap_host_t, so h,
  // taken before them, sees the new values; a null version string is passed through as null.
  const clap_host_t* h = host.clapHost();
  EXPECT_EQ(h->host_data, &host);
  EXPECT_EQ(h->clap_version.major, CLAP_VERSION_MAJOR);

  host.setName("REAPER");
  host.setVersion(nullptr);
  host.setClapVersion({0, 0, 0});
  EXPECT_STREQ(h->name, "REAPER");
  EXPECT_EQ(h->version, nullptr);
  EXPECT_EQ(h->clap_version.major, 0u);
  host.setVersion("1.4.7");
  EXPECT_STREQ(h->version, "1.4.7");
}

TEST(Host, RecordsWhatThePluginCalls)
{
  Host host;
  // Every call below goes through the C tables a plug-in would use, and the results are read
  // afterwards from a HostCalls copied into a local.
  const clap_host_t* h = host.clapHost();

  h->request_restart(h);
  h->request_process(h);
  h->request_process(h);
  h->request_callback(h);

  const auto* log = ExtAs<clap_host_log_t>(host, CLAP_EXT_LOG);
  log->log(h, CLAP_LOG_HOST_MISBEHAVING, "clap_host_params is partially implemented");
  log->log(h, CLAP_LOG_INFO, "hello");

  const auto* params = ExtAs<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  params->rescan(h, CLAP_PARAM_RESCAN_VALUES);
  params->clear(h, 3, CLAP_PARAM_CLEAR_AUTOMATIONS);
  params->request_flush(h);

  ExtAs<clap_host_latency_t>(host, CLAP_EXT_LATENCY)->changed(h);
  ExtAs<clap_host_tail_t>(host, CLAP_EXT_TAIL)->changed(h);
  ExtAs<clap_host_state_t>(host, CLAP_EXT_STATE)->mark_dirty(h);

  const auto* preset = ExtAs<clap_host_preset_load_t>(host, CLAP_EXT_PRESET_LOAD);
  preset->on_error(h, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "7", 0, "Unknown factory preset");
  preset->loaded(h, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/p/x.preset", "");

  const auto* gui = ExtAs<clap_host_gui_t>(host, CLAP_EXT_GUI);
  // request_resize answers true by default; setRequestResizeResult(false) changes only the answer,
  // and both requests are still recorded, as the count of two further down shows.
  EXPECT_TRUE(gui->request_resize(h, 650, 250));
  host.setRequestResizeResult(false);
  EXPECT_FALSE(gui->request_resize(h, 1300, 500));
  gui->closed(h, true);

  const auto* ports = ExtAs<clap_host_audio_ports_t>(host, CLAP_EXT_AUDIO_PORTS);
  EXPECT_TRUE(ports->is_rescan_flag_supported(h, 4));
  ports->rescan(h, 4);
  ExtAs<clap_host_audio_ports_config_t>(host, CLAP_EXT_AUDIO_PORTS_CONFIG)->rescan(h);

  const HostCalls calls = host.calls();
  EXPECT_EQ(calls.requestRestart, 1u);
  EXPECT_EQ(calls.requestProcess, 2u);
  EXPECT_EQ(calls.requestCallback, 1u);
  ASSERT_EQ(calls.logs.size(), 2u);
  EXPECT_EQ(calls.logs[1].severity, CLAP_LOG_INFO);
  EXPECT_EQ(calls.logs[1].message, "hello");
  // logCount matches severity and message together, so the same text at CLAP_LOG_ERROR counts
  // zero.
  EXPECT_EQ(host.logCount(CLAP_LOG_HOST_MISBEHAVING, "clap_host_params is partially implemented"), 1u);
  EXPECT_EQ(host.logCount(CLAP_LOG_ERROR, "clap_host_params is partially implemented"), 0u);
  EXPECT_EQ(calls.paramsRescans, std::vector<uint32_t>{CLAP_PARAM_RESCAN_VALUES});
  ASSERT_EQ(calls.paramsClears.size(), 1u);
  EXPECT_EQ(calls.paramsClears[0].paramId, 3u);
  EXPECT_EQ(calls.paramsClears[0].flags, static_cast<uint32_t>(CLAP_PARAM_CLEAR_AUTOMATIONS));
  EXPECT_EQ(calls.paramsRequestFlush, 1u);
  EXPECT_EQ(calls.latencyChanged, 1u);
  EXPECT_EQ(calls.tailChanged, 1u);
  EXPECT_EQ(calls.stateMarkDirty, 1u);

  ASSERT_EQ(calls.presetLoadErrors.size(), 1u);
  const PresetLoadError& error = calls.presetLoadErrors[0];
  EXPECT_EQ(error.locationKind, static_cast<uint32_t>(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
  // A null location from the plug-in is kept as std::nullopt, distinct from the empty loadKey of
  // the loaded record, which stays an empty string.
  EXPECT_EQ(error.location, std::nullopt);
  EXPECT_EQ(error.loadKey, "7");
  EXPECT_EQ(error.osError, 0);
  EXPECT_EQ(error.message, "Unknown factory preset");
  ASSERT_EQ(calls.presetLoaded.size(), 1u);
  EXPECT_EQ(calls.presetLoaded[0].location, "/p/x.preset");
  EXPECT_EQ(calls.presetLoaded[0].loadKey, "");

  ASSERT_EQ(calls.guiResizeRequests.size(), 2u);
  EXPECT_EQ(calls.guiResizeRequests[1].width, 1300u);
  EXPECT_EQ(calls.guiResizeRequests[1].height, 500u);
  EXPECT_EQ(calls.guiClosed, std::vector<bool>{true});
  EXPECT_EQ(calls.audioPortsRescans, std::vector<uint32_t>{4});
  EXPECT_EQ(calls.audioPortsConfigRescans, 1u);

  // clearCalls resets both the recorded lists and the counters.
  host.clearCalls();
  EXPECT_TRUE(host.calls().logs.empty());
  EXPECT_EQ(host.calls().requestRestart, 0u);
}

TEST(Host, RecordingIsSafeFromManyThreads)
{
  Host host;
  const clap_host_t* h = host.clapHost();
  const auto* log = ExtAs<clap_host_log_t>(host, CLAP_EXT_LOG);

  // Four threads each make 500 log calls and 500 request_callback calls through the same tables, 4
  // × 500 = 2000 of each; both totals come out exact only if the recording is serialised.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(
      [&]
      {
        for (int i = 0; i < 500; ++i)
        {
          log->log(h, CLAP_LOG_DEBUG, "tick");
          h->request_callback(h);
        }
      });
  for (auto& t : threads)
    t.join();

  EXPECT_EQ(host.logCount(CLAP_LOG_DEBUG, "tick"), 2000u);
  EXPECT_EQ(host.calls().requestCallback, 2000u);
}

TEST(Host, TrackInfoHandsOutTheConfiguredRecordOrNothing)
{
  Host host;
  const clap_host_t* h = host.clapHost();
  const auto* trackInfo = ExtAs<clap_host_track_info_t>(host, CLAP_EXT_TRACK_INFO);

  // The default track info reports two audio channels with CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL set;
  // setTrackInfo replaces the record, and std::nullopt makes get return false.
  clap_track_info_t info{};
  ASSERT_TRUE(trackInfo->get(h, &info));
  EXPECT_EQ(info.audio_channel_count, 2);
  EXPECT_TRUE(info.flags & CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL);

  clap_track_info_t mono{};
  mono.flags = CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
  mono.audio_channel_count = 1;
  host.setTrackInfo(mono);
  ASSERT_TRUE(trackInfo->get(h, &info));
  EXPECT_EQ(info.audio_channel_count, 1);

  host.setTrackInfo(std::nullopt);
  EXPECT_FALSE(trackInfo->get(h, &info));
  // Every get is counted, the failing one included, giving 3.
  EXPECT_EQ(host.calls().trackInfoGets, 3u);
}

TEST(Host, ThreadCheckKnowsTheMainAndTheAudioThread)
{
  Host host;
  const clap_host_t* h = host.clapHost();
  const auto* check = ExtAs<clap_host_thread_check_t>(host, CLAP_EXT_THREAD_CHECK);

  // The thread that built the Host counts as main; with no audio thread named, any thread other
  // than main is reported as the audio thread.
  EXPECT_TRUE(check->is_main_thread(h));
  EXPECT_FALSE(check->is_audio_thread(h));
  EXPECT_FALSE(OnOtherThread([&] { return check->is_main_thread(h); }));
  EXPECT_TRUE(OnOtherThread([&] { return check->is_audio_thread(h); }));

  // A named audio thread: any other thread is neither main nor audio. The named thread
  // stays alive meanwhile, so that its id cannot be handed to the other thread.
  std::promise<void> named, checked;
  bool namedIsAudio = false;
  std::thread audio(
    [&]
    {
      // The audio thread names itself and checks is_audio_thread from inside, before signalling
      // named.
      host.setAudioThread(std::this_thread::get_id());
      namedIsAudio = check->is_audio_thread(h);
      named.set_value();
      checked.get_future().wait();
    });
  // Waiting on named guarantees the audio thread is named before the probe on another thread runs;
  // setting checked afterwards lets the named thread finish.
  named.get_future().wait();
  EXPECT_FALSE(OnOtherThread([&] { return check->is_audio_thread(h); }));
  checked.set_value();
  audio.join();
  // namedIsAudio is read only after join, so its write on the audio thread is visible here.
  EXPECT_TRUE(namedIsAudio);

  // The main thread can be moved too.
  std::thread newMain([&] {
    // setMainThread moves main to this thread; once it has run, the original thread is no longer
    // main.
    host.setMainThread(std::this_thread::get_id());
    EXPECT_TRUE(check->is_main_thread(h));
  });
  newMain.join();
  EXPECT_FALSE(check->is_main_thread(h));
  // Four is_main_thread queries were made in all: the first check, the OnOtherThread probe, the
  // one inside newMain and the last; is_audio_thread calls do not add to this count.
  EXPECT_EQ(host.calls().isMainThread, 4u);
}

TEST(Host, TimerIdsCountUpFromZeroOrTheChosenStart)
{
  Host host;
  const clap_host_t* h = host.clapHost();
  const auto* timers = ExtAs<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);

  // The out ids start at 99 so that a registration which failed to write its id would show.
  clap_id a = 99, b = 99;
  ASSERT_TRUE(timers->register_timer(h, 20, &a));
  ASSERT_TRUE(timers->register_timer(h, 16, &b));
  // Ids start at 0 and go up by one per registration; timers() maps each live id to its period in
  // milliseconds.
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(host.timers(), (std::map<clap_id, uint32_t>{{0, 20}, {1, 16}}));

  EXPECT_TRUE(timers->unregister_timer(h, 0));
  // A second unregister of the same id returns false, and only one timer remains.
  EXPECT_FALSE(timers->unregister_timer(h, 0));
  EXPECT_EQ(host.timers().size(), 1u);

  // setFirstTimerId(7) restarts the numbering, so the next registration gets 7 rather than 2.
  host.setFirstTimerId(7);
  clap_id c = 0;
  ASSERT_TRUE(timers->register_timer(h, 5, &c));
  EXPECT_EQ(c, 7u);

  host.setTimerRegistrationResult(false);
  clap_id refused = 0;
  EXPECT_FALSE(timers->register_timer(h, 5, &refused));
  // A refused registration still writes CLAP_INVALID_ID to the out id.
  EXPECT_EQ(refused, CLAP_INVALID_ID);

  const HostCalls calls = host.calls();
  // Every attempt is recorded, the refused one too, four in all, each with its accepted flag; both
  // unregister calls for id 0 are kept whether or not they succeeded.
  ASSERT_EQ(calls.timerRegistrations.size(), 4u);
  EXPECT_EQ(calls.timerRegistrations[0].periodMs, 20u);
  EXPECT_FALSE(calls.timerRegistrations[3].accepted);
  EXPECT_EQ(calls.timerUnregistrations, (std::vector<clap_id>{0, 0}));
}

TEST(Host, FileDescriptorsAreTrackedPerFd)
{
  Host host;
  const clap_host_t* h = host.clapHost();
  const auto* fd = ExtAs<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);

  // register_fd refuses an fd already registered and modify_fd one that is not; fds() maps each fd
  // to its current flags, and fdCalls keeps all five calls, refused ones included.
  EXPECT_TRUE(fd->register_fd(h, 5, CLAP_POSIX_FD_READ));
  EXPECT_FALSE(fd->register_fd(h, 5, CLAP_POSIX_FD_READ)) << "already registered";
  EXPECT_TRUE(fd->modify_fd(h, 5, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE));
  EXPECT_FALSE(fd->modify_fd(h, 6, CLAP_POSIX_FD_READ));
  EXPECT_EQ(host.fds(), (std::map<int, uint32_t>{{5, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE}}));
  EXPECT_TRUE(fd->unregister_fd(h, 5));
  EXPECT_TRUE(host.fds().empty());
  EXPECT_EQ(host.calls().fdCalls.size(), 5u);
}

TEST(HostPump, MainThreadCallbackRunsOncePerRequestBatch)
{
  Host host;
  FakePlugin fake;
  const clap_host_t* h = host.clapHost();

  // With no request pending the run returns false; two requests before one run coalesce into a
  // single on_main_thread call, and the pending state is cleared so the next run returns false
  // again.
  EXPECT_FALSE(host.RunMainThreadCallbacks(fake.raw()));
  h->request_callback(h);
  h->request_callback(h);
  EXPECT_TRUE(host.RunMainThreadCallbacks(fake.raw()));
  EXPECT_FALSE(host.RunMainThreadCallbacks(fake.raw()));
  EXPECT_EQ(fake.mainThreadCalls, 1);
}

TEST(HostPump, FireTimersCallsEachRegisteredTimerOnce)
{
  Host host;
  FakePlugin fake;
  const clap_host_t* h = host.clapHost();
  const auto* timers = ExtAs<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
  clap_id first = 0, second = 0;
  timers->register_timer(h, 20, &first);
  timers->register_timer(h, 20, &second);

  // FireTimers calls on_timer once for each registered timer, here first then second, and returns
  // how many it called.
  EXPECT_EQ(host.FireTimers(fake.raw()), 2u);
  EXPECT_EQ(fake.timerCalls, (std::vector<clap_id>{first, second}));

  // A timer unregistered by an earlier on_timer of the same round is not called.
  fake.timerCalls.clear();
  // Unregistering second from inside first's on_timer removes it from the round already under way,
  // so only one call is made and counted.
  fake.onTimer = [&](clap_id id)
  {
    if (id == first)
      timers->unregister_timer(h, second);
  };
  EXPECT_EQ(host.FireTimers(fake.raw()), 1u);
  EXPECT_EQ(fake.timerCalls, std::vector<clap_id>{first});

  // When the fake does not offer timer support, FireTimers calls nothing and returns 0.
  fake.offerTimerSupport = false;
  EXPECT_EQ(host.FireTimers(fake.raw()), 0u);
}

TEST(HostPump, PumpFiresTimersAtTheirPeriodAndServesCallbacks)
{
  Host host;
  FakePlugin fake;
  const clap_host_t* h = host.clapHost();
  const auto* timers = ExtAs<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
  clap_id id = 0;
  timers->register_timer(h, 25, &id);
  // A timer tick that asks for a main-thread callback, as a plug-in's idle handler would.
  fake.onTimer = [&](clap_id) { h->request_callback(h); };

  const auto start = std::chrono::steady_clock::now();
  // PumpFor pumps for at least the given duration, firing timers as their periods pass and serving
  // callback requests, and returns the number of timer calls made.
  const size_t fired = host.PumpFor(fake.raw(), std::chrono::milliseconds(120));
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_GE(elapsed, std::chrono::milliseconds(120));
  EXPECT_GE(fired, 1u);
  // 120 ms holds 4.8 periods of 25 ms, and 5 is the upper bound checked.
  EXPECT_LE(fired, 5u) << "a 25 ms timer fires at most 4 times in 120 ms";
  EXPECT_EQ(fake.timerCalls.size(), fired);
  // Each tick requests a callback, so at least one on_main_thread call shows that PumpFor serves
  // requests raised by its own timer calls.
  EXPECT_GE(fake.mainThreadCalls, 1);
}
