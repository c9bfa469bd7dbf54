/*
 * Supplies the X and plug-in scaffolding for the editor-window tests. A global environment starts
 * one private Xvfb server and points HOME and XDG_CONFIG_HOME at a temporary folder named after
 * the process. An error handler counts X errors instead of letting them end the process.
 * HostWindow owns a display connection and a top-level window, reads pixels back and fakes pointer
 * and key input through XTest. EditorHost drives the plug-in's gui calls, and Loop serves the
 * editor and the window together. GuiTest clears stored preferences and the error count and loads
 * the module anew for each test.
 */
#include "GuiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <png.h>
#include <unistd.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include "XvfbServer.h"

namespace kestrel_gui_test
{

namespace fs = std::filesystem;

namespace
{

// Incremented by CountingHandler. Geometry and DamageCounter's destructor restore it after errors
// they expect.
int sXErrors = 0;
bool sXAvailable = false;
std::string sXReason = "Xvfb has not been started";
std::string sPrefsRoot;

// Logs the error to stderr and returns 0, so the error is counted and the process carries on.
// Xlib's default handler would exit instead.
int CountingHandler(Display*, XErrorEvent* error)
{
  ++sXErrors;
  char text[128] = {};
  XGetErrorText(error->display, error->error_code, text, sizeof(text));
  std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, static_cast<int>(error->request_code),
               static_cast<int>(error->minor_code), error->resourceid);
  return 0;
}

bool XvfbInstalled()
{
  const char* path = std::getenv("PATH");
  // With no PATH set, the usual binary folders are searched. Empty entries are skipped.
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/Xvfb").c_str(), X_OK) == 0)
      return true;
  return false;
}

/**
 * One private X server for the program, and a private preferences folder: the editor
 * stores its display scale there, and no test may see a scale another left behind, nor
 * touch the user's own.
 */
class GuiEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    // The folder is named after the process id, so test processes running side by side each get
    // their own. HOME and XDG_CONFIG_HOME point into it before any editor reads its preferences.
    sPrefsRoot = (fs::temp_directory_path() / ("kestrel-gui-" + std::to_string(::getpid()))).string();
    fs::create_directories(sPrefsRoot);
    ::setenv("HOME", sPrefsRoot.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (sPrefsRoot + "/config").c_str(), 1);

    // Without Xvfb, sXAvailable stays false and the reason below is kept for skipping the tests,
    // rather than failing them.
    if (!XvfbInstalled())
    {
      sXReason = "Xvfb is not installed (scripts/install-deps.sh installs it): editor-window tests skipped";
      return;
    }
    // Installed but not starting is a fault of the machine the tests must report.
    ASSERT_TRUE(mServer.Start("1280x1024x24")) << "Xvfb did not start: " << mServer.Error();
    sXAvailable = true;
    // The handler is installed only once the server is running.
    XSetErrorHandler(&CountingHandler);
  }

  void TearDown() override
  {
    mServer.Stop();
    sXAvailable = false;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ignored;
    fs::remove_all(sPrefsRoot, ignored);
  }

private:
  kestrel::test::XvfbServer mServer;
};

// Registers the environment during static initialisation, before the tests run. Google Test takes
// ownership of the object.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

bool XAvailable() { return sXAvailable; }
const std::string& XUnavailableReason() { return sXReason; }
int XErrorCount() { return sXErrors; }
void ResetXErrors() { sXErrors = 0; }

void ForgetStoredDisplayScale()
{
  std::error_code ignored;
  fs::remove_all(sPrefsRoot + "/config", ignored);
  // Removes both the XDG folder and a .config folder under HOME, where preferences could land if
  // XDG_CONFIG_HOME were not used.
  fs::remove_all(sPrefsRoot + "/.config", ignored);
}

std::string ArtefactDir()
{
  // Created if missing. A failure is ignored here and surfaces later, when a file cannot be
  // written there.
  const fs::path dir = fs::path(KESTREL_GUI_ARTEFACT_DIR);
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  return dir.string();
}

// ---------------------------------------------------------------------------------------

bool Image::WritePng(const std::string& path) const
{
  if (Empty())
    return false;
  // Each pixel holds 0xRRGGBB and is unpacked into three bytes in red, green, blue order.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < pixels.size(); ++i)
  {
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng the rows are packed at width × 3 bytes.
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

double MeanAbsDiff(const Image& a, const Image& b)
{
  // Only the region both images share is compared.
  const int w = std::min(a.width, b.width);
  const int h = std::min(a.height, b.height);
  // When there is nothing to compare, the result is 255, the largest possible difference, so a
  // missing capture never passes as similar.
  if (w <= 0 || h <= 0 || a.Empty() || b.Empty())
    return 255.0;
  double sum = 0.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const uint32_t p = a.At(x, y);
      const uint32_t q = b.At(x, y);
      for (int shift : {16, 8, 0})
        sum += std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff));
    }
  // The average runs over every channel of every pixel. A 1 × 1 pair whose red differs by 30 gives
  // 30 / 3 = 10.
  return sum / (3.0 * w * h);
}

