/*
 * Decodes three 8-bit picture formats into an `Image` of width, height and pixel bytes: PCX, IFF
 * PBM, and a raw format with a text header. `decode_image` picks the decoder from a kind that
 * `image_kind` finds by file-name extension. Each decoder checks its header, gets a zero-filled
 * picture from `allocate`, which caps the pixel count, and fills it from the file. When the header
 * or data is wrong, the decoder returns a fault and an empty image instead. PCX and PBM colours go
 * into the shared palette, scaled from 8-bit to 6-bit components; the raw format has none.
 */
#include "resources/images.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orbek::resources {

namespace {

// ASCII-only case folding, so extensions match regardless of letter case.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

unsigned le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
unsigned be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A fault carries an empty image, never a partly decoded one.
ImageDecode failure(ImageFault fault) { return {fault, {}}; }

// A zero-filled image, or the fault that stops it.
ImageFault allocate(Image& image, long long width, long long height) {
  // A size below 1 counts as a bad header. The pixel count is checked against `kImagePixelMax`
  // before allocating, and an allocation that still fails is reported as too_large as well.
  if (width < 1 || height < 1) return ImageFault::bad_header;
  if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > kImagePixelMax)
    return ImageFault::too_large;
  try {
    image.pixels.assign(static_cast<std::size_t>(width * height), 0);
  } catch (const std::bad_alloc&) {
    return ImageFault::too_large;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  return ImageFault::none;
}

void take_palette(std::span<const std::uint8_t> bytes, SharedPalette& palette) {
  const std::size_t n = std::min(bytes.size(), palette.colours.size());
  // Each 8-bit component is shifted down to 0 to 63; for example, 255 becomes 63 and 128 becomes
  // 32. A short chunk changes only the first entries, yet the palette is still marked present.
  for (std::size_t i = 0; i < n; ++i) palette.colours[i] = static_cast<std::uint8_t>(bytes[i] >> 2);
  palette.present = true;
}

constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxPaletteMarker = 0x0C;
constexpr std::size_t kPaletteBytes = 768;

// The decimal number at the start of `text` (leading blanks and a sign allowed), like the C
// library's atoi but without overflow: values beyond a billion stop growing.
long long leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  // The cap keeps `value * 10` far inside long long. For example, "  -42x" gives -42.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), 1'000'000'000'000LL);
  return negative ? -value : value;
}

// Characters up to (not including) `stop` or the end; at most 31 of them count. `pos` moves past the
// stop character.
std::string_view field_until(std::span<const std::uint8_t> file, std::size_t& pos, char stop) {
  const std::size_t start = pos;
  while (pos < file.size() && file[pos] != static_cast<std::uint8_t>(stop)) ++pos;
  // A longer field still moves `pos` to its stop character, but only its first 31 characters are
  // returned.
  const std::size_t length = std::min<std::size_t>(pos - start, 31);
  if (pos < file.size()) ++pos;
  return {reinterpret_cast<const char*>(file.data()) + start, length};
}

}  // namespace

ImageKind image_kind(std::string_view name) {
  // The extension runs from the first dot of the base name, so "a.b.pcx" compares ".b.pcx". A name
  // without a dot compares whole.
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  const std::size_t dot = name.find('.');
  const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot);
  for (const ImageKindRow& row : kImageKinds)
    if (same_text(extension, row.extension)) return row.kind;
  return ImageKind::none;
}

ImageDecode decode_pcx(std::span<const std::uint8_t> file, SharedPalette& palette) {
  // A PCX must carry version byte 5 and exactly one colour plane.
  if (file.size() < kPcxHeaderSize || file[1] != 5 || file[65] != 1) return failure(ImageFault::bad_header);
  const std::uint8_t* header = file.data();
  ImageDecode result;
  Image& image = result.image;
  // The window's inclusive corners give the size; for example, x from 0 to 319 gives width 320. A
  // max below its min leaves width at 0 or less, which `allocate` rejects.
  const long long width = static_cast<long long>(le16(header + 8)) - le16(header + 4) + 1;
  const long long height = static_cast<long long>(le16(header + 10)) - le16(header + 6) + 1;
  if (const ImageFault fault = allocate(image, width, height); fault != ImageFault::none) return failure(fault);
  const std::size_t w = static_cast<std::size_t>(image.width);
  const std::size_t total = image.pixels.size();
  const std::size_t bytes_per_line = le16(header + 66);

  std::size_t pos = kPcxHeaderSize;
  if (file[2] == 1) {
    // Run-length data. When lines carry more values than the width (padding to an even count),
    // only the first `width` of each line are pixels, and decoding runs to the end of the last
    // line, so that the byte after the pixel data is the palette marker.
    const bool padded = bytes_per_line > w;
    // For example, width 319 with 320 bytes per line and 200 lines decodes 64000 values and keeps
    // 319 of each line.
    const std::size_t values = padded ? bytes_per_line * static_cast<std::size_t>(image.height) : total;
    std::uint8_t* out = image.pixels.data();
    std::size_t stored = 0;
    std::size_t column = 0;
    std::size_t seen = 0;
    while (seen < values && pos < file.size()) {
      std::uint8_t value = file[pos++];
      std::size_t count = 1;
      // A byte of 192 or more is a run: its low six bits are the count and the next byte is the
      // value.
      if (value >= 192) {
        count = value & 63u;  // a count of 0 skips its value byte too
        if (pos >= file.size()) break;
        value = file[pos++];
      }
      // A run past the last value is cut short. Data ending early leaves the remaining pixels 0.
      count = std::min(count, values - seen);
      seen += count;
      if (!padded) {
        std::memset(out + stored, value, count);
        stored += count;
        continue;
      }
      for (; count > 0; --count) {
        if (column < w) out[stored++] = value;
        if (++column == bytes_per_line) column = 0;
      }
    }
  } else {
    // Uncompressed pixels are taken as `width * height` bytes in a row, ignoring bytes per line.
    if (file.size() - kPcxHeaderSize < total) return failure(ImageFault::short_data);
    std::memcpy(image.pixels.data(), file.data() + kPcxHeaderSize, total);
    pos = kPcxHeaderSize + total;
  }

  // Without the marker, the shared palette is left as it was.
  if (pos < file.size() && file[pos] == kPcxPaletteMarker) {
    if (file.size() - pos - 1 < kPaletteBytes) return failure(ImageFault::truncated_palette);
    take_palette(file.subspan(pos + 1, kPaletteBytes), palette);
  }
  return result;
}

