// The whole-file buffer that every resource read hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace orbek::resources {

// A file's bytes followed by two spare bytes, which are zero: callers that parse text place their
// terminators there. The holder owns the bytes; an empty FileBuffer (false) stands for "no file".
// A buffer may hold zero bytes (an empty archive member), which is not the same as no buffer.
class FileBuffer {
 public:
  static constexpr std::size_t kSpare = 2;

  FileBuffer() = default;
  // Room for `size` bytes and the spare ones; the spare bytes are zero, the rest is for the caller
  // to fill. An empty FileBuffer when memory runs out.
  static FileBuffer allocate(std::size_t size);
  // A copy of `bytes`.
  static FileBuffer copy_of(std::span<const std::uint8_t> bytes);

  explicit operator bool() const { return data_ != nullptr; }
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::span<std::uint8_t> span() { return {data_.get(), size_}; }
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  // Fewer valid bytes than were allocated (a short read); the two bytes after them become zero.
  void truncate(std::size_t size);

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace orbek::resources
