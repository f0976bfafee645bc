/*
 * Mixes the channels and the CD track into interleaved stereo floats. mix cuts a request into
 * blocks of at most kMixBlock frames, so every block fits the scratch buffer, and mix_block adds
 * each playing channel scaled by its gains and clamps the sum. A sampled sound is read from its
 * decoded samples at its position. A MIDI sound goes through its MidiPlayer, which applies the
 * events that are due and lets the one shared Synth render the stretches between them. start and
 * stop take and free a slot, while mix_block only clears playing and leaves the slot taken until
 * its user frees it.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cstring>

namespace orbek::platform {

using resources::MidiEvent;
using resources::SoundData;

// Volume 512 with balance 512 gives a gain of 0.5 and d of 0.5, so left is 0.25 and right is 0.5;
// balance 1024 silences the left side entirely.
ChannelGains channel_gains(int volume, int balance) {
  const float gain = volume >= 1024 ? 1.0f : volume <= 0 ? 0.0f : static_cast<float>(volume) / 1024.0f;
  const float d = std::clamp(static_cast<float>(balance) / 1024.0f, -1.0f, 1.0f);
  // Balance only takes away from the far side: at the centre both sides play at full gain.
  return ChannelGains{gain * (d > 0 ? 1.0f - d : 1.0f), gain * (d < 0 ? 1.0f + d : 1.0f)};
}

void MidiPlayer::apply(Synth& synth, const MidiEvent& e) {
  const int channel = e.status & 0x0F;
  switch (e.status & 0xF0) {
    case 0x80:
      synth.note_off(channel, e.data1);
      break;
    case 0x90:
      // A note on with velocity 0 is a note off, as in MIDI.
      if (e.data2 == 0)
        synth.note_off(channel, e.data1);
      else
        synth.note_on(channel, e.data1, e.data2);
      break;
    case 0xB0:
      synth.control_change(channel, e.data1, e.data2);
      break;
    case 0xC0:
      synth.program_change(channel, e.data1);
      break;
    case 0xE0: {
      // Two 7-bit data bytes, high byte second: data1 0 with data2 64 gives 8192, the centre.
      const int value = e.data2 * 128 + e.data1;
      // bend_ is filled with 8192 at each restart, matching the synthesizer's reset, so a centred
      // bend right after the start is not sent again.
      if (value != bend_[static_cast<std::size_t>(channel)]) {
        bend_[static_cast<std::size_t>(channel)] = value;
        synth.pitch_bend(channel, value);
      }
      break;
    }
    default:
      break;  // key and channel pressure are not played
  }
}

int MidiPlayer::render(Synth& synth, float* out, int frames) {
  const resources::MidiEventList& list = song_->midi;
  // restart_ is true only for a fresh player, so the shared synthesizer is reset on that player's
  // first block.
  if (restart_) {
    synth.reset();
    bend_.fill(8192);
    restart_ = false;
  }
  int done = 0;
  while (done < frames) {
    if (!loop_ && time_ >= list.end_time) {
      finished_ = true;
      break;
    }
    std::int64_t run = frames - done;
    // Rendering stops at the next event's sample. With 1024 frames asked and the next event 300
    // frames ahead, 300 are rendered, the event is applied on the next pass, and the loop goes on.
    if (next_ < list.events.size()) run = std::min(run, list.events[next_].time - time_);
    // Every event due now is applied; with none left, the rest of the block is rendered.
    if (run <= 0) {
      while (next_ < list.events.size() && list.events[next_].time <= time_) apply(synth, list.events[next_++]);
      if (next_ < list.events.size()) continue;
      run = frames - done;
    }
    if (!loop_) run = std::min(run, list.end_time - time_);
    // At least one frame, so a looping song whose time is already past its end time still reaches
    // the rewind below.
    if (loop_ && next_ >= list.events.size()) run = std::min(run, std::max<std::int64_t>(list.end_time - time_, 1));
    synth.render(out + 2 * done, static_cast<int>(run));
    done += static_cast<int>(run);
    time_ += run;
    if (loop_ && next_ >= list.events.size() && time_ >= list.end_time) {
      // The last notes fade out under the song's first bars rather than being cut.
      synth.release_all();
      time_ = 0;
      next_ = 0;
    }
  }
  return done;
}

// sound must not be null; owner and music are left for the caller to set.
void Mixer::start(int slot, std::shared_ptr<const SoundData> sound, bool loop, ChannelGains gains) {
  Channel& c = channels_[static_cast<std::size_t>(slot)];
  c.taken = true;
  c.playing = true;
  c.position = 0;
  c.loop = loop;
  c.gains = gains;
  c.player.reset();
  if (sound->type == SoundData::Type::midi) c.player = std::make_unique<MidiPlayer>(sound, loop);
  c.sound = std::move(sound);
}

void Mixer::stop(int slot) {
  Channel& c = channels_[static_cast<std::size_t>(slot)];
  c.taken = false;
  c.playing = false;
  c.music = false;
  c.owner = nullptr;
  c.player.reset();
  c.sound.reset();
}

void Mixer::mix(float* out, int frames) {
  while (frames > 0) {
    const int n = std::min(frames, kMixBlock);
    mix_block(out, n);
    out += 2 * n;
    frames -= n;
  }
}

void Mixer::mix_block(float* out, int frames) {
  std::fill(out, out + 2 * frames, 0.0f);
  for (Channel& c : channels_) {
    if (!c.playing || !c.sound) continue;
    const float gl = c.gains.left, gr = c.gains.right;
    if (c.player) {
      if (!synth_) {
        // Without a SoundFont a song is silent: looping it holds its slot, played once it ends at once.
        c.playing = c.loop;
        continue;
      }
      const int got = c.player->render(*synth_, scratch_.data(), frames);
      for (int i = 0; i < got; ++i) {
        out[2 * i] += scratch_[static_cast<std::size_t>(2 * i)] * gl;
        out[2 * i + 1] += scratch_[static_cast<std::size_t>(2 * i + 1)] * gr;
      }
      if (c.player->finished()) c.playing = false;
      continue;
    }
    const std::vector<float>& s = c.sound->sampled.samples;
    const std::size_t length = s.size() / 2;
    int i = 0;
    // A looping sound wraps to its first frame. An empty sound writes nothing, and if it is played
    // once it ends on this block.
    while (i < frames && length > 0) {
      if (c.position >= length) {
        if (!c.loop) break;
        c.position = 0;
      }
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames - i), length - c.position);
      const float* src = s.data() + 2 * c.position;
      float* dst = out + 2 * i;
      for (std::size_t k = 0; k < n; ++k) {
        dst[2 * k] += src[2 * k] * gl;
        dst[2 * k + 1] += src[2 * k + 1] * gr;
      }
      c.position += n;
      i += static_cast<int>(n);
    }
    if (!c.loop && c.position >= length) c.playing = false;
  }
  if (cd_.playing && !cd_.paused && cd_.stream) {
    const int got = cd_.stream->read(scratch_.data(), frames);
    for (int i = 0; i < 2 * got; ++i) out[i] += scratch_[static_cast<std::size_t>(i)] * cd_.gain;
    // A short read means the track has ended.
    if (got < frames) cd_.playing = false;
  }
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace orbek::platform