ImageDecode decode_pbm(std::span<const std::uint8_t> file, SharedPalette& palette) {
  // The file must start with "FORM", then a length, then "PBM ".
  if (file.size() < 12 || std::memcmp(file.data(), "FORM", 4) != 0 || std::memcmp(file.data() + 8, "PBM ", 4) != 0)
    return failure(ImageFault::not_pbm);
  ImageDecode result;
  Image& image = result.image;
  bool have_header = false;
  unsigned compression = 0;
  std::size_t pos = 12;
  for (;;) {
    // The loop ends only at BODY or at a fault; each chunk is a four-byte id and a big-endian
    // length.
    if (file.size() - pos < 8) return failure(ImageFault::truncated);  // no BODY
    const std::uint8_t* id = file.data() + pos;
    const std::uint32_t length = be32(id + 4);
    pos += 8;
    if (length > file.size() - pos) return failure(ImageFault::truncated);
    const std::span<const std::uint8_t> data = file.subspan(pos, length);

    if (std::memcmp(id, "BMHD", 4) == 0) {
      if (data.size() < 11) return failure(ImageFault::truncated);
      // Width is at offset 0, height at 2 and compression at 10. A second BMHD allocates the
      // picture again.
      if (const ImageFault fault = allocate(image, be16(data.data()), be16(data.data() + 2)); fault != ImageFault::none)
        return failure(fault);
      compression = data[10];
      have_header = true;
    } else if (std::memcmp(id, "CMAP", 4) == 0) {
      take_palette(data, palette);
    } else if (std::memcmp(id, "BODY", 4) == 0) {
      if (!have_header) return failure(ImageFault::body_before_header);
      const std::size_t w = static_cast<std::size_t>(image.width);
      const std::size_t h = static_cast<std::size_t>(image.height);
      std::uint8_t* out = image.pixels.data();
      if (compression == 0) {
        // Rows are stored whole, an odd width padded by one byte.
        const std::size_t stride = w + (w & 1);
        if (data.size() / stride < h) return failure(ImageFault::truncated);
        for (std::size_t row = 0; row < h; ++row) std::memcpy(out + row * w, data.data() + row * stride, w);
        return result;
      }
      // Byte-run rows: runs never carry over into the next row; what a run makes beyond the width
      // is dropped.
      std::size_t p = 0;
      for (std::size_t row = 0; row < h; ++row) {
        std::uint8_t* line = out + row * w;
        std::size_t produced = 0;
        while (produced < w) {
          if (p >= data.size()) return failure(ImageFault::truncated);
          const unsigned n = data[p++];
          // A control byte below 128 copies the next n+1 bytes. Above 128, it repeats the next
          // byte 257-n times, so 254 gives 3 copies. Exactly 128 does nothing.
          if (n < 128) {
            const std::size_t count = n + 1;
            if (data.size() - p < count) return failure(ImageFault::truncated);
            if (produced < w) std::memcpy(line + produced, data.data() + p, std::min(count, w - produced));
            p += count;
            produced += count;
          } else if (n > 128) {
            const std::size_t count = 257 - n;
            if (p >= data.size()) return failure(ImageFault::truncated);
            const std::uint8_t value = data[p++];
            if (produced < w) std::memset(line + produced, value, std::min(count, w - produced));
            produced += count;
          }
        }
      }
      return result;
    }
    // IFF pads every chunk to an even length; a pad byte missing at the very end does not matter.
    pos += length;
    if ((length & 1) && pos < file.size()) ++pos;
  }
}

ImageDecode decode_tx(std::span<const std::uint8_t> file) {
  // The text raw layout is a comment line, then the width up to a space and the height up to a
  // newline, then the pixel bytes.
  std::size_t pos = 0;
  while (pos < file.size() && file[pos] != '\n') ++pos;
  if (pos < file.size()) ++pos;  // the first line is a comment
  const long long width = leading_number(field_until(file, pos, ' '));
  const long long height = leading_number(field_until(file, pos, '\n'));
  ImageDecode result;
  if (const ImageFault fault = allocate(result.image, width, height); fault != ImageFault::none) return failure(fault);
  // Missing pixels stay 0, and bytes beyond the picture are ignored.
  const std::size_t n = std::min(result.image.pixels.size(), file.size() - pos);
  if (n > 0) std::memcpy(result.image.pixels.data(), file.data() + pos, n);
  return result;
}

// Any kind not handled above falls through to unknown_kind.
ImageDecode decode_image(ImageKind kind, std::span<const std::uint8_t> file, SharedPalette& palette) {
  switch (kind) {
    case ImageKind::pcx:
      return decode_pcx(file, palette);
    case ImageKind::deluxe_paint:
      return decode_pbm(file, palette);
    case ImageKind::text_raw:
      return decode_tx(file);
    case ImageKind::none:
      break;
  }
  return failure(ImageFault::unknown_kind);
}

}  // namespace orbek::resources
