// Any bytes as a WRS archive, and as a bare LZSS stream.
//
// Checks, besides "no crash, no hang, no out-of-bounds access": a member read whole equals the same
// member streamed in small pieces, and a stream decoded in pieces equals the stream decoded at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/archive.h"
#include "resources/lzss.h"

using namespace orbek::resources;

namespace {

#define check(condition) \
  do {                     \
    if (!(condition)) {    \
      std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__); \
      std::abort();        \
    }                      \
  } while (0)

void fuzz_archive(const std::uint8_t* data, std::size_t size) {
  Archive archive;
  const int count = archive.open(memory_file(std::vector<std::uint8_t>(data, data + size)), "FUZZ.WRS");
  check(count >= 0 && static_cast<std::size_t>(count) <= kArchiveEntryMax);
  for (int i = 0; i < count; ++i) {
    const ArchiveEntry& entry = archive.directory()[static_cast<std::size_t>(i)];
    // A name holding a folder separator is looked up by its last part, which may be a later member.
    if (entry.name_view().find_first_of("/\\") == std::string_view::npos) check(archive.find(entry.name_view()) <= i);
    check(archive.find_whole(entry.name_view()) <= i);
    const FileBuffer whole = archive.read_member(i);
    check(static_cast<bool>(whole));
    check(whole.size() <= entry.unpacked_size);
    MemberReader reader(archive.file(), entry);
    std::vector<std::uint8_t> streamed;
    std::uint8_t piece[7];
    while (const std::size_t n = reader.read(piece)) streamed.insert(streamed.end(), piece, piece + n);
    check(streamed.size() == whole.size());
    check(streamed.empty() || std::memcmp(streamed.data(), whole.data(), streamed.size()) == 0);
  }
}

void fuzz_stream(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> once(static_cast<std::size_t>(lzss_decoded_bound(size)));
  once.resize(lzss_decode({data, size}, once));
  // The same stream fed in pieces of 1 to 16 bytes into outputs of 1 to 32 bytes.
  const std::size_t in_piece = size ? data[0] % 16 + 1 : 1;
  const std::size_t out_piece = size > 1 ? data[1] % 32 + 1 : 1;
  LzssDecoder decoder;
  std::vector<std::uint8_t> pieces;
  std::vector<std::uint8_t> out(out_piece);
  std::size_t used = 0;
  for (;;) {
    const std::size_t available = std::min(in_piece, size - used);
    const LzssProgress step = decoder.decode({data + used, available}, out);
    used += step.consumed;
    pieces.insert(pieces.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(step.produced));
    if (step.produced == 0 && step.consumed == 0) break;
  }
  check(used == size);
  check(pieces == once);
  // And what the packer makes of these bytes decodes back to them.
  const std::vector<std::uint8_t> packed = lzss_encode({data, size}, 64);
  std::vector<std::uint8_t> back(size);
  check(lzss_decode(packed, back) == size);
  check(size == 0 || std::memcmp(back.data(), data, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_archive(data, size);
  fuzz_stream(data, size);
  return 0;
}
