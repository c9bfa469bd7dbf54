#include "IGraphicsEditorDelegate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace iplug::igraphics
{

IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
  // The plug-in's own hooks are gone by now: only the view and the context are taken down.
  if (mGraphics)
  {
    mClosing = true;
    mGraphics->CloseWindow();
    mGraphics.reset();
  }
}

// -------------------------------------------------------------------------------------
// Editor window

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  // An open editor is always discarded first; a closed one has nothing to close.
  if (mGraphics && !mClosing)
    CloseWindow();

  if (!mGraphics)
  {
    mGraphics.reset(CreateGraphics());
    if (mGraphics && mLastWidth != 0 && mLastHeight != 0 && mLastScale != 0.f)
      mGraphics->Resize(mLastWidth, mLastHeight, mLastScale, true);
  }

  if (!mGraphics)
    return nullptr;
  void* pView = mGraphics->OpenWindow(pParent);
  // A scale the host gave before there was a window (or for an earlier one) holds here too.
  if (pView && mScreenScale > 0.f && mGraphics)
    mGraphics->SetScreenScale(mScreenScale);
  return pView;
}

void IGEditorDelegate::CloseWindow()
{
  if (mClosing)
    return;

  mClosing = true;
  OnUIClose();
  if (mGraphics)
  {
    mLastWidth = mGraphics->Width();
    mLastHeight = mGraphics->Height();
    mLastScale = mGraphics->GetDrawScale();
    mGraphics->CloseWindow();
    mGraphics.reset();
  }
  mWindowLost = false;
  mClosing = false;
}

void IGEditorDelegate::OnEditorWindowLost()
{
  if (mGraphics)
    mWindowLost = true;
}

bool IGEditorDelegate::ReleaseLostWindow()
{
  if (!mWindowLost)
    return false;
  mWindowLost = false;
  if (mGraphics)
    CloseWindow();
  return true;
}

void IGEditorDelegate::OnParentWindowResize(int width, int height)
{
  IGraphics* pGraphics = mGraphics.get();
  if (!pGraphics)
    return;

  const float p = pGraphics->GetPlatformWindowScale();
  const float fw = static_cast<float>(width) / p;
  const float fh = static_cast<float>(height) / p;

  // Size mode (and editors that lay themselves out again) take the window's size as is.
  if (pGraphics->GetResizerMode() == EUIResizerMode::Size || pGraphics->GetLayoutOnResize())
  {
    pGraphics->Resize(static_cast<int>(fw), static_cast<int>(fh), 1.f, false);
    return;
  }

  // Scale mode: find a draw scale at which the editor's own size gives exactly the
  // window's size.
  const int ew = pGraphics->Width();
  const int eh = pGraphics->Height();
  const float minScale = pGraphics->GetMinScale();
  const float maxScale = pGraphics->GetMaxScale();

  // The window the context makes at scale s (its size in points, then in window pixels by
  // the one rounding rule) is exactly the host's.
  auto fits = [&](float s) {
    return s == std::clamp(s, minScale, maxScale) &&
           ScaledPixels(static_cast<int>(s * static_cast<float>(ew)), p) == width &&
           ScaledPixels(static_cast<int>(s * static_cast<float>(eh)), p) == height;
  };

  // The smallest size in points that maps onto the window's pixels (or the nearest below).
  auto logical = [p](float f, int pixels) {
    const float base = std::floor(f);
    for (float l = std::max(base - 1.f, 1.f); l <= base + 1.f; l += 1.f)
      if (ScaledPixels(static_cast<int>(l), p) == pixels)
        return l;
    return base;
  };
  const float lw = logical(fw, width);
  const float lh = logical(fh, height);

  float scale = 0.f;
  bool found = false;
  if (fits(pGraphics->GetDrawScale()))
  {
    scale = pGraphics->GetDrawScale();
    found = true;
  }
  else if (ew > 0 && eh > 0)
  {
    const float c = std::clamp(std::max(lw / static_cast<float>(ew), lh / static_cast<float>(eh)),
                               minScale, maxScale);
    for (const float candidate : {c, std::nextafter(c, 0.f), std::nextafter(c, std::numeric_limits<float>::infinity())})
    {
      if (fits(candidate))
      {
        scale = candidate;
        found = true;
        break;
      }
    }
  }

  if (found)
    pGraphics->Resize(ew, eh, scale, false);
  else
    pGraphics->Resize(static_cast<int>(fw), static_cast<int>(fh), 1.f, false);
}

