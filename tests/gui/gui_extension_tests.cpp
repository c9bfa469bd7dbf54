// The gui extension of the built module as a host sees it before any window exists: which
// windows it accepts, the size rules, and sizes and scales given before the parent.

#include <cmath>
#include <limits>

#include "GuiTestSupport.h"

namespace kestrel_gui_test
{
namespace
{

// Each test gets one plug-in instance with its gui extension, built from the module the base
// fixture provides, so the base setup has to run first.
class GuiExtension : public GuiTest
{
protected:
  void SetUp() override
  {
    GuiTest::SetUp();
    // A fatal failure in the base setup means the module may not be usable, so the editor is not
    // built at all.
    if (HasFatalFailure())
      return;
    editor = std::make_unique<EditorHost>(*module);
    ASSERT_TRUE(editor->plugin);
    // Every test calls through gui(), which dereferences this pointer, so a missing extension has
    // to stop the test here.
    ASSERT_NE(editor->gui, nullptr) << "the plug-in has an editor: clap.gui must be answered";
  }
  void TearDown() override
  {
    // The instance is released before the base fixture tears down, while everything that fixture
    // holds still exists.
    editor.reset();
    GuiTest::TearDown();
  }

  // Direct access to the raw plug-in and its gui table, for calls where the exact arguments
  // matter, such as null pointers or a floating flag.
  const clap_plugin_t* raw() const { return editor->plugin->raw(); }
  const clap_plugin_gui_t& gui() const { return *editor->gui; }

  std::unique_ptr<EditorHost> editor;
};

TEST_F(GuiExtension, OnlyEmbeddedX11WindowsAreSupported)
{
  struct Case
  {
    const char* api;
    bool floating;
    bool supported;
  };
  // Only the exact lowercase "x11" for an embedded window is accepted: letter case, a trailing
  // space, an empty string, a null api and a floating x11 window are all refused.
  const Case cases[] = {
    {"x11", false, true},      {"x11", true, false},    {"cocoa", false, false},  {"win32", false, false},
    {"wayland", false, false}, {"X11", false, false},   {"x11 ", false, false},   {"", false, false},
    {nullptr, false, false},   {nullptr, true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.api ? c.api : "(null)");
    EXPECT_EQ(gui().is_api_supported(raw(), c.api, c.floating), c.supported) << "floating " << c.floating;
    // create gives the same answer and builds nothing: no window, no timer, no descriptor.
    const auto timersBefore = editor->host.timers();
    // create answers the same as is_api_supported; a successful one is destroyed at once so the
    // next case starts with no gui, and the timer snapshot shows create added none.
    EXPECT_EQ(gui().create(raw(), c.api, c.floating), c.supported);
    if (c.supported)
      gui().destroy(raw());
    EXPECT_EQ(editor->host.timers(), timersBefore);
    EXPECT_TRUE(editor->host.fds().empty());
  }

  const char* api = "untouched";
  bool floating = true;
  // A fixed-size editor as far as these host queries go: no preferred api, no resizing, no hints
  // and no transient window; suggest_title is only required not to fail, even with null.
  EXPECT_FALSE(gui().get_preferred_api(raw(), &api, &floating));
  EXPECT_FALSE(gui().can_resize(raw()));
  clap_gui_resize_hints_t hints{};
  EXPECT_FALSE(gui().get_resize_hints(raw(), &hints));
  EXPECT_FALSE(gui().set_transient(raw(), nullptr));
  gui().suggest_title(raw(), "Track 1");
  gui().suggest_title(raw(), nullptr);
}

TEST_F(GuiExtension, RefusedParentsChangeNothing)
{
  ASSERT_TRUE(editor->Create());
  // Refused: a null window, and any window whose api is not X11 (null included), even with a
  // nonzero id.
  EXPECT_FALSE(gui().set_parent(raw(), nullptr));
  for (const char* api : {"cocoa", "win32", "wayland", static_cast<const char*>(nullptr)})
  {
    clap_window_t w = EditorHost::X11Window(0x400001);
    w.api = api;
    EXPECT_FALSE(gui().set_parent(raw(), &w)) << (api ? api : "(null)");
  }
  // An X11 window id of 0 is no window.
  const clap_window_t none = EditorHost::X11Window(0);
  EXPECT_FALSE(gui().set_parent(raw(), &none));
  // No parent known: show has nothing to open.
  EXPECT_FALSE(editor->Show());
  // Hide succeeds with nothing open, and nothing gets watched.
  EXPECT_TRUE(editor->Hide());
  EXPECT_TRUE(editor->host.fds().empty());
}

TEST_F(GuiExtension, AdjustSizeClampsIntoTheEditorLimits)
{
  struct Case
  {
    uint32_t w, h, wantW, wantH;
  };
  // Width and height are clamped independently into 216..1950 and 83..750, so the aspect ratio is
  // not kept: 100x1000 gives 216x750, 5000x40 gives 1950x83, 0x0 gives the minimum and UINT32_MAX
  // gives the maximum.
  const Case cases[] = {
    {100, 1000, 216, 750}, {650, 250, 650, 250},   {216, 83, 216, 83},         {1950, 750, 1950, 750},
    {0, 0, 216, 83},       {5000, 40, 1950, 83},   {UINT32_MAX, UINT32_MAX, 1950, 750},
  };
  for (const Case& c : cases)
  {
    uint32_t w = c.w, h = c.h;
    EXPECT_TRUE(gui().adjust_size(raw(), &w, &h));
    EXPECT_EQ(w, c.wantW) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.wantH) << c.w << " x " << c.h;
  }
  uint32_t w = 1;
  // A null for either out pointer fails, and w stays 1, untouched.
  EXPECT_FALSE(gui().adjust_size(raw(), &w, nullptr));
  EXPECT_FALSE(gui().adjust_size(raw(), nullptr, &w));
  EXPECT_EQ(w, 1u);
}

TEST_F(GuiExtension, SizeAndScaleBeforeAnyWindowAreKept)
{
  // Before create, get_size answers the default 650x250.
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 650u);
  EXPECT_EQ(h, 250u);
  EXPECT_FALSE(gui().get_size(raw(), nullptr, &h));

