// Kestrel's editor hooks: making the graphics context at the stored display scale, the
// layout, re-applying the stored scale on opening, storing it on closing, and keeping the
// second meter's map in step with the Meter parameter.

#include "Kestrel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KestrelLayout.h"
#include "MakeGraphics.h"
#include "Preferences.h"

namespace fenmoor
{

using namespace iplug::igraphics;

namespace
{

constexpr const char* kProductWord = "kestrel";
constexpr const char* kBundleID = "audio.fenmoor.clap.kestrel";
constexpr const char* kAppGroupID = "group.audio.fenmoor.kestrel";
constexpr const char* kSharedResourcesSubPath = "kestrel";

constexpr float kMinDisplayScale = 0.5f;
constexpr float kMaxDisplayScale = 4.0f;
constexpr float kScaleTolerance = 0.0001f;

} // namespace

float Kestrel::StoredDisplayScale()
{
  float scale = 1.f;
  if (prefs::LoadDisplayScale(kProductWord, scale))
    scale = std::clamp(scale, kMinDisplayScale, kMaxDisplayScale);
  return scale;
}

void Kestrel::SetGraphicsFactory(GraphicsFactory factory)
{
  graphicsFactory = factory ? factory : &MakeGraphics;
}

void Kestrel::InitEditor()
{
  graphicsFactory = &MakeGraphics;
  SetMakeGraphicsFunc([this] { return CreateEditorGraphics(); });
  SetLayoutFunc([this](IGraphics* pGraphics) {
    // The version as the plug-in's descriptor gives it: major.minor.patch, without the "v".
    std::string version;
    GetPluginVersionStr(version);
    LayoutKestrelEditor(pGraphics, version.c_str() + (version.starts_with('v') ? 1 : 0));
  });
}

IGraphics* Kestrel::CreateEditorGraphics()
{
  IGraphics* pGraphics = graphicsFactory(*this, kEditorWidth, kEditorHeight, kEditorFPS, StoredDisplayScale());
  if (pGraphics)
  {
    pGraphics->SetBundleID(kBundleID);
    pGraphics->SetAppGroupID(kAppGroupID);
    pGraphics->SetSharedResourcesSubPath(kSharedResourcesSubPath);
  }
  return pGraphics;
}

void Kestrel::OnUIOpen()
{
  iplug::Plugin::OnUIOpen();

  IGraphics* pGraphics = GetUI();
  if (!pGraphics)
    return;

  // The stored scale wins over the one this instance remembered from its last opening.
  const float scale = StoredDisplayScale();
  if (std::fabs(scale - pGraphics->GetDrawScale()) > kScaleTolerance)
  {
    pGraphics->SetResizingInProcess(true);
    pGraphics->SetFreeScaling(false);
    pGraphics->Resize(pGraphics->Width(), pGraphics->Height(), scale, true);
    pGraphics->EndDragResize();
  }
}

void Kestrel::OnUIClose()
{
  if (IGraphics* pGraphics = GetUI())
    prefs::SaveDisplayScale(kProductWord, pGraphics->GetDrawScale()); // a failure only loses the preference
  iplug::Plugin::OnUIClose();
}

void Kestrel::OnParamChangeUI(int paramIdx, iplug::EParamSource source)
{
  iplug::Plugin::OnParamChangeUI(paramIdx, source);

  // The second meter reads what the engine sends, which follows the parameter: so does its
  // map, whether the switch, the host's automation, a state or a preset changed it.
  if (paramIdx == kMeter)
    if (IGraphics* pGraphics = GetUI())
      ApplySecondMeterMap(*pGraphics, static_cast<int>(GetParam(kMeter)->Value()));
}

} // namespace fenmoor
