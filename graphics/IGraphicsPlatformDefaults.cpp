// Graphics context: what a platform without a facility reports.

#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Platform defaults: what a platform without the facility reports

ECursor IGraphics::SetMouseCursor(ECursor cursorType)
{
  // Only records the cursor kind. The previous kind is returned so a caller can restore it.
  const ECursor previous = mCursorType;
  mCursorType = cursorType;
  return previous;
}

bool IGraphics::GetTextFromClipboard(std::string& str)
{
  // The string is emptied so the caller never reads stale text. The false return means no
  // clipboard.
  str.clear();
  return false;
}

bool IGraphics::SetTextInClipboard(const char*)
{
  return false;
}

EMsgBoxResult IGraphics::ShowMessageBox(const char*, const char*, EMsgBoxType,
                                        IMsgBoxCompletionHandlerFunc completionHandler)
{
  // Captures and their gestures are ended first. A completion handler, if one is given, is called
  // at once with Cancel, matching the return value.
  ReleaseMouseCapture();
  if (completionHandler)
    completionHandler(EMsgBoxResult::Cancel);
  return EMsgBoxResult::Cancel;
}

void IGraphics::PromptForFile(std::string& fileName, std::string& path, EFileAction, const char*,
                              IFileDialogCompletionHandlerFunc)
{
  // Empty strings mean nothing was chosen. The completion handler is never called.
  fileName.clear();
  path.clear();
}

void IGraphics::PromptForDirectory(std::string& dir, IFileDialogCompletionHandlerFunc)
{
  dir.clear();
}

bool IGraphics::PromptForColor(IColor&, const char*, IColorPickerHandlerFunc)
{
  return false;
}

bool IGraphics::OpenURL(const char*, const char*, const char*, const char*)
{
  return false;
}

EResourceLocation IGraphics::LocateResource(const char*, const char*, std::string& path)
{
  // With path emptied and NotFound returned, LoadBitmap finds no file at any scale.
  path.clear();
  return EResourceLocation::NotFound;
}

PlatformFontPtr IGraphics::LoadPlatformFont(const char*, const char*)
{
  // A null font makes LoadFont return false.
  return nullptr;
}

} // namespace iplug::igraphics