// ---------------------------------------------------------------------------------------

HostWindow::HostWindow(int width, int height, int x, int y) : mX(x), mY(y)
{
  mDisplay = XOpenDisplay(nullptr);
  // Without a connection no window is created, and mWindow keeps its initial value.
  if (!mDisplay)
    return;
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(mDisplay, screen);
  attrs.override_redirect = True; // no window manager: placed exactly where asked
  // Structure events of the window and of its children, such as the view being created or resized,
  // reach Drain.
  attrs.event_mask = StructureNotifyMask | SubstructureNotifyMask;
  mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
  XMapWindow(mDisplay, mWindow);
  // The sync makes sure the window exists and is mapped on the server before the constructor
  // returns.
  XSync(mDisplay, False);
}

void HostWindow::Disconnect()
{
  if (!mDisplay)
    return;
  // RetainPermanent keeps this connection's resources, including the window, on the server after
  // the connection closes. mDisplay is cleared, so the destructor then does nothing.
  XSetCloseDownMode(mDisplay, RetainPermanent);
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

void HostWindow::SetMapped(bool mapped)
{
  if (mapped)
    XMapWindow(mDisplay, mWindow);
  else
    XUnmapWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
}

HostWindow::~HostWindow()
{
  if (!mDisplay)
    return;
  if (mWindow)
    XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
}

void HostWindow::Drain()
{
  if (!mDisplay)
    return;
  // Reads every queued event without blocking and hands each one to onEvent, if set.
  while (XPending(mDisplay) > 0)
  {
    XEvent e;
    XNextEvent(mDisplay, &e);
    if (onEvent)
      onEvent(e);
  }
}

DamageCounter::DamageCounter(HostWindow& host, Window target) : mHost(host)
{
  int errorBase = 0;
  // Without the Damage extension no damage object is made, and the count stays 0.
  if (!XDamageQueryExtension(host.display(), &mEventBase, &errorBase))
    return;
  mDamage = XDamageCreate(host.display(), target, XDamageReportRawRectangles);
  XSync(host.display(), False);
  // Pending events are drained before the handler is set, so only damage reported after this point
  // is counted. onEvent holds a single handler, so a host can have only one counter at a time.
  host.Drain();
  host.onEvent = [this](const XEvent& e) {
    if (e.type == mEventBase + XDamageNotify)
      ++mCount;
  };
}

DamageCounter::~DamageCounter()
{
  mHost.onEvent = nullptr;
  if (!mDamage)
    return;
  // The window may be gone by now, and the damage object with it.
  const int before = sXErrors;
  XDamageDestroy(mHost.display(), mDamage);
  XSync(mHost.display(), False);
  // Restoring the count after the sync means a failed destroy is not reported as an X error.
  sXErrors = before;
}

void HostWindow::Resize(int width, int height)
{
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(mDisplay, False);
}

void HostWindow::DestroyWindow()
{
  // mWindow is set to 0 afterwards, so Children and the destructor skip the window.
  if (!mWindow)
    return;
  XDestroyWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
  mWindow = 0;
}

std::vector<Window> HostWindow::Children() const
{
  std::vector<Window> out;
  if (!mWindow)
    return out;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count))
  {
    // XQueryTree lists children in stacking order, bottom first.
    out.assign(children, children + count);
    if (children)
      XFree(children);
  }
  return out;
}

bool HostWindow::Geometry(Window w, int& width, int& height, bool& viewable) const
{
  // A window that vanished must not raise an error on the test's connection.
  XSync(mDisplay, False);
  // The first sync has flushed earlier requests, so their errors were already counted before this
  // baseline.
  const int before = sXErrors;
  XWindowAttributes attrs{};
  const Status ok = XGetWindowAttributes(mDisplay, w, &attrs);
  // The second sync makes any error from this query arrive now. On failure the count is restored
  // and the outputs are left untouched.
  XSync(mDisplay, False);
  if (!ok || sXErrors != before)
  {
    sXErrors = before;
    return false;
  }
  width = attrs.width;
  height = attrs.height;
  viewable = attrs.map_state == IsViewable;
  return true;
}

