/*
 * Allocates FileBuffer storage with two zeroed bytes past the valid size, and keeps those bytes
 * zero when a short read shrinks the buffer.
 */
#include "resources/file_buffer.h"

#include <cstring>
#include <new>

namespace orbek::resources {

FileBuffer FileBuffer::allocate(std::size_t size) {
  FileBuffer buffer;
  // Sizes for which adding the spare bytes would pass PTRDIFF_MAX get the empty buffer.
  if (size > static_cast<std::size_t>(PTRDIFF_MAX) - kSpare) return buffer;
  buffer.data_.reset(new (std::nothrow) std::uint8_t[size + kSpare]);
  if (!buffer.data_) return buffer;
  buffer.size_ = size;
  buffer.capacity_ = size;
  buffer.data_[size] = 0;
  buffer.data_[size + 1] = 0;
  return buffer;
}

FileBuffer FileBuffer::copy_of(std::span<const std::uint8_t> bytes) {
  FileBuffer buffer = allocate(bytes.size());
  if (buffer && !bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return buffer;
}

void FileBuffer::truncate(std::size_t size) {
  // The buffer only shrinks; capacity keeps the allocated size.
  if (!data_ || size >= size_) return;
  size_ = size;
  data_[size] = 0;
  data_[size + 1] = 0;
}

}  // namespace orbek::resources
