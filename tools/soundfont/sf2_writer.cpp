/*
 * Builds a complete SoundFont 2 file in memory as one RIFF byte vector. For each preset it
 * generates a looped mono sample, appending that sample's header, an instrument with one zone, and
 * a preset with one zone to parallel tables. Zones are linked only by index: each bag entry
 * records where its generators start, and each header records where its bags start. Terminal
 * records then close every table, and the tables are wrapped in chunks, the chunks in INFO, sdta
 * and pdta lists, and those lists in the RIFF sfbk form.
 */
#include "soundfont/sf2_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace orbek::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `n` little-endian bytes of `v`; past its four bytes, zeros (a field of reserved words).
void put_le(Bytes& b, std::uint32_t v, int n) {
  // Writes bytes from the low one up. Requests beyond four bytes append zeros, so put_le(b, 0, 12)
  // appends twelve zero bytes.
  for (int i = 0; i < n; ++i) b.push_back(i < 4 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
}
// Appends the tag's characters raw, with no length or padding.
void put_tag(Bytes& b, std::string_view tag) { b.insert(b.end(), tag.begin(), tag.end()); }
// A name field of `size` bytes, zero-padded.
void put_name(Bytes& b, std::string_view name, std::size_t size) {
  // Longer names are cut at `size`; a name exactly `size` long gets no terminating zero.
  for (std::size_t i = 0; i < size; ++i) b.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}
// Writes the tag, the body's length (without any pad), then the body. An odd-length body gets one
// pad byte so the next chunk starts on an even offset.
void put_chunk(Bytes& b, std::string_view tag, const Bytes& body) {
  put_tag(b, tag);
  put_le(b, static_cast<std::uint32_t>(body.size()), 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}
// A LIST chunk whose body opens with the kind tag, followed by the already-built chunks.
Bytes list(std::string_view kind, const Bytes& chunks) {
  Bytes body;
  put_tag(body, kind);
  body.insert(body.end(), chunks.begin(), chunks.end());
  Bytes out;
  put_chunk(out, "LIST", body);
  return out;
}

// Generator operator numbers as written into pgen and igen: the instrument generator points a
// preset zone at an instrument, and sample id points an instrument zone at a sample.
constexpr std::uint16_t kGenInstrument = 41;
constexpr std::uint16_t kGenSampleModes = 54;
constexpr std::uint16_t kGenSampleId = 53;
constexpr std::size_t kSampleGuard = 46;  // zero points after every sample, as the format asks

}  // namespace

std::vector<std::uint8_t> write_soundfont(const SoundFontPlan& plan) {
  // The drum kit, when asked for, is one extra entry at index `programs`, after all the melodic
  // ones.
  const int count = plan.programs + (plan.drums ? 1 : 0);
  // Sample points per tone, never fewer than 64. For example, 1.0 s at 44100 Hz gives 44100
  // points.
  const std::size_t length = std::max<std::size_t>(static_cast<std::size_t>(plan.sample_seconds * plan.rate), 64);

  Bytes smpl;
  // Two bytes per point, with the guard points counted for every sample.
  smpl.reserve(static_cast<std::size_t>(count) * (length + kSampleGuard) * 2);
  Bytes shdr, inst, ibag, igen, phdr, pbag, pgen;
  for (int i = 0; i < count; ++i) {
    // A period of a whole number of samples near middle C, a little different for every preset.
    const std::size_t period = 160 + static_cast<std::size_t>(i % 32);
    // The largest multiple of the period that fits. For example, 44100 / 160 = 275 periods, so the
    // loop ends at 44000 and wraps on a period boundary.
    const std::size_t loop_end = length / period * period;
    // A position in points, not bytes, because every sample and guard point already written is 16
    // bits.
    const std::size_t start = smpl.size() / 2;
    const double harmonic = 0.1 + 0.4 * (i % 7) / 6.0;
    for (std::size_t k = 0; k < length; ++k) {
      const double phase = 2 * 3.14159265358979 * static_cast<double>(k % period) / static_cast<double>(period);
      // The fundamental plus its octave, divided by 1 + harmonic so that |v| stays at or below 1.
      // Scaled by 12000, the value fits in 16 bits.
      const double v = (std::sin(phase) + harmonic * std::sin(2 * phase)) / (1 + harmonic);
      put_le(smpl, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 12000))), 2);
    }
    for (std::size_t k = 0; k < kSampleGuard; ++k) put_le(smpl, 0, 2);
    // The MIDI key of the tone, with A440 as key 69. For period 160 at 44100 Hz, the tone is 275.6
    // Hz and the pitch is about 60.90, so the key is 61 and the correction is round(0.098 × 100) =
    // 10 cents.
    const double pitch = 69 + 12 * std::log2(plan.rate / static_cast<double>(period) / 440.0);
    const int key = static_cast<int>(std::lround(pitch));
    // A 46-byte header: name, start, end (excluding the guard), loop start and end, rate, key,
    // correction, link and type.
    put_name(shdr, "tone" + std::to_string(i), 20);
    put_le(shdr, static_cast<std::uint32_t>(start), 4);
    put_le(shdr, static_cast<std::uint32_t>(start + length), 4);
    put_le(shdr, static_cast<std::uint32_t>(start), 4);
    put_le(shdr, static_cast<std::uint32_t>(start + loop_end), 4);
    put_le(shdr, static_cast<std::uint32_t>(plan.rate), 4);
    shdr.push_back(static_cast<std::uint8_t>(key));
    shdr.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround((key - pitch) * 100))));
    put_le(shdr, 0, 2);  // no linked sample
    put_le(shdr, 1, 2);  // mono

    // Instrument i: one zone, looping sample i.
    put_name(inst, "inst" + std::to_string(i), 20);
    // Bags are 4 bytes each, so this is the index of the bag about to be added, which is this
    // instrument's first zone.
    put_le(inst, static_cast<std::uint32_t>(ibag.size() / 4), 2);
    // Generators are also 4 bytes each. The modulator index stays 0 because the only modulator
    // record is the terminal one.
    put_le(ibag, static_cast<std::uint32_t>(igen.size() / 4), 2);
    put_le(ibag, 0, 2);
    // Sample modes 1 loops continuously; sample id comes last in the zone, as the standard orders.
    put_le(igen, kGenSampleModes, 2);
    put_le(igen, 1, 2);
    put_le(igen, kGenSampleId, 2);
    put_le(igen, static_cast<std::uint32_t>(i), 2);

    // Preset i: one zone, instrument i.
    const bool drum = plan.drums && i == plan.programs;
    put_name(phdr, drum ? "drums" : "preset" + std::to_string(i), 20);
    // Melodic presets sit in bank 0 with program i; the drum kit is program 0 in bank 128.
    put_le(phdr, drum ? 0 : static_cast<std::uint32_t>(i), 2);
    put_le(phdr, drum ? 128 : 0, 2);
    put_le(phdr, static_cast<std::uint32_t>(pbag.size() / 4), 2);
    // Three reserved 4-byte words, all zero.
    put_le(phdr, 0, 4);
    put_le(phdr, 0, 4);
    put_le(phdr, 0, 4);
    put_le(pbag, static_cast<std::uint32_t>(pgen.size() / 4), 2);
    put_le(pbag, 0, 2);
    put_le(pgen, kGenInstrument, 2);
    put_le(pgen, static_cast<std::uint32_t>(i), 2);
  }
  // The terminal records.
  put_name(shdr, "EOS", 46);
  put_name(inst, "EOI", 20);
  put_le(inst, static_cast<std::uint32_t>(ibag.size() / 4), 2);
  put_le(ibag, static_cast<std::uint32_t>(igen.size() / 4), 2);
  put_le(ibag, 0, 2);
  put_le(igen, 0, 4);
  put_name(phdr, "EOP", 20);
  put_le(phdr, 0, 2);
  put_le(phdr, 0, 2);
  put_le(phdr, static_cast<std::uint32_t>(pbag.size() / 4), 2);
  put_le(phdr, 0, 12);
  put_le(pbag, static_cast<std::uint32_t>(pgen.size() / 4), 2);
  put_le(pbag, 0, 2);
  put_le(pgen, 0, 4);
  // One 10-byte zero record serves as the terminal entry of both pmod and imod.
  const Bytes no_modulators(10, 0);

  Bytes info;
  Bytes version;
  // Version 2.01: major 2, minor 1.
  put_le(version, 2, 2);
  put_le(version, 1, 2);
  put_chunk(info, "ifil", version);
  Bytes engine;
  // The engine string is padded to 8 bytes, so its 7 characters end in a zero.
  put_name(engine, "EMU8000", 8);
  put_chunk(info, "isng", engine);
  Bytes name;
  // The 21 characters are padded to 22 bytes: one terminating zero and an even size.
  put_name(name, "orbek generated tones", 22);
  put_chunk(info, "INAM", name);

  Bytes sdta;
  put_chunk(sdta, "smpl", smpl);
  // Frees the sample data once it is copied into sdta, so the largest buffer is not held twice.
  smpl = Bytes{};

  Bytes pdta;
  // The nine pdta chunks go in the order the standard fixes.
  put_chunk(pdta, "phdr", phdr);
  put_chunk(pdta, "pbag", pbag);
  put_chunk(pdta, "pmod", no_modulators);
  put_chunk(pdta, "pgen", pgen);
  put_chunk(pdta, "inst", inst);
  put_chunk(pdta, "ibag", ibag);
  put_chunk(pdta, "imod", no_modulators);
  put_chunk(pdta, "igen", igen);
  put_chunk(pdta, "shdr", shdr);

  Bytes body;
  put_tag(body, "sfbk");
  const Bytes parts[] = {list("INFO", info), list("sdta", sdta), list("pdta", pdta)};
  for (const Bytes& p : parts) body.insert(body.end(), p.begin(), p.end());
  Bytes file;
  put_chunk(file, "RIFF", body);
  return file;
}

}  // namespace orbek::tools
