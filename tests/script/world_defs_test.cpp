// WALL, THING, ACTOR and REGION blocks: every property reaches the records of every object of its
// name, with the defaults the blocks give, and every bad definition is one error that stops the parse.
#include <cmath>

#include "script/defs_fixture.h"

namespace orbek::script {
namespace {

using testing::DefsFixture;
using testing::kBasics;

// Raw numbers below count 1024 per whole unit of U, so 2.5 is 2560.
constexpr Fixed U = kFixedOne;

class WorldDefs : public DefsFixture {};

TEST_F(WorldDefs, WallPropertiesReachEveryWallOfTheName) {
  Region* hall = map_region("hall", 0, 10);
  Region* yard = map_region("yard", 1, 12);
  MapObject* first = map_wall("brick", 0, 0, 10 * U, 0, hall, yard);
  MapObject* second = map_wall("brick", 0, 0, 0, 20 * U, yard, hall);
  // Only the second wall gets its own map offsets before the script is read.
  set_map_offsets(*second, 5 * U, 7 * U + 1);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "WALL brick { DIST 2.5; SKILL1 1; SKILL8 -8.5; FEATURE2 PLAYER_SIZE; "
                    "FLAGS TRANSPARENT, PORTCULLIS, FENCE, CURTAIN, SAVE, FLAG7, IMPASSABLE;"
                    "IF_NEAR act1; IF_FAR act2; IF_HIT act1; EACH_CYCLE act2; EACH_TICK act1; IF_ARRIVED act2;"
                    "TEXTURE t1; ATTACH t2; MAP_COLOR 0; POSITION 1.5; OFFSET_X 3; OFFSET_Y -2; }"))
      << log.count();
  auto* act1 = get<Action>("act1", Kind::action);
  auto* act2 = get<Action>("act2", Kind::action);
  auto* t1 = get<Texture>("t1", Kind::texture);
  for (MapObject* w : {first, second}) {
    SCOPED_TRACE(w->index());
    // DIST 2.5 → 2560, SKILL8 -8.5 → -8704 in skills[7]; SKILLn goes to skills[n - 1].
    EXPECT_EQ(w->dist, 2560);
    EXPECT_EQ(w->skills[0], U);
    EXPECT_EQ(w->skills[7], -8704);
    // FEATUREn sets bit 1 << (n - 1) and feature_refs[n - 1]: FEATURE2 gives 0x2, and REGION's
    // FEATURE3 gives 0x4.
    EXPECT_EQ(w->features, 0x2);
    EXPECT_EQ(w->feature_refs[1], model->variables.cell(var::PLAYER_SIZE));
    // kObjPlay is on although FLAGS does not name it.
    EXPECT_EQ(w->flags, kObjTransparent | kObjPortcullis | kObjFence | kObjCurtain | kObjSave | 0x40000u |
                            kObjImpassable | kObjPlay);
    EXPECT_EQ(w->if_near, act1);
    EXPECT_EQ(w->if_far, act2);
    EXPECT_EQ(w->if_hit, act1);
    EXPECT_EQ(w->each_cycle, act2);
    EXPECT_EQ(w->each_tick, act1);
    EXPECT_EQ(w->if_arrived, act2);
    EXPECT_EQ(w->texture, t1);
    EXPECT_EQ(w->attach, get<Texture>("t2", Kind::texture));
    EXPECT_EQ(w->map_color, 0);
    EXPECT_EQ(w->height, 1536);
    EXPECT_EQ(w->cycle, U);  // CYCLE is a fixed value: cycle 1 is 1.0
    // SIZE_X is the scaled length (16.0 x length).
    EXPECT_EQ(w->size_x, fixed_mul_round(16 * U, w->length_or_angle));
  }
  // The definition's offsets add to each wall's own map offsets.
  EXPECT_EQ(first->offset_x, 3 * U);
  EXPECT_EQ(first->offset_y, -2 * U + 1);
  // The second wall's map offsets add to the block's: 5U + 3U = 8U, and 7U + 1 - 2U = 5U + 1.
  EXPECT_EQ(second->offset_x, 8 * U);
  EXPECT_EQ(second->offset_y, 5 * U + 1);
  // Geometry stays each wall's own.
  EXPECT_EQ(second->region1, yard);
  EXPECT_EQ(second->length_or_angle, 20 * U);
  // One call per wall of the name.
  EXPECT_EQ(hooks.wall_lights, 2);
}

