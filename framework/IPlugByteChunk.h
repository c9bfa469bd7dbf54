#pragma once
// IByteChunk: a growable byte buffer for state and presets. Values are appended and read
// as their raw in-memory (little-endian) bytes at a moving position; nothing is added
// between them.

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace iplug
{

class IByteChunk
{
public:
  /** Storage grows in steps of this many bytes. */
  static constexpr int kGranularity = 4096;

  IByteChunk() = default;

  /** Appends sizeof(T) bytes. Returns the new size (unchanged when memory ran out). */
  template <class T>
  int Put(const T* pValue)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(pValue, static_cast<int>(sizeof(T)));
  }

  /** Reads sizeof(T) bytes at startPos. Returns the position after them, or -1 (value
   *  untouched) when they do not lie wholly within the chunk. */
  template <class T>
  int Get(T* pValue, int startPos) const
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(pValue, static_cast<int>(sizeof(T)), startPos);
  }

  /** Appends size bytes (none for a null pointer or size <= 0). Returns the new size. */
  int PutBytes(const void* pData, int size)
  {
    if (!pData || size <= 0)
      return Size();
    const int oldSize = Size();
    if (Resize(oldSize + static_cast<int64_t>(size)) != oldSize + static_cast<int64_t>(size))
      return oldSize;
    std::memcpy(mBytes.data() + oldSize, pData, static_cast<size_t>(size));
    return Size();
  }

  /** Reads size bytes at startPos; -1 (buffer untouched) on overrun or bad arguments. */
  int GetBytes(void* pBuf, int size, int startPos) const
  {
    if (!pBuf || size < 0 || startPos < 0)
      return -1;
    const int64_t endPos = static_cast<int64_t>(startPos) + size;
    if (endPos > Size())
      return -1;
    if (size > 0)
      std::memcpy(pBuf, mBytes.data() + startPos, static_cast<size_t>(size));
    return static_cast<int>(endPos);
  }

  /** Appends a 32-bit length n and the n bytes of str without terminator. */
  int PutStr(const char* str)
  {
    const size_t len = str ? std::strlen(str) : 0;
    const int32_t n = len > static_cast<size_t>(INT32_MAX / 2) ? INT32_MAX / 2 : static_cast<int32_t>(len);
    const int oldSize = Size();
    if (Resize(oldSize + static_cast<int64_t>(sizeof(n)) + n) != oldSize + static_cast<int64_t>(sizeof(n)) + n)
      return oldSize;
    std::memcpy(mBytes.data() + oldSize, &n, sizeof(n));
    if (n > 0)
      std::memcpy(mBytes.data() + oldSize + sizeof(n), str, static_cast<size_t>(n));
    return Size();
  }

  /**
   * Reads a text written by PutStr at startPos. The text ends at the first NUL among its
   * bytes; a zero length gives "". Returns the position after the text, or -1 (text
   * untouched) when the length field or the text bytes run past the end, or when the
   * length is negative.
   */
  int GetStr(std::string& str, int startPos) const
  {
    int32_t n = 0;
    const int pos = Get(&n, startPos);
    if (pos < 0 || n < 0)
      return -1;
    const int64_t endPos = static_cast<int64_t>(pos) + n;
    if (endPos > Size())
      return -1;
    const char* first = reinterpret_cast<const char*>(mBytes.data()) + pos;
    str.assign(first, strnlen(first, static_cast<size_t>(n)));
    return static_cast<int>(endPos);
  }

  /** Appends every byte of another chunk. Returns the new size. */
  int PutChunk(const IByteChunk* pChunk)
  {
    if (!pChunk || pChunk == this)
    {
      if (pChunk == this && Size() > 0)
      {
        const std::vector<uint8_t> copy = mBytes;
        return PutBytes(copy.data(), static_cast<int>(copy.size()));
      }
      return Size();
    }
    return PutBytes(pChunk->GetData(), pChunk->Size());
  }

  /** Empties the chunk; its storage is kept. */
  void Clear() { mBytes.clear(); }

  int Size() const { return static_cast<int>(mBytes.size()); }

  /**
   * Sets the size (new bytes are zero). Returns the new size, or the old one when the
   * request is negative, beyond INT_MAX or cannot be met.
   */
  int Resize(int64_t newSize)
  {
    if (newSize < 0 || newSize > INT_MAX)
      return Size();
    const size_t wanted = static_cast<size_t>(newSize);
    try
    {
      if (wanted > mBytes.capacity())
      {
        const size_t rounded = (wanted + kGranularity - 1) / kGranularity * kGranularity;
        mBytes.reserve(rounded);
      }
      mBytes.resize(wanted, 0);
    }
    catch (...)
    {
    }
    return Size();
  }

  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

  bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug
