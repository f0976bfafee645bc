// CD tracks: Ogg Vorbis decoded from memory as it plays, converted to stereo at the mix rate.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/audio_backends.h"
#include "resources/sounds.h"

namespace orbek::platform {

namespace {

// The whole compressed file and a read cursor, shared by the three callbacks through the pointer
// handed to the decoder; `at` stays within 0 to bytes.size(), since mem_seek refuses targets
// outside that and mem_read stops at the end.
struct Memory {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
};

// Copies up to size times count bytes, fewer at the end of the data, and returns whole items
// copied: a partial last item is consumed but not counted, and a size of 0 returns 0.
std::size_t mem_read(void* dst, std::size_t size, std::size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  const std::size_t want = size * count;
  const std::size_t n = std::min(want, m->bytes.size() - m->at);
  std::memcpy(dst, m->bytes.data() + m->at, n);
  m->at += n;
  return size ? n / size : 0;
}

// Any whence other than SEEK_SET or SEEK_CUR counts from the end; a target before the start or
// past the end returns -1 and leaves the cursor, so with 100 bytes SEEK_END with offset 1 fails.
int mem_seek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at) : static_cast<ogg_int64_t>(m->bytes.size());
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->bytes.size())) return -1;
  m->at = static_cast<std::size_t>(to);
  return 0;
}

long mem_tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

class OggTrack final : public TrackStream {
 public:
  explicit OggTrack(std::vector<std::uint8_t> bytes) { memory_.bytes = std::move(bytes); }
  ~OggTrack() override {
    if (open_) ov_clear(&file_);
  }

  // The close callback is null because the track owns its Memory; open_ is set before the info
  // check so the destructor still clears the decoder when that check fails; step_ is source frames
  // per output frame, so a 22050 Hz track at a 44100 mix rate would step 0.5 and use each decoded
  // frame about twice.
  bool open(std::string& why) {
    const ov_callbacks callbacks{mem_read, mem_seek, nullptr, mem_tell};
    if (ov_open_callbacks(&memory_, &file_, nullptr, 0, callbacks) != 0) {
      why = "not an Ogg Vorbis file";
      return false;
    }
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || info->rate < 1000) {
      why = "its channel count or sample rate is invalid";
      return false;
    }
    step_ = static_cast<double>(info->rate) / resources::kMixRate;
    return true;
  }

  // Linear interpolation between decoded frames; at the mix rate it copies them.
  int read(float* stereo, int frames) override {
    int done = 0;
    // position_ is a fractional frame index into decoded_, which holds interleaved left and right
    // floats; interpolation needs frames base and base + 1, so more is decoded only when base + 1
    // is not yet there.
    while (done < frames) {
      const std::size_t base = static_cast<std::size_t>(position_);
      if (base + 1 >= decoded_.size() / 2 && !decode_more()) {
        // The last frame plays as it is.
        if (base < decoded_.size() / 2 && !last_played_) {
          stereo[2 * done] = decoded_[2 * base];
          stereo[2 * done + 1] = decoded_[2 * base + 1];
          ++done;
          last_played_ = true;
        }
        break;
      }
      // Recomputed because decode_more shifts position_ back by the frames it dropped.
      const std::size_t b = static_cast<std::size_t>(position_);
      // The fraction selects between the two frames: at position 3.25, b is 3, t is 0.25 and each
      // side is x0 + 0.25 * (x1 - x0).
      const float t = static_cast<float>(position_ - static_cast<double>(b));
      for (int side = 0; side < 2; ++side) {
        const float x0 = decoded_[2 * b + static_cast<std::size_t>(side)];
        const float x1 = decoded_[2 * b + 2 + static_cast<std::size_t>(side)];
        stereo[2 * done + side] = x0 + (x1 - x0) * t;
      }
      ++done;
      position_ += step_;
    }
    return done;
  }

 private:
  // Drops the frames already passed and decodes the next packet. False at the end or on damage.
  bool decode_more() {
    // Only whole frames behind position_ go: at position 5.5 with 8 frames held, 5 frames (10
    // floats) are erased and position_ becomes 0.5.
    const std::size_t passed = static_cast<std::size_t>(position_);
    if (passed > 0) {
      decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(2 * std::min(passed, decoded_.size() / 2)));
      position_ -= static_cast<double>(passed);
    }
    // Up to 64 holes in a row are skipped before the track counts as ended.
    for (int holes = 0; holes < 64; ++holes) {
      float** pcm = nullptr;
      int section = 0;
      // pcm holds one array per channel; at most 1024 frames are asked for per call.
      const long n = ov_read_float(&file_, &pcm, 1024, &section);
      if (n == OV_HOLE) continue;  // a gap in the data: the decoder resynchronises
      if (n <= 0) return false;
      const vorbis_info* info = ov_info(&file_, section);
      // A mono track is copied to both sides; beyond two channels only the first two are kept.
      const int channels = info ? info->channels : 1;
      for (long i = 0; i < n; ++i) {
        decoded_.push_back(pcm[0][i]);
        decoded_.push_back(channels > 1 ? pcm[1][i] : pcm[0][i]);
      }
      return true;
    }
    return false;
  }

  Memory memory_;
  OggVorbis_File file_{};
  bool open_ = false;
  double step_ = 1.0;
  double position_ = 0.0;
  // Makes the final frame play once even when read is called again after the end.
  bool last_played_ = false;
  std::vector<float> decoded_;
};

}  // namespace

// On failure the caller gets null with `why` set, and the destructor of the discarded track clears
// the decoder if it was opened.
std::unique_ptr<TrackStream> open_ogg_track(std::vector<std::uint8_t> bytes, std::string& why) {
  auto track = std::make_unique<OggTrack>(std::move(bytes));
  if (!track->open(why)) return nullptr;
  return track;
}

}  // namespace orbek::platform
