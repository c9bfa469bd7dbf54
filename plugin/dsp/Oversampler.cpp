/*
 * Maps a quality index to filter settings and emits the two-channel Oversampler once, for the
 * header's extern template declaration.
 */
#include "Oversampler.h"

namespace fenmoor
{

OversamplingQuality GetOversamplingQuality(int quality)
{
  static constexpr OversamplingQuality kQualities[] = {
    {20.0, 80.0, kMinimumPhase},  // 0
    {15.0, 96.0, kMinimumPhase},  // 1
    {10.0, 120.0, kMinimumPhase}, // 2: real time
    {5.0, 150.0, kMinimumPhase},  // 3: offline rendering
    {2.0, 180.0, kMinimumPhase},  // 4
    {2.0, 180.0, kLinearPhase},   // 5
  };
  // Any out-of-range index, negative included, falls back to index 2.
  if (quality < 0 || quality >= static_cast<int>(std::size(kQualities)))
    return kQualities[2];
  return kQualities[quality];
}

template class Oversampler<2>;

} // namespace fenmoor
