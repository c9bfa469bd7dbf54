#pragma once
// The Kestrel compressor plug-in.

#include "IPlugCLAP.h"
#include "KestrelConfig.h"

namespace fenmoor
{

class Kestrel final : public iplug::Plugin
{
public:
  explicit Kestrel(const iplug::InstanceInfo& info);
  ~Kestrel() override;

private:
  void InitParameters();
};

} // namespace fenmoor