TEST_F(WorldDefs, ThingAndActorProperties) {
  Region* hall = map_region("hall", 0, 10);
  MapObject* lamp = map_thing("lamp", false, 3 * U, 4 * U, 0, hall);
  MapObject* guard = map_thing("guard", true, 5 * U, 6 * U, 1000, hall);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "OVLY ovl, <B1.PCX>; OVERLAY ov { OVLYS ovl; } WAY patrol;"
                    "THING lamp { TEXTURE t1; HEIGHT 2; OVERLAY ov; FLAGS GROUND, CANDELABER, SEEN; MAP_COLOR 200; }"
                    "ACTOR guard { TEXTURE t2; THING_HGT 1.5; ANGLE 6; SPEED 2; VSPEED 0.5; ASPEED 0.25;"
                    "WAYPOINT 3; TARGET_X 10; TARGET_Y 20; FLAGS CAREFULLY, MASTER, FAR; TARGET patrol; }"))
      << log.count();
  // Beyond the listed flags, a map thing carries kObjThing and kObjPlay.
  EXPECT_EQ(lamp->flags, kObjThing | kObjGround | kObjCandelaber | kObjSeen | kObjPlay);
  EXPECT_EQ(lamp->height, 2 * U);
  EXPECT_EQ(lamp->overlay, get<Overlay>("ov", Kind::overlay));
  EXPECT_EQ(lamp->map_color, 200);
  EXPECT_EQ(lamp->node, kNoNode);
  EXPECT_EQ(lamp->distance, 1000 * U);
  // A 64 x 64 bitmap at scale 16.
  EXPECT_EQ(lamp->size_x, (64 * 1048576 - 1024) / (16 * U));
  EXPECT_EQ(lamp->size_y, (64 * 1024 - 1) * 1024 / (16 * U));
  EXPECT_EQ(lamp->image, get<Bmap>("b1", Kind::bmap));
  EXPECT_EQ(lamp->frame, 0);

  // An ACTOR also gets kObjActor; MASTER and SPEED are allowed only on actors.
  EXPECT_EQ(guard->flags, kObjThing | kObjActor | kObjCarefully | kObjMaster | kObjFar | kObjPlay);
  EXPECT_EQ(guard->height, 1536);
  // ANGLE 6 is 6144 added to the map angle 1000 = 7144, and 7144 - 6433 = 711. ANGLE 7 is an
  // error.
  EXPECT_EQ(guard->length_or_angle, 711);  // 1000 + 6144 wraps past 6433
  EXPECT_EQ(guard->speed, 2 * U);
  EXPECT_EQ(guard->vspeed, 512);
  EXPECT_EQ(guard->aspeed, 256);
  // TARGET_X and TARGET_Y land in the offset fields.
  EXPECT_EQ(guard->offset_x, 10 * U);
  EXPECT_EQ(guard->offset_y, 20 * U);
  EXPECT_EQ(guard->target_kind, TargetKind::way);
  EXPECT_EQ(guard->target, get<Way>("patrol", Kind::way));
  EXPECT_EQ(guard->waypoint, U);  // TARGET of a WAY starts at point 1
}

