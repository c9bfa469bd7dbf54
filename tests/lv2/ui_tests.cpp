// The editor as an LV2 X11 UI under a private Xvfb: opened through the UI descriptor in a
// host window with instance-access, drawn from the host's idle calls, a knob drag reaching
// the host as port writes between touch start and end, host port values reaching the
// editor, and no editor for a host without instance-access.

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "GuiTestSupport.h"
#include "Lv2Rig.h"
#include "XvfbServer.h"

namespace kestrel_lv2_test
{
namespace
{
using kestrel_gui_test::HostWindow;
using kestrel_gui_test::Image;

constexpr uint32_t kThresholdPort = 6; // stereo: 2 main, 2 side-chain, 2 outputs, then parameters
constexpr int kThresholdX = 64, kThresholdY = 157;

/** What the UI sent the host, in order. */
struct HostRecord
{
  enum Kind
  {
    TouchStart,
    Write,
    TouchEnd
  };
  Kind kind;
  uint32_t port;
  float value;
};

class LV2EditorUI : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!kestrel_gui_test::XAvailable())
      GTEST_SKIP() << kestrel_gui_test::XUnavailableReason();
    // Every editor opens at 100 %: no display scale stored by an earlier test's resize.
    kestrel_gui_test::ForgetStoredDisplayScale();
    plugin = world.Plugin(kStereoURI);
    ASSERT_TRUE(plugin);
    instance = std::make_unique<Lv2Instance>(plugin, urids, 48000.0, 256);
    ASSERT_TRUE(*instance);
    instance->Activate();

    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), kUIURI);
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    bundlePath = bundle;
    library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    lilv_free(binary);
    lilv_free(bundle);
    lilv_uis_free(uis);
    ASSERT_TRUE(library) << dlerror();
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    ASSERT_TRUE(entry);
    descriptor = entry(0);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(entry(1), nullptr);

    window = std::make_unique<HostWindow>(650, 250);
    ASSERT_TRUE(window->display());
  }

  void TearDown() override
  {
    if (handle)
      descriptor->cleanup(handle);
    handle = nullptr;
    window.reset();
    instance.reset();
    if (library)
      dlclose(library);
  }

  /** instantiate with the features a full host gives, less those named in without. */
  LV2UI_Handle Instantiate(bool instanceAccess = true)
  {
    features.clear();
    touch = {this, [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
               static_cast<LV2EditorUI*>(h)->records.push_back(
                 {grabbed ? HostRecord::TouchStart : HostRecord::TouchEnd, port, 0.0f});
             }};
    resize = {this, [](LV2UI_Feature_Handle h, int w, int hgt) {
                auto* self = static_cast<LV2EditorUI*>(h);
                self->resizes.emplace_back(w, hgt);
                return 0;
              }};
    instanceFeature = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance->get())};
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(window->window()))};
    touchFeature = {LV2_UI__touch, &touch};
    resizeFeature = {LV2_UI__resize, &resize};
    mapFeature = {LV2_URID__map, urids.map()};
    for (LV2_Feature* f : {&parentFeature, &touchFeature, &resizeFeature, &mapFeature})
      features.push_back(f);
    if (instanceAccess)
      features.push_back(&instanceFeature);
    features.push_back(nullptr);
    auto write = [](LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
      auto* self = static_cast<LV2EditorUI*>(const_cast<void*>(c));
      ASSERT_EQ(size, sizeof(float));
      ASSERT_EQ(format, 0u);
      self->records.push_back({HostRecord::Write, port, *static_cast<const float*>(buffer)});
    };
    return descriptor->instantiate(descriptor, kStereoURI, bundlePath.c_str(), write, this, &widget,
                                   features.data());
  }

  /** The host's idle calls for a while, its window's events read between them. */
  void Idle(std::chrono::milliseconds duration)
  {
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_TRUE(idle);
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
      EXPECT_EQ(idle->idle(handle), 0);
      window->Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  Window View() const { return static_cast<Window>(reinterpret_cast<uintptr_t>(widget)); }

  Image Capture() const { return window->Capture(View(), 0, 0, 650, 250); }

  /** Calls idle (reading the host window's events between) until the UI answers that it
   *  closed; false when it never does. */
  bool IdleUntilClosed()
  {
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    for (int i = 0; i < 500; ++i)
    {
      if (idle->idle(handle) != 0)
        return true;
      if (window)
        window->Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return false;
  }

  /** Runs idle until the view has drawn (the panel is no longer black). */
  bool WaitForFrame()
  {
    for (int i = 0; i < 100; ++i)
    {
      Idle(std::chrono::milliseconds(20));
      const Image image = Capture();
      if (!image.Empty() && image.At(325, 20) != 0)
        return true;
    }
    return false;
  }

  Lv2World world;
  UridMap urids;
  const LilvPlugin* plugin = nullptr;
  std::unique_ptr<Lv2Instance> instance;
  std::unique_ptr<HostWindow> window;
  void* library = nullptr;
  const LV2UI_Descriptor* descriptor = nullptr;
  std::string bundlePath;
  LV2UI_Handle handle = nullptr;
  LV2UI_Widget widget = nullptr;
  LV2UI_Touch touch{};
  LV2UI_Resize resize{};
  LV2_Feature instanceFeature{}, parentFeature{}, touchFeature{}, resizeFeature{}, mapFeature{};
  std::vector<LV2_Feature*> features;
  std::vector<HostRecord> records;
  std::vector<std::pair<int, int>> resizes;
};

TEST_F(LV2EditorUI, OpensInTheHostWindowAndDrawsFromIdle)
{
  handle = Instantiate();
  ASSERT_TRUE(handle);
  ASSERT_TRUE(widget);
  EXPECT_EQ(window->Children(), std::vector<Window>{View()});
  ASSERT_FALSE(resizes.empty());
  EXPECT_EQ(resizes.back(), std::make_pair(650, 250));
  ASSERT_TRUE(WaitForFrame());
  const Image image = Capture();
  ASSERT_TRUE(image.WritePng(kestrel_gui_test::ArtefactDir() + "/lv2-editor.png"));
}

TEST_F(LV2EditorUI, KnobDragReachesTheHostAsPortWritesBetweenTouches)
{
  handle = Instantiate();
  ASSERT_TRUE(handle);
  ASSERT_TRUE(WaitForFrame());
  records.clear();

  window->MoveTo(kThresholdX, kThresholdY);
  Idle(std::chrono::milliseconds(30));
  window->Button(1, true);
  Idle(std::chrono::milliseconds(30));
  for (int step = 1; step <= 8; ++step)
  {
    window->MoveTo(kThresholdX, kThresholdY + 5 * step);
    Idle(std::chrono::milliseconds(20));
  }
  window->Button(1, false);
  Idle(std::chrono::milliseconds(60));

  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front().kind, HostRecord::TouchStart);
  EXPECT_EQ(records.back().kind, HostRecord::TouchEnd);
  int writes = 0;
  for (size_t i = 0; i < records.size(); ++i)
  {
    EXPECT_EQ(records[i].port, kThresholdPort) << i;
    if (i > 0 && i + 1 < records.size())
    {
      EXPECT_EQ(records[i].kind, HostRecord::Write) << i;
      ++writes;
    }
  }
  EXPECT_GT(writes, 0);
  // Dragging down turns the knob down: a threshold below its default 0 dB, within range.
  const float last = records[records.size() - 2].value;
  EXPECT_LT(last, 0.0f);
  EXPECT_GE(last, -60.0f);

  // The host echoes the write into the port: the next run takes the value without a change
  // of its own, and the latency port is untouched.
  instance->Control("threshold") = last;
  instance->Run(64);
  EXPECT_EQ(instance->Control("latency"), 0.0f);
}

