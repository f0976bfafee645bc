// How the player hears a world object's sound: in reach or not, loud by its distance, and the
// texture's loop owned by the object.
#include "platform/object_hearing.h"

#include <gtest/gtest.h>

#include <memory>

#include "script/engine_vars.h"

namespace orbek::platform {
namespace {

// Builds a thing-kind map object at a vertex, with the player at the origin; its texture carries a
// sound at full volume with a range of 100, and hear() asks hear_object_sound about it with no
// sound passed in. The tests change the texture's range and loop flag and the vertex's x, then
// check how the sound is heard and how loud.
struct SoundingThing {
  script::DefaultVariables vars;
  script::Sound sound;
  script::Texture texture;
  script::Vertex at;
  script::MapObject thing{script::Kind::thing};
  SoundingThing() {
    sound.audio = std::make_shared<resources::SoundData>();
    texture.sound = &sound;
    texture.svol = kFixedOne;
    texture.sdist = to_fixed(100);
    thing.texture = &texture;
    thing.vertex1 = &at;
    thing.flags = script::kObjThing | script::kObjVisible;
    vars[var::PLAYER_X] = 0;
    vars[var::PLAYER_Y] = 0;
    vars[var::RENDER_MODE] = to_fixed(512);
  }
  HeardSound hear() { return hear_object_sound(thing, nullptr, vars.slots(), nullptr, 0); }
};

TEST(ObjectHearing, TheTexturesSoundIsHeardWithinItsRangeAndLoopsAsTheObjects) {
  struct Case {
    const char* what;
    Fixed sdist;
    int x;
    std::uint32_t texture_flags;
    HeardAs as;
    Fixed volume;
  };
  // With a range of 100 and the object at x 50, a looping sound is expected to be heard at 512; at
  // x 150 it is out of hearing; without the loop flag, or with a range of 0, nothing is heard.
  const Case cases[] = {
      {"not looping, off its trigger cycle", to_fixed(100), 50, 0, HeardAs::nothing, 0},
      {"half way out, looping", to_fixed(100), 50, script::kTexSloop, HeardAs::loop, 512},
      {"beyond its range", to_fixed(100), 150, script::kTexSloop, HeardAs::out_of_hearing, 0},
      {"no range: not a sounding object", 0, 50, script::kTexSloop, HeardAs::nothing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundingThing s;
    s.texture.sdist = c.sdist;
    s.texture.flags = c.texture_flags;
    s.at.x = to_fixed(c.x);
    const HeardSound heard = s.hear();
    EXPECT_EQ(heard.as, c.as);
    EXPECT_EQ(heard.volume, c.volume);
  }
}

TEST(ObjectHearing, AGivenSoundPlaysOnceAtItsVolume) {
  SoundingThing s;
  s.texture.flags = script::kTexSloop;
  s.at.x = to_fixed(50);
  script::Sound other;
  other.audio = std::make_shared<resources::SoundData>();
  // A sound passed in plays once in place of the texture's, even though the texture loops; at
  // volume kFixedOne / 2 and half way out, the test expects 256.
  const HeardSound heard = hear_object_sound(s.thing, nullptr, s.vars.slots(), &other, kFixedOne / 2);
  EXPECT_EQ(heard.as, HeardAs::once);
  EXPECT_EQ(heard.sound, &other);
  EXPECT_EQ(heard.volume, 256);
}

}  // namespace
}  // namespace orbek::platform