TEST_F(WorldDefs, DefinitionWithoutMapObjectGetsDefaults) {
  Region* first = map_region("hall", 0, 10);
  map_region("yard", 0, 10);
  // Neither name is on the map, so each block makes a new unplaced object.
  ASSERT_TRUE(parse(std::string(kBasics) + "WALL lone { TEXTURE t1; } ACTOR ghost { TEXTURE t1; }"));
  auto* lone = get<MapObject>("lone", Kind::wall);
  auto* ghost = get<MapObject>("ghost", Kind::thing);
  ASSERT_TRUE(lone && ghost);
  EXPECT_FALSE(lone->placed);
  EXPECT_EQ(lone->flags & (kObjThing | kObjActor), 0u);
  EXPECT_EQ(ghost->flags & (kObjThing | kObjActor), kObjThing | kObjActor);
  EXPECT_EQ(lone->region1, first);  // the map's first region, on both sides
  EXPECT_EQ(lone->region2, first);
  EXPECT_EQ(ghost->region1, first);
  ASSERT_TRUE(lone->vertex1 && lone->vertex2);
  // A wall gets two separate vertices; a thing gets one vertex used for both ends.
  EXPECT_NE(lone->vertex1, lone->vertex2);
  EXPECT_EQ(ghost->vertex1, ghost->vertex2);
  EXPECT_EQ(ghost->map_color, 1);
  EXPECT_EQ(ghost->node, kNoNode);
  EXPECT_EQ(ghost->distance, 1000 * U);
  // Both are in the object list, numbered after the map's objects.
  EXPECT_EQ(model->world.objects, ghost);
  EXPECT_EQ(ghost->next, lone);
  EXPECT_EQ(ghost->index(), lone->index() + 1);
}

TEST_F(WorldDefs, ObjectsPlacedLaterTakeTheTemplate) {
  Region* hall = map_region("hall", 0, 10);
  map_thing("barrel", false, 0, 0, 0, hall);
  ASSERT_TRUE(parse(std::string(kBasics) + "THING barrel { TEXTURE t2; SKILL3 3; FLAGS FRAGILE; }"));
  // This object is made after the parse, with only a shared vertex, before the template is
  // applied.
  MapObject* later = new_map_object(*model, Kind::thing, "barrel", kObjThing);
  later->vertex1 = later->vertex2 = new_vertex(*model);
  // done when a THING block of the name exists; nothing for 'crate', which has no block.
  EXPECT_EQ(apply_template(*model, *later), Result::done);
  EXPECT_EQ(later->skills[2], 3 * U);
  EXPECT_TRUE(later->flags & kObjFragile);
  EXPECT_EQ(later->texture, get<Texture>("t2", Kind::texture));
  EXPECT_EQ(later->cycle, U);
  MapObject* other = new_map_object(*model, Kind::thing, "crate", kObjThing);
  EXPECT_EQ(apply_template(*model, *other), Result::nothing);
}