TEST_F(LV2EditorUI, CornerDragAsksTheHostForANewSize)
{
  handle = Instantiate();
  ASSERT_TRUE(handle);
  ASSERT_TRUE(WaitForFrame());
  resizes.clear();

  constexpr int kCornerX = 640, kCornerY = 240;
  window->MoveTo(kCornerX, kCornerY);
  Idle(std::chrono::milliseconds(30));
  window->Button(1, true);
  Idle(std::chrono::milliseconds(30));
  for (int step = 1; step <= 6; ++step)
  {
    window->MoveTo(kCornerX + 30 * step, kCornerY + 12 * step);
    Idle(std::chrono::milliseconds(20));
  }
  window->Button(1, false);
  Idle(std::chrono::milliseconds(60));

  ASSERT_FALSE(resizes.empty());
  EXPECT_GT(resizes.back().first, 650);
  EXPECT_GT(resizes.back().second, 250);
  // The editor keeps its proportions.
  EXPECT_NEAR(static_cast<double>(resizes.back().first) / resizes.back().second, 650.0 / 250.0, 0.05);
  // The host answers through the UI's own resize interface: nothing breaks.
  const auto* hostResize = static_cast<const LV2UI_Resize*>(descriptor->extension_data(LV2_UI__resize));
  ASSERT_TRUE(hostResize);
  EXPECT_EQ(hostResize->ui_resize(handle, resizes.back().first, resizes.back().second), 0);
  Idle(std::chrono::milliseconds(40));
}

