#include "X11ErrorTrap.h"

namespace iplug::igraphics
{

namespace
{

X11ErrorTrap* sInnermost = nullptr;
int (*sPrevious)(Display*, XErrorEvent*) = nullptr;
int (*sPreviousIO)(Display*) = nullptr;
unsigned long sTotalTrapped = 0;

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : mDisplay(display), mOuter(sInnermost)
{
  if (!mOuter)
  {
    sPrevious = XSetErrorHandler(&X11ErrorTrap::Handler);
    sPreviousIO = XSetIOErrorHandler(&X11ErrorTrap::IOHandler);
  }
  sInnermost = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
  sInnermost = mOuter;
  if (!mOuter)
  {
    XSetErrorHandler(sPrevious);
    sPrevious = nullptr;
    XSetIOErrorHandler(sPreviousIO);
    sPreviousIO = nullptr;
  }
}

bool X11ErrorTrap::Trapped(Display* display)
{
  for (X11ErrorTrap* t = sInnermost; t; t = t->mOuter)
    if (t->mDisplay == display)
      return true;
  return false;
}

int X11ErrorTrap::IOHandler(Display* display)
{
  // A trapped connection: returning lets Xlib call the connection's exit handler, which
  // marks it broken, and return to the trapped call.
  if (Trapped(display))
    return 0;
  return sPreviousIO ? sPreviousIO(display) : 0;
}

int X11ErrorTrap::Handler(Display* display, XErrorEvent* error)
{
  // Every trap on the stack for this display records it; the innermost one first.
  bool ours = false;
  for (X11ErrorTrap* t = sInnermost; t; t = t->mOuter)
  {
    if (t->mDisplay == display)
    {
      ++t->mErrors;
      t->mLastError = error->error_code;
      ours = true;
    }
  }
  if (ours)
  {
    ++sTotalTrapped;
    return 0;
  }
  return sPrevious ? sPrevious(display, error) : 0;
}

bool X11ErrorTrap::Sync()
{
  if (mDisplay)
    XSync(mDisplay, False);
  return Failed();
}

bool X11ErrorTrap::Failed() const
{
  return mErrors > 0;
}

unsigned long X11ErrorTrap::TotalTrapped()
{
  return sTotalTrapped;
}

} // namespace iplug::igraphics