TEST_F(WorldDefs, TargetsAndNodes) {
  Region* hall = map_region("hall", 0, 10);
  MapObject* hero = map_thing("hero", true, 12 * U, 34 * U, 1500, hall);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "THING statue { TEXTURE t1; }"
                    "ACTOR a_follow { TEXTURE t1; TARGET FOLLOW; } ACTOR a_repel { TEXTURE t1; TARGET REPEL; }"
                    "ACTOR a_hold { TEXTURE t1; TARGET HOLD; } ACTOR a_obj { TEXTURE t1; TARGET statue; }"
                    "ACTOR a_way { TEXTURE t1; WAY road; } ACTOR a_node { TEXTURE t1; TARGET NODE3; }"
                    "ACTOR hero { TEXTURE t1; NODE 0; }"));
  EXPECT_EQ(get<MapObject>("a_follow", Kind::thing)->target_kind, TargetKind::follow);
  EXPECT_EQ(get<MapObject>("a_repel", Kind::thing)->target_kind, TargetKind::repel);
  auto* hold = get<MapObject>("a_hold", Kind::thing);
  EXPECT_EQ(hold->target_kind, TargetKind::hold);
  // HOLD also sets kObjFar.
  EXPECT_TRUE(hold->flags & kObjFar);
  auto* by_obj = get<MapObject>("a_obj", Kind::thing);
  auto* statue = get<MapObject>("statue", Kind::thing);
  EXPECT_EQ(by_obj->target_kind, TargetKind::object);
  EXPECT_EQ(by_obj->target, statue);
  // Being an object's TARGET marks statue as followed.
  EXPECT_TRUE(statue->flags2 & kObj2Followed);
  auto* by_way = get<MapObject>("a_way", Kind::thing);
  EXPECT_EQ(by_way->target_kind, TargetKind::way);
  EXPECT_EQ(by_way->target, get<Way>("road", Kind::way));  // declared by the WAY property
  EXPECT_EQ(by_way->waypoint, U);
  auto* node3 = get<MapObject>("a_node", Kind::thing);
  // TARGET NODE3 puts the actor on node 3, hides it and registers it in player_actors[3]; NODE 4
  // is an error.
  EXPECT_EQ(node3->node, 3);
  EXPECT_TRUE(node3->flags & kObjInvisible);
  EXPECT_EQ(model->world.player_actors[3], node3);
  // Node 0 is this machine's: the player starts where its actor stands.
  EXPECT_EQ(model->world.player_actors[0], hero);
  // Player position and angle are copied from hero's map placement (12, 34, 1500).
  EXPECT_EQ(var(var::PLAYER_X), 12 * U);
  EXPECT_EQ(var(var::PLAYER_Y), 34 * U);
  EXPECT_EQ(var(var::PLAYER_ANGLE), 1500);
  EXPECT_EQ(model->world.player_region, hall);
}

TEST_F(WorldDefs, V308TakesANameThatIsObjectAndWayAsTheWay) {
  ParseOptions o;
  o.v308 = true;
  make(o);
  ASSERT_TRUE(parse(std::string(kBasics) + "THING loop { TEXTURE t1; } WAY loop; ACTOR a { TEXTURE t1; TARGET loop; }"
                                           "ACTOR b { TEXTURE t1; TARGET fresh_way; }"));
  auto* a = model->lookup_as<MapObject>("a", Kind::thing);
  EXPECT_EQ(a->target_kind, TargetKind::way);
  EXPECT_EQ(a->target, model->lookup("loop", Kind::way));
  auto* b = model->lookup_as<MapObject>("b", Kind::thing);
  EXPECT_EQ(b->target, model->lookup("fresh_way", Kind::way));
}

