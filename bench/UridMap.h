#pragma once
// A host's URID map and unmap for the LV2 benchmarks: URIs numbered from 1 in the order
// they are first asked for.

#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace kestrel::bench
{

class UridMap
{
public:
  LV2_URID Map(const char* uri)
  {
    for (size_t i = 0; i < mUris.size(); ++i)
      if (mUris[i] == uri)
        return static_cast<LV2_URID>(i + 1);
    mUris.emplace_back(uri);
    return static_cast<LV2_URID>(mUris.size());
  }
  const char* Unmap(LV2_URID id) const { return id >= 1 && id <= mUris.size() ? mUris[id - 1].c_str() : nullptr; }

  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->Map(uri); }};
  LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                         return static_cast<const UridMap*>(h)->Unmap(id);
                       }};

private:
  std::vector<std::string> mUris;
};

} // namespace kestrel::bench
