/*
 * Checks read_mdl on byte images that make_mdl builds from an MdlShape: a default model that reads
 * fully, then files with out-of-range counts, cut short, with counts larger than their bytes, or
 * with non-finite or oversized scales, each of which must give Result::failed.
 */
#include "script/mdl.h"

#include <gtest/gtest.h>

#include "core/result.h"
#include "script_fixture.h"

namespace orbek::script {
namespace {

using testing::make_mdl;
using testing::MdlShape;

TEST(Mdl, ReadsAndStandsTheModelOnZero) {
  MdlModel m;
  ASSERT_EQ(read_mdl(make_mdl({}), m), Result::done);
  EXPECT_EQ(m.ident, 0x4F504449);
  EXPECT_EQ(m.version, 6);
  ASSERT_EQ(m.frames.size(), 2u);
  EXPECT_EQ(m.frames[1].poses[0].name, "frame1");
  EXPECT_EQ(m.skins.size(), 1u);
  EXPECT_EQ(m.skins[0].images[0].size(), 8u);
  EXPECT_EQ(m.tex_coords.size(), 3u);
  EXPECT_EQ(m.triangles[0].vertex[2], 2);
  // Frame 1 vertex 2 was (4, 4, 4) scaled by 1 around (-2, -3, -1).
  EXPECT_EQ(m.min, (std::array<Fixed, 3>{-2048, -3072, -1024}));
  EXPECT_EQ(m.max, (std::array<Fixed, 3>{2048, 1024, 3072}));
  EXPECT_EQ(m.frames[0].poses[0].vertices[0][2], 0);
  EXPECT_EQ(m.frames[1].poses[0].vertices[2][2], 4096);
  EXPECT_EQ(m.frames[1].poses[0].vertices[2][0], 2048);
  EXPECT_EQ(m.height, 4);
  EXPECT_EQ(m.width, 10);
}

TEST(Mdl, CountsOutsideTheLimitsAreRejected) {
  struct Case {
    // A pointer to the MdlShape field to override, so one loop covers each count.
    int MdlShape::*field;
    int value;
  };
  // Zero frames, skins, vertices or triangles fail, as do 4097 vertices or frames; 4096 vertices
  // with one frame, tried below, passes.
  const Case cases[] = {{&MdlShape::frames, 0}, {&MdlShape::skins, 0},    {&MdlShape::verts, 0},
                        {&MdlShape::tris, 0},   {&MdlShape::verts, 4097}, {&MdlShape::frames, 4097}};
  for (const Case& c : cases) {
    MdlShape shape;
    shape.*c.field = c.value;
    MdlModel m;
    EXPECT_EQ(read_mdl(make_mdl(shape), m), Result::failed) << c.value;
  }
  auto negative = make_mdl({});
  for (int i = 0; i < 4; ++i) negative[52 + i] = 0xff;  // skin width -1
  MdlModel n;
  EXPECT_EQ(read_mdl(negative, n), Result::failed);
  MdlShape big;
  big.verts = 4096;
  big.frames = 1;
  MdlModel m;
  EXPECT_EQ(read_mdl(make_mdl(big), m), Result::done);
}

TEST(Mdl, EveryTruncationIsRejected) {
  const auto bytes = make_mdl({});
  // Every prefix, from empty to one byte short, must fail.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    MdlModel m;
    EXPECT_EQ(read_mdl(std::span(bytes.data(), n), m), Result::failed) << n;
  }
}

TEST(Mdl, CountsThatDoNotMatchTheFileAreRejected) {
  auto bytes = make_mdl({});
  // The header claims a 60000 × 60000 skin: far more bytes than there are.
  for (int i = 0; i < 4; ++i) bytes[52 + i] = bytes[56 + i] = static_cast<std::uint8_t>(i < 2 ? 0x60 : 0);
  MdlModel m;
  EXPECT_EQ(read_mdl(bytes, m), Result::failed);
  // A frame group that claims 2^31 - 1 poses.
  MdlShape one;
  one.frames = 1;
  auto group = make_mdl(one);
  // Counted back from the end of a one-frame file, this is the frame's header; setting it to 1
  // marks a group, and the inserted bytes hold 0x7fffffff little-endian.
  const std::size_t frame_at = group.size() - (24 + 3 * 4) - 4;
  group[frame_at] = 1;
  group.insert(group.begin() + static_cast<long>(frame_at) + 4, {0xff, 0xff, 0xff, 0x7f});
  EXPECT_EQ(read_mdl(group, m), Result::failed);
}

TEST(Mdl, NonNumbersAreRejected) {
  MdlShape shape;
  shape.scale[0] = std::numeric_limits<float>::quiet_NaN();
  MdlModel m;
  EXPECT_EQ(read_mdl(make_mdl(shape), m), Result::failed);
  // 1e30 is finite but far beyond the Fixed range, and is rejected as well.
  shape.scale[0] = 1e30f;
  EXPECT_EQ(read_mdl(make_mdl(shape), m), Result::failed);
}

}  // namespace
}  // namespace orbek::script