TEST_F(LV2EditorUI, HostPortValuesReachTheEditor)
{
  handle = Instantiate();
  ASSERT_TRUE(handle);
  ASSERT_TRUE(WaitForFrame());
  const Image before = window->Capture(View(), kThresholdX - 30, kThresholdY - 30, 60, 60);
  const float value = -60.0f;
  descriptor->port_event(handle, kThresholdPort, sizeof(float), 0, &value);
  Idle(std::chrono::milliseconds(150));
  const Image after = window->Capture(View(), kThresholdX - 30, kThresholdY - 30, 60, 60);
  EXPECT_GT(kestrel_gui_test::MeanAbsDiff(before, after), 1.0);
  // Anything but a float value is ignored.
  descriptor->port_event(handle, kThresholdPort, 8, 0, &value);
  descriptor->port_event(handle, 999, sizeof(float), 0, &value);
  EXPECT_TRUE(records.empty());
}

TEST_F(LV2EditorUI, HostWindowDestroyedClosesTheUI)
{
  handle = Instantiate();
  ASSERT_TRUE(handle);
  ASSERT_TRUE(WaitForFrame());
  window->DestroyWindow();
  EXPECT_TRUE(IdleUntilClosed()) << "idle tells the host the UI is gone";
  instance->Run(256);
  descriptor->cleanup(handle);
  handle = nullptr;
  EXPECT_EQ(kestrel_gui_test::XErrorCount(), 0);
}

TEST_F(LV2EditorUI, XServerGoingAwayClosesTheUIAndAudioGoesOn)
{
  // The UI opens on a server of its own, which the test kills; the test keeps no
  // connection to it (Xlib would end the test with it).
  kestrel::test::XvfbServer doomed;
  ASSERT_TRUE(doomed.Start("800x600x24")) << doomed.Error();
  window = std::make_unique<HostWindow>(650, 250);
  handle = Instantiate();
  ASSERT_TRUE(handle);
  ASSERT_TRUE(WaitForFrame());
  window->Disconnect();
  doomed.Kill();
  EXPECT_TRUE(IdleUntilClosed());
  instance->Run(256);
  descriptor->cleanup(handle);
  handle = nullptr;
}

TEST_F(LV2EditorUI, NoEditorWithoutInstanceAccess)
{
  EXPECT_EQ(Instantiate(false), nullptr);
  EXPECT_TRUE(window->Children().empty());
  // The plug-in goes on working with the host's own controls.
  instance->Control("gain") = 6.0f;
  instance->Run(64);
}

} // namespace
} // namespace kestrel_lv2_test