bool IGEditorDelegate::OnKeyDown(const IKeyPress& key)
{
  if (!mGraphics)
    return false;
  float x = 0.f;
  float y = 0.f;
  mGraphics->GetMouseLocation(x, y);
  return mGraphics->OnKeyDown(x, y, key);
}

bool IGEditorDelegate::OnKeyUp(const IKeyPress& key)
{
  if (!mGraphics)
    return false;
  float x = 0.f;
  float y = 0.f;
  mGraphics->GetMouseLocation(x, y);
  return mGraphics->OnKeyUp(x, y, key);
}

// -------------------------------------------------------------------------------------
// Plug-in to editor

void IGEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (!mGraphics)
    return;
  if (IControl* pControl = mGraphics->GetControlWithTag(ctrlTag))
    pControl->SetValueFromDelegate(normalizedValue, 0);
}

void IGEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  if (!mGraphics)
    return;
  if (IControl* pControl = mGraphics->GetControlWithTag(ctrlTag))
    pControl->OnMsgFromDelegate(msgTag, dataSize, pData);
}

void IGEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  if (!mGraphics)
    return;
  mGraphics->ForStandardControlsFunc([&msg](IControl* c) {
    if (c->GetWantsMidi())
      c->OnMidi(msg);
  });
  OnMidiMsgUI(msg);
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* pParam = GetParam(paramIdx);
  if (!pParam)
    return;

  if (mGraphics)
  {
    // ToNormalized snaps a stepped value to its grid and clamps it to the range.
    if (!normalized)
      value = std::clamp(pParam->ToNormalized(value), 0.0, 1.0);

    // While the user holds any control of this parameter, every control of it keeps the
    // user's value: several controls of one parameter (the layers of a knob) must never
    // show different values because only the one in the user's hand ignored the update.
    bool held = false;
    mGraphics->ForControlWithParam(paramIdx, [this, &held](IControl* c) {
      held = held || mGraphics->ControlIsCaptured(c);
    });

    if (!held)
    {
      mGraphics->ForStandardControlsFunc([paramIdx, value](IControl* c) {
        for (int v = 0; v < c->NVals(); ++v)
          if (c->GetParamIdx(v) == paramIdx)
            c->SetValueFromDelegate(value, v);
      });
    }
  }

  OnParamChangeUI(paramIdx, kDelegate);
}

// -------------------------------------------------------------------------------------
// Editor size

bool IGEditorDelegate::SerializeEditorSize(IByteChunk& data) const
{
  int32_t width = mGraphics ? mGraphics->Width() : mLastWidth;
  int32_t height = mGraphics ? mGraphics->Height() : mLastHeight;
  float scale = mGraphics ? mGraphics->GetDrawScale() : mLastScale;

  const int start = data.Size();
  data.Put(&width);
  data.Put(&height);
  data.Put(&scale);
  return data.Size() == start + kEditorSizeRecordBytes;
}

int IGEditorDelegate::UnserializeEditorSize(const IByteChunk& data, int startPos)
{
  int32_t width = 0;
  int32_t height = 0;
  float scale = 0.f;

  int pos = data.Get(&width, startPos);
  pos = pos < 0 ? -1 : data.Get(&height, pos);
  pos = pos < 0 ? -1 : data.Get(&scale, pos);

  if (!mGraphics)
  {
    mLastWidth = width;
    mLastHeight = height;
    mLastScale = scale;
  }
  else if (width != 0 && height != 0 && scale != 0.f)
  {
    mGraphics->Resize(width, height, scale, true);
  }

  return pos;
}

bool IGEditorDelegate::SerializeEditorState(IByteChunk& chunk) const
{
  return SerializeEditorSize(chunk);
}

int IGEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  return UnserializeEditorSize(chunk, startPos);
}

void IGEditorDelegate::SetScreenScale(float scale)
{
  if (std::isfinite(scale) && scale > 0.f)
    mScreenScale = scale;
  if (mGraphics)
    mGraphics->SetScreenScale(scale);
}

IGraphics* IGEditorDelegate::CreateGraphics()
{
  return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr;
}

void IGEditorDelegate::LayoutUI(IGraphics* pGraphics)
{
  if (mLayoutFunc)
    mLayoutFunc(pGraphics);
}

} // namespace iplug::igraphics