  ASSERT_TRUE(editor->Create());
  EXPECT_TRUE(editor->SetScale(2.0));
  EXPECT_TRUE(editor->SetSize(975, 375));
  // The size reported is the one set, 975x375, not multiplied by the scale of 2.
  ASSERT_TRUE(editor->GetSize(w, h));
  EXPECT_EQ(w, 975u);
  EXPECT_EQ(h, 375u);

  // A scale that is no positive number is refused.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(editor->SetScale(bad)) << bad;
}

// A plain test, because it loads its own module and builds one EditorHost for each kind of host
// services.
TEST(GuiExtensionTable, PosixFdSupportIsAnsweredOnlyToHostsThatOfferIt)
{
  std::string error;
  auto module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  ASSERT_TRUE(module) << error;
  for (auto services : {EditorHost::Services::TimersAndFds, EditorHost::Services::CallbackOnly})
  {
    EditorHost editor(*module, services);
    ASSERT_NE(editor.gui, nullptr);
    // Both plug-in extensions are answered only to a host offering timers and descriptors; such a
    // host also sees exactly one timer registered.
    const bool offered = services == EditorHost::Services::TimersAndFds;
    EXPECT_EQ(editor.plugin->posixFdSupport() != nullptr, offered);
    EXPECT_EQ(editor.plugin->timerSupport() != nullptr, offered);
    // The idle timer runs either way; through timer-support only when offered.
    EXPECT_EQ(editor.host.timers().size(), offered ? 1u : 0u);
  }
}

} // namespace
} // namespace kestrel_gui_test