TEST_F(WorldDefs, RegionDefinitionReachesEveryRegionOfTheName) {
  Region* hall_a = map_region("hall", 1, 11);
  Region* hall_b = map_region("hall", 2, 12);
  // Three map regions take numbers 0 to 2, so the script-only region 'void' becomes number 3.
  Region* cellar = map_region("cellar", -5, 0);
  map_thing("lamp", false, 0, 0, 0, hall_a);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "THING lamp { TEXTURE t1; } CLIP_DIST 77;"
                    "REGION void { FLOOR_HGT 2.5; CEIL_HGT 20; FLOOR_TEX t1; CEIL_TEX t1; }"
                    "REGION hall { FLOOR_HGT 4; CEIL_HGT 40; FLOOR_ANGLE 0.5; CEIL_ANGLE -0.25;"
                    "CEIL_OFFS_X 1; CEIL_OFFS_Y 2; FLOOR_OFFS_X 3; FLOOR_OFFS_Y -4; AMBIENT 0.75;"
                    "ABOVE void; BELOW cellar; FLOOR_TEX t2; CEIL_TEX sky; TEXTURE1 t1; TEXTURE4 t2;"
                    "GENIUS lamp; SKILL1 1; SKILL8 8; FEATURE3 PLAYER_X; IF_ENTER act1; IF_LEAVE act2;"
                    "IF_DIVE act1; IF_ARISE act2; EACH_TICK act1; EACH_CYCLE act2;"
                    "FLAGS SAVE, BASE, SAVE_ALL, STICKY, LIFTED, FLAG5; }"))
      << log.count();
  auto* t1 = get<Texture>("t1", Kind::texture);
  auto* t2 = get<Texture>("t2", Kind::texture);
  auto* sky = get<Texture>("sky", Kind::texture);
  auto* voidr = get<Region>("void", Kind::region);
  ASSERT_TRUE(voidr);
  // Lookup by name gives the first region of the name, but the block reaches both.
  EXPECT_EQ(get<Region>("hall", Kind::region), hall_a);
  for (Region* r : {hall_a, hall_b}) {
    SCOPED_TRACE(r->number);
    // Fractions are stored raw: 0.5 → 512, -0.25 → -256, 0.75 → 768.
    EXPECT_EQ(r->floor_angle, 512);
    EXPECT_EQ(r->ceil_angle, -256);
    EXPECT_EQ(r->ceil_offs_x, 1 * U);
    EXPECT_EQ(r->ceil_offs_y, 2 * U);
    EXPECT_EQ(r->floor_offs_x, 3 * U);
    EXPECT_EQ(r->floor_offs_y, -4 * U);
    EXPECT_EQ(r->ambient, 768);
    EXPECT_EQ(r->above, voidr);
    EXPECT_EQ(r->below, cellar);
    EXPECT_EQ(r->floor_tex, t2);
    EXPECT_EQ(r->ceil_tex, sky);
    EXPECT_EQ(r->textures[0], t1);
    EXPECT_EQ(r->textures[3], t2);
    EXPECT_EQ(r->genius, get<MapObject>("lamp", Kind::thing));
    EXPECT_EQ(r->skills[0], U);
    EXPECT_EQ(r->skills[7], 8 * U);
    EXPECT_EQ(r->feature_refs[2], model->variables.cell(var::PLAYER_X));
    EXPECT_EQ(r->features, 0x4);
    EXPECT_EQ(r->if_enter, get<Action>("act1", Kind::action));
    EXPECT_EQ(r->if_arise, get<Action>("act2", Kind::action));
    EXPECT_EQ(r->each_cycle, get<Action>("act2", Kind::action));
    // The flag word, the playing bits of both planes and the sky mark of the ceiling.
    EXPECT_EQ(r->flags, kRegSave | kRegBase | kRegSaveAll | kRegSticky | kRegFloorAscend | kRegCeilAscend | 0x10000u |
                            kRegPlayF | kRegPlayC | kRegCeilSky);
    EXPECT_EQ(r->floor.cycle, U);
    // The planes show the first bitmap of their textures: b2 from t2, 'wide' from sky.
    EXPECT_EQ(r->floor.image, get<Bmap>("b2", Kind::bmap));
    EXPECT_EQ(r->ceil.image, get<Bmap>("wide", Kind::bmap));
    // CLIP_DIST: the top-level setting when the block began.
    EXPECT_EQ(r->clip_dist, 77 * U);
  }
  // Map regions keep their heights; a region only the script names takes the block's.
  EXPECT_EQ(hall_a->floor_hgt, 1 * U);
  EXPECT_EQ(hall_b->ceil_hgt, 12 * U);
  EXPECT_EQ(voidr->floor_hgt, 2560);
  EXPECT_EQ(voidr->ceil_hgt, 20 * U);
  EXPECT_FALSE(voidr->flags & kRegFloorSky);
  EXPECT_EQ(voidr->number, 3);  // after the three map regions
  EXPECT_EQ(model->world.region_table[3], voidr);
}

TEST_F(WorldDefs, RegionGeniusNotFoundKeepsTheOneSet) {
  map_region("hall", 0, 10);
  ASSERT_TRUE(
      parse(std::string(kBasics) +
            "THING lamp { TEXTURE t1; } REGION hall { GENIUS lamp; GENIUS nobody; FLOOR_TEX t1; CEIL_TEX t1; }"));
  // An unknown second GENIUS leaves lamp in place, and the text still parses.
  EXPECT_EQ(get<Region>("hall", Kind::region)->genius, get<MapObject>("lamp", Kind::thing));
}

