// The LV2 state extension: the state is one property, the plug-in's state chunk (the same
// bytes a CLAP host stores), saved as an atom:Chunk and restored whole or not at all.

#include <cstring>

#include "IPlugByteChunk.h"
#include "IPlugLV2.h"

namespace iplug
{

namespace
{
/** Chunks longer than this are refused rather than read. */
constexpr size_t kMaxStateBytes = 1 << 20;
} // namespace

LV2_State_Status IPlugLV2::SaveState(LV2_State_Store_Function store, LV2_State_Handle handle)
{
  if (!store || !mMap)
    return LV2_STATE_ERR_UNKNOWN;
  IByteChunk chunk;
  if (!SerializeState(chunk))
    return LV2_STATE_ERR_UNKNOWN;
  return store(handle, mChunkKey, chunk.GetData(), static_cast<size_t>(chunk.Size()), mChunkType,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status IPlugLV2::RestoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
  if (!retrieve || !mMap)
    return LV2_STATE_ERR_UNKNOWN;
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* data = retrieve(handle, mChunkKey, &size, &type, &flags);
  if (!data)
    return LV2_STATE_ERR_NO_PROPERTY;
  if (type != mChunkType)
    return LV2_STATE_ERR_BAD_TYPE;
  if (size == 0 || size > kMaxStateBytes)
    return LV2_STATE_ERR_UNKNOWN;

  IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));

  // A state that does not fit is refused whole: the previous values come back.
  IByteChunk previous;
  SerializeState(previous);
  const int pos = UnserializeState(chunk, 0);
  if (pos < 0 || pos != chunk.Size())
  {
    UnserializeState(previous, 0);
    return LV2_STATE_ERR_UNKNOWN;
  }
  OnRestoreState();
  return LV2_STATE_SUCCESS;
}

} // namespace iplug