Image HostWindow::Capture(Window w, int x, int y, int width, int height) const
{
  Image out;
  // Only a viewable window, and only the part of it inside this window and on screen, can
  // be read back without an error.
  int winW = 0, winH = 0, hostW = 0, hostH = 0;
  bool viewable = false, hostViewable = false;
  if (!Geometry(w, winW, winH, viewable) || !viewable || !Geometry(mWindow, hostW, hostH, hostViewable))
    return out;
  // The size first shrinks to what fits from (x, y) within both the target window and the host
  // window.
  width = std::min({width, winW - x, hostW - x});
  height = std::min({height, winH - y, hostH - y});
  const int screenW = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
  const int screenH = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
  // It then shrinks to the screen. With the host at mX = 1200 on a 1280-wide screen, x = 0 and
  // width 200 become a width of 80.
  width = std::min(width, screenW - mX - x);
  height = std::min(height, screenH - mY - y);
  if (width <= 0 || height <= 0)
    return out;
  XImage* image = XGetImage(mDisplay, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
  if (!image)
    return out;
  out.width = width;
  out.height = height;
  out.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      out.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xffffffu);
  XDestroyImage(image);
  return out;
}

void HostWindow::MoveTo(int x, int y)
{
  // x and y are relative to the host window. Adding its origin gives screen coordinates, which
  // holds because override_redirect placed the window exactly at (mX, mY).
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), mX + x, mY + y, CurrentTime);
  XFlush(mDisplay);
}

void HostWindow::MoveBy(int dx, int dy)
{
  // The move is relative to the pointer's current position, not to the window.
  XTestFakeRelativeMotionEvent(mDisplay, dx, dy, CurrentTime);
  XFlush(mDisplay);
}

void HostWindow::Button(unsigned button, bool press)
{
  XTestFakeButtonEvent(mDisplay, button, press ? True : False, CurrentTime);
  XFlush(mDisplay);
}

void HostWindow::Click(unsigned button, int x, int y)
{
  MoveTo(x, y);
  // Press and release are sent back to back, with no loop serving between them.
  Button(button, true);
  Button(button, false);
}

void HostWindow::Key(unsigned keysym, bool press)
{
  const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
  XTestFakeKeyEvent(mDisplay, code, press ? True : False, CurrentTime);
  XFlush(mDisplay);
}

// ---------------------------------------------------------------------------------------

EditorHost::EditorHost(khost::Module& module, Services services)
{
  // CallbackOnly turns off the timer and fd host extensions.
  if (services == Services::CallbackOnly)
  {
    host.disable(khost::HostExtension::TimerSupport);
    host.disable(khost::HostExtension::PosixFdSupport);
  }
  plugin = khost::Plugin::Create(module, host, kPluginId);
  // gui is set only after a successful init, so a failed create or init leaves it null, which
  // MakeHost checks.
  if (plugin && plugin->init())
    gui = plugin->gui();
}

EditorHost::~EditorHost()
{
  if (plugin)
    plugin->destroy();
}

clap_window_t EditorHost::X11Window(unsigned long id)
{
  clap_window_t w{};
  w.api = CLAP_WINDOW_API_X11;
  w.x11 = id;
  return w;
}

// false asks for an embedded window, not a floating one.
bool EditorHost::Create() const { return gui->create(plugin->raw(), CLAP_WINDOW_API_X11, false); }

bool EditorHost::SetParent(Window parent) const
{
  const clap_window_t w = X11Window(parent);
  return gui->set_parent(plugin->raw(), &w);
}

bool EditorHost::Show() const { return gui->show(plugin->raw()); }
bool EditorHost::Hide() const { return gui->hide(plugin->raw()); }
void EditorHost::Destroy() const { gui->destroy(plugin->raw()); }
bool EditorHost::GetSize(uint32_t& width, uint32_t& height) const { return gui->get_size(plugin->raw(), &width, &height); }
bool EditorHost::SetSize(uint32_t width, uint32_t height) const { return gui->set_size(plugin->raw(), width, height); }
bool EditorHost::SetScale(double scale) const { return gui->set_scale(plugin->raw(), scale); }

// ---------------------------------------------------------------------------------------

void Loop::Add(EditorHost& editor) { mLoop.add(editor.host, editor.plugin->raw()); }
void Loop::Remove(EditorHost& editor) { mLoop.remove(editor.plugin->raw()); }
void Loop::Watch(HostWindow& window)
{
  HostWindow* w = &window;
  // The watch keeps a raw pointer to the window, so the window must be unwatched before it is
  // freed, as EditorWindow::TearDown does.
  mLoop.watch(window.fd(), [w] { w->Drain(); });
}
void Loop::Unwatch(HostWindow& window) { mLoop.unwatch(window.fd()); }

// ---------------------------------------------------------------------------------------

void GuiTest::SetUp()
{
  // A fresh preferences folder: no stored display scale from an earlier test.
  ForgetStoredDisplayScale();
  ResetXErrors();
  std::string error;
  // On failure, the loader's error text becomes the assertion message. TearDown releases the
  // module after each test.
  module = khost::Module::Load(KESTREL_MODULE_PATH, &error);
  ASSERT_TRUE(module) << error;
}

void GuiTest::TearDown() { module.reset(); }

} // namespace kestrel_gui_test