TEST_F(WorldDefs, V308AcceptsAnyTextureAsFlat) {
  ParseOptions o;
  o.v308 = true;
  make(o);
  pictures.set_size("WIDE.PCX", 128, 64);
  // A 128 × 64 flat is accepted here; by default the same pair is the region_flat_not_square
  // error.
  ASSERT_TRUE(parse(std::string(kBasics) + "TEXTURE w { BMAPS wide; } REGION r { FLOOR_TEX w; CEIL_TEX w; }"));
}

TEST_F(WorldDefs, ReloadRedefinesInPlaceAndKeepsTheMapGeometry) {
  Region* hall = map_region("hall", 1, 11);
  MapObject* wall = map_wall("brick", 0, 0, 4 * U, 0, hall, hall);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "WALL brick { TEXTURE t1; DIST 1; FLAGS FENCE; } REGION hall { FLOOR_TEX t1; CEIL_TEX t1; }"));
  // Set after the first parse; the reload must leave it alone.
  hall->clip_dist = 55;
  setup.options.world_reload = true;
  ASSERT_TRUE(parse("WALL brick { TEXTURE t2; DIST 2; } REGION hall { FLOOR_TEX t2; CEIL_TEX t2; AMBIENT 1; }"));
  EXPECT_EQ(hall->clip_dist, 55);
  EXPECT_EQ(wall->texture, get<Texture>("t2", Kind::texture));
  EXPECT_EQ(wall->dist, 2 * U);
  // The reload resets the wall to block defaults before applying the new block, so FENCE from the
  // first block is gone. Map geometry and region heights stay.
  EXPECT_FALSE(wall->flags & kObjFence);  // the defaults again, then the block
  EXPECT_EQ(wall->region1, hall);
  EXPECT_EQ(hall->floor_tex, get<Texture>("t2", Kind::texture));
  EXPECT_EQ(hall->ambient, U);
  EXPECT_EQ(hall->floor_hgt, U);
  // The template for the name, looked up as "BRICK", holds the reloaded values too.
  EXPECT_EQ(find_template(*model, "BRICK")->dist, 2 * U);
}

TEST_F(WorldDefs, KindMismatchedRegionLeavesNoDefinition) {
  EXPECT_EQ(errors(std::string(kBasics) + "SKILL a { VAL 1; } REGION a { FLOOR_TEX t1; CEIL_TEX t1; }"), 1);
  // The region block that failed on the kind clash leaves no region definition behind.
  EXPECT_EQ(find_region_def(*model, "a"), nullptr);
}

struct BadDefinition {
  const char* name;
  const char* text;
  int errors;
};

class WorldDefErrors : public DefsFixture, public ::testing::WithParamInterface<BadDefinition> {};

TEST_P(WorldDefErrors, OneErrorAndTheParseStops) {
  // Provides a map region 'hall' and a placed thing, plus a 128 × 64 bitmap, for the cases that
  // refer to them.
  Region* hall = map_region("hall", 0, 10);
  map_thing("placed_thing", false, 0, 0, 0, hall);
  pictures.set_size("WIDE.PCX", 128, 64);
  ASSERT_TRUE(parse(kBasics));
  // region_without_textures is the one case expecting two errors, one for each missing plane
  // texture; region_without_ceiling, missing one, gives one.
  EXPECT_EQ(errors(std::string(GetParam().text) + " SKILL after { VAL 1; }"), GetParam().errors);
  EXPECT_EQ(model->lookup("after", Kind::skill), nullptr) << "the parse went on";
}

// Limits checked against accepted forms: wall MAP_COLOR 0 passes but 2 fails, thing 200 passes but
// 256 fails, ANGLE 6 passes but 7 fails, NODE 0 and 3 pass but 4 fails. GROUND is for things,
// MASTER and SPEED for actors, OFFSET for walls, and a second actor on one node fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldDefErrors,
    ::testing::Values(
        BadDefinition{"ground_on_wall", "WALL w { TEXTURE t1; FLAGS GROUND; }", 1},
        BadDefinition{"master_on_thing", "THING t { TEXTURE t1; FLAGS MASTER; }", 1},
        BadDefinition{"unknown_flag", "WALL w { TEXTURE t1; FLAGS SHINY; }", 1},
        BadDefinition{"wall_map_color_2", "WALL w { TEXTURE t1; MAP_COLOR 2; }", 1},
        BadDefinition{"thing_map_color_256", "THING t { TEXTURE t1; MAP_COLOR 256; }", 1},
        BadDefinition{"speed_on_thing", "THING t { TEXTURE t1; SPEED 1; }", 1},
        BadDefinition{"angle_on_wall", "WALL w { TEXTURE t1; ANGLE 1; }", 1},
        BadDefinition{"angle_7", "ACTOR a { TEXTURE t1; ANGLE 7; }", 1},
        BadDefinition{"offset_on_thing", "THING t { TEXTURE t1; OFFSET_X 1; }", 1},
        BadDefinition{"no_texture", "WALL w { DIST 1; }", 1},
        BadDefinition{"unknown_property", "WALL w { TEXTURE t1; COLOUR 3; }", 1},
        BadDefinition{"texture_of_wrong_kind", "WALL w { TEXTURE b1; }", 1},
        BadDefinition{"defined_twice", "WALL w { TEXTURE t1; } WALL w { TEXTURE t2; }", 1},
        BadDefinition{"thing_redefined_as_actor", "ACTOR placed_thing { TEXTURE t1; }", 1},
        BadDefinition{"kind_mismatched_name", "SKILL s { VAL 1; } WALL s { TEXTURE t1; }", 1},
        BadDefinition{"node_4", "ACTOR a { TEXTURE t1; NODE 4; }", 1},
        BadDefinition{"second_actor_for_node", "ACTOR a { TEXTURE t1; NODE 2; } ACTOR b { TEXTURE t1; NODE 2; }", 1},
        BadDefinition{"target_unknown", "ACTOR a { TEXTURE t1; TARGET nowhere; }", 1},
        BadDefinition{"target_of_region", "ACTOR a { TEXTURE t1; TARGET hall; }", 1},
        BadDefinition{"region_without_ceiling", "REGION r { FLOOR_TEX t1; }", 1},
        BadDefinition{"region_without_textures", "REGION r { AMBIENT 1; }", 2},
        BadDefinition{"region_negative_clip", "REGION r { CLIP_DIST -1; FLOOR_TEX t1; CEIL_TEX t1; }", 1},
        BadDefinition{"region_flat_not_square", "TEXTURE w { BMAPS wide; } REGION r { FLOOR_TEX w; CEIL_TEX t1; }", 1},
        BadDefinition{"region_genius_of_region", "REGION r { GENIUS hall; FLOOR_TEX t1; CEIL_TEX t1; }", 1},
        BadDefinition{"region_genius_missing", "REGION r { GENIUS nobody; FLOOR_TEX t1; CEIL_TEX t1; }", 1},
        BadDefinition{"region_bad_flag", "REGION r { FLAGS GROUND; FLOOR_TEX t1; CEIL_TEX t1; }", 1},
        BadDefinition{"region_textured_twice",
                      "REGION r { FLOOR_TEX t1; CEIL_TEX t1; } REGION r { FLOOR_TEX t1; CEIL_TEX t1; }", 1},
        BadDefinition{"region_below_unknown", "REGION r { BELOW nowhere; FLOOR_TEX t1; CEIL_TEX t1; }", 1},
        BadDefinition{"feature_of_unknown", "WALL w { TEXTURE t1; FEATURE1 nothing_here; }", 1},
        BadDefinition{"attach_of_bmap", "WALL w { TEXTURE t1; ATTACH b1; }", 1}),
    [](const ::testing::TestParamInfo<BadDefinition>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbek::script
