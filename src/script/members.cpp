// Member tables per kind and the resolution of names and name.member pairs for actions.
#include "script/members.h"

#include <string>
#include <vector>

#include "core/result.h"
#include "script/handlers.h"
#include "core/keys.h"

namespace orbek::script {
namespace {

// --- Accessors ------------------------------------------------------------------------------------------

template <class T, Fixed T::*F>
Fixed* num(Object& o) {
  // The accessors recover the concrete type with static_cast, so a member may only be applied to
  // an object of the kind whose table lists it. find_member keeps to that by searching only the
  // object's own kind.
  return &(static_cast<T&>(o).*F);
}
template <class T, std::uint32_t T::*F>
std::uint32_t* word(Object& o) {
  return &(static_cast<T&>(o).*F);
}
// set_link stores the object as L*; it does not check the kind itself, and Member::link_kind
// records the kind the link takes.
template <class T, class L, L* T::*F>
Object* get_link(Object& o) {
  return static_cast<T&>(o).*F;
}
template <class T, class L, L* T::*F>
void set_link(Object& o, Object* v) {
  static_cast<T&>(o).*F = static_cast<L*>(v);
}
template <class T, int N>
Fixed* skill(Object& o) {
  return &static_cast<T&>(o).skills[N];
}
// Returns the stored reference rather than a cell of the object. A FEATUREn that refers to nothing
// yields null, which member_of_object reports.
template <class T, int N>
Fixed* feature(Object& o) {
  return static_cast<T&>(o).feature_refs[N];
}
template <int N>
Object* get_region_texture(Object& o) {
  return static_cast<Region&>(o).textures[N];
}
template <int N>
void set_region_texture(Object& o, Object* v) {
  static_cast<Region&>(o).textures[N] = static_cast<Texture*>(v);
}

// Position members: the coordinates of the object's position records.
template <int End, Fixed Vertex::*F>
Fixed* coord(Object& o) {
  // End 1 reads vertex1 and any other End reads vertex2. The result is null when the object has no
  // such record, for example X2 of an object without vertex2.
  auto& m = static_cast<MapObject&>(o);
  Vertex* v = End == 1 ? m.vertex1 : m.vertex2;
  return v ? &(v->*F) : nullptr;
}

// Screen layers and VIEWs: the members reach into the object's record.
template <class T, class R, Fixed R::*F>
Fixed* rec_num(Object& o) {
  return &(static_cast<T&>(o).record.*F);
}
template <class T>
std::uint32_t* rec_flags(Object& o) {
  return &static_cast<T&>(o).record.flags;
}
Object* text_string(Object& o) { return static_cast<Text&>(o).record.shown; }
// The slot INDEX and the shown string take the new STRING; an INDEX outside the slots changes nothing.
void set_text_string(Object& o, Object* v) {
  // INDEX is a fixed value converted to a 1-based slot: INDEX 2 stores into strings[1] and shows
  // that string.
  TextRecord& t = static_cast<Text&>(o).record;
  const int i = fixed_int(t.index);
  if (i < 1 || i > static_cast<int>(t.strings.size())) return;
  t.strings[static_cast<std::size_t>(i - 1)] = static_cast<String*>(v);
  t.shown = static_cast<String*>(v);
}
Object* text_font(Object& o) { return static_cast<Text&>(o).record.font; }
void set_text_font(Object& o, Object* v) { static_cast<Text&>(o).record.font = static_cast<Font*>(v); }
Object* panel_klick(Object& o) { return static_cast<Panel&>(o).record.if_klick; }
void set_panel_klick(Object& o, Object* v) { static_cast<Panel&>(o).record.if_klick = static_cast<Action*>(v); }
Object* view_genius(Object& o) { return static_cast<View&>(o).record.genius; }
void set_view_genius(Object& o, Object* v) { static_cast<View&>(o).record.genius = static_cast<MapObject*>(v); }

Fixed* floor_cycle(Object& o) { return &static_cast<Region&>(o).floor.cycle; }
Fixed* ceil_cycle(Object& o) { return &static_cast<Region&>(o).ceil.cycle; }
Object* dataview_genius(Object& o) { return static_cast<Dataview&>(o).genius; }
void set_dataview_genius(Object& o, Object* v) { static_cast<Dataview&>(o).genius = v; }

// --- Member constructors --------------------------------------------------------------------------------

constexpr Member number(std::string_view name, Fixed* (*f)(Object&), bool read_only = false) {
  // Member starts from name and form. Accessor fields left unset are what member_of_object tests
  // when it chooses OperandType::member.
  Member m{name, MemberForm::number};
  m.number = f;
  m.read_only = read_only;
  return m;
}
constexpr Member flag(std::string_view name, std::uint32_t bit, std::uint32_t* (*w)(Object&), bool read_only = false) {
  Member m{name, MemberForm::flag};
  m.bit = bit;
  m.flags = w;
  m.read_only = read_only;
  return m;
}
constexpr Member link(std::string_view name, Kind kind, Object* (*get)(Object&), void (*set)(Object&, Object*),
                      bool read_only = false) {
  // Links to actions get their own form, so callers can tell action slots from object links;
  // link_kind records the kind the linked object must have.
  Member m{name, kind == Kind::action ? MemberForm::action : MemberForm::object};
  m.link_kind = kind;
  m.get = get;
  m.set = set;
  m.read_only = read_only;
  return m;
}
constexpr Member texture_link(std::string_view name, Object* (*get)(Object&), void (*set)(Object&, Object*)) {
  Member m = link(name, Kind::texture, get, set);
  // Sets texture_setter for the links built this way (TEXTURE, CEIL_TEX, FLOOR_TEX), unlike ATTACH
  // and TEXTUREn, which use plain link.
  m.texture_setter = true;
  return m;
}
constexpr Member feature_member(std::string_view name, Fixed* (*f)(Object&)) {
  Member m{name, MemberForm::feature};
  m.number = f;
  return m;
}
// A member whose record carries no fields yet: its name and form only.
constexpr Member named(std::string_view name, MemberForm form, bool read_only = false, std::uint32_t bit = 0,
                       Kind kind = Kind::none) {
  // No accessors are set, so resolving such a member gives OperandType::member and leaves the work
  // to whoever uses the operand.
  Member m{name, form};
  m.read_only = read_only;
  m.bit = bit;
  m.link_kind = kind;
  return m;
}

using MO = MapObject;
using RG = Region;
using TX = Texture;

// The macros fill in the class and field, so each row names only the script name and the field;
// __VA_OPT__ passes the optional read-only flag through.
#define MO_NUM(name, field, ...) number(name, num<MO, &MO::field> __VA_OPT__(, ) __VA_ARGS__)
#define MO_FLAG(name, bit, ...) flag(name, bit, word<MO, &MO::flags> __VA_OPT__(, ) __VA_ARGS__)
#define MO_ACTION(name, field) \
  link(name, Kind::action, get_link<MO, Action, &MO::field>, set_link<MO, Action, &MO::field>)
#define RG_NUM(name, field) number(name, num<RG, &RG::field>)
#define RG_FLAG(name, bit, ...) flag(name, bit, word<RG, &RG::flags> __VA_OPT__(, ) __VA_ARGS__)
#define RG_ACTION(name, field) \
  link(name, Kind::action, get_link<RG, Action, &RG::field>, set_link<RG, Action, &RG::field>)
#define TX_NUM(name, field) number(name, num<TX, &TX::field>)
// Expands one row maker into eight rows with names ending 1..8 and indices 0..7: EIGHT(SKILL_N,
// MO, "SKILL") gives SKILL1 for skills[0] through SKILL8 for skills[7].
#define EIGHT(M, T, prefix)                                                                                \
  M(prefix "1", T, 0), M(prefix "2", T, 1), M(prefix "3", T, 2), M(prefix "4", T, 3), M(prefix "5", T, 4), \
      M(prefix "6", T, 5), M(prefix "7", T, 6), M(prefix "8", T, 7)
#define SKILL_N(name, T, n) number(name, skill<T, n>)
#define FEATURE_N(name, T, n) feature_member(name, feature<T, n>)
// FLAGn is bit 0x1000 << (n-1): FLAG1 is 0x1000 and FLAG8 is 0x80000, the same bits
// kGlobalFlagNames uses for the global FLAG1..FLAG8.
#define FLAG_N(name, T, n) flag(name, 0x1000u << n, word<T, &T::flags>)

// A wall has two ends, each with its own vertex record.
const Member kWallPosition[] = {
    number("X1", coord<1, &Vertex::x>), number("Y1", coord<1, &Vertex::y>), number("Z1", coord<1, &Vertex::z>),
    number("X2", coord<2, &Vertex::x>), number("Y2", coord<2, &Vertex::y>), number("Z2", coord<2, &Vertex::z>),
};
// A thing has one position, read from vertex1.
const Member kThingPosition[] = {
    number("X", coord<1, &Vertex::x>),
    number("Y", coord<1, &Vertex::y>),
    number("Z", coord<1, &Vertex::z>),
};
// LENGTH shares length_or_angle with a thing's ANGLE, and POSITION shares height with a thing's
// HEIGHT. RIGHT reads region1 and LEFT reads region2, both read-only.
const Member kWallMembers[] = {
    MO_NUM("OFFSET_X", offset_x),
    MO_NUM("OFFSET_Y", offset_y),
    MO_NUM("POSITION", height),
    MO_NUM("LENGTH", length_or_angle, true),
    link("RIGHT", Kind::region, get_link<MO, Region, &MO::region1>, set_link<MO, Region, &MO::region1>, true),
    link("LEFT", Kind::region, get_link<MO, Region, &MO::region2>, set_link<MO, Region, &MO::region2>, true),
    MO_FLAG("TRANSPARENT", kObjTransparent),
    MO_FLAG("PORTCULLIS", kObjPortcullis),
    MO_FLAG("FENCE", kObjFence, true),
};
// TARGET has no accessor and resolves to OperandType::member.
const Member kThingMembers[] = {
    link("REGION", Kind::region, get_link<MO, Region, &MO::region1>, set_link<MO, Region, &MO::region1>),
    named("TARGET", MemberForm::target),
    MO_NUM("WAYPOINT", waypoint),
    link("OVERLAY", Kind::overlay, get_link<MO, Overlay, &MO::overlay>, set_link<MO, Overlay, &MO::overlay>),
    MO_NUM("SPEED", speed),
    MO_NUM("VSPEED", vspeed),
    MO_NUM("ANGLE", length_or_angle),
    MO_NUM("SIZE_Y", size_y, true),
    MO_NUM("RESULT", result),
    MO_NUM("HEIGHT", height),
    MO_NUM("FLOOR_HGT", floor_hgt),
    MO_FLAG("GROUND", kObjGround),
    MO_FLAG("MOVED", kObjMoved),
};
// Walls, things and actors share these rows, which follow their own. Some names reach the same
// storage: TARGET_X and REL_ANGLE both use offset_x, TARGET_Y and REL_DIST use offset_y, and PLAY
// and ONESHOT use the bit kObjPlay.
const Member kObjectMembers[] = {
    texture_link("TEXTURE", get_link<MO, Texture, &MO::texture>, set_link<MO, Texture, &MO::texture>),
    link("ATTACH", Kind::texture, get_link<MO, Texture, &MO::attach>, set_link<MO, Texture, &MO::attach>),
    MO_NUM("DIST", dist),
    EIGHT(SKILL_N, MO, "SKILL"),
    EIGHT(FEATURE_N, MO, "FEATURE"),
    MO_NUM("CYCLE", cycle),
    MO_NUM("DISTANCE", distance, true),
    MO_ACTION("IF_NEAR", if_near),
    MO_ACTION("IF_FAR", if_far),
    MO_ACTION("IF_HIT", if_hit),
    MO_ACTION("EACH_CYCLE", each_cycle),
    MO_ACTION("EACH_TICK", each_tick),
    MO_ACTION("IF_ARRIVED", if_arrived),
    MO_NUM("SIZE_X", size_x, true),
    MO_NUM("TARGET_X", offset_x),
    MO_NUM("TARGET_Y", offset_y),
    MO_NUM("REL_ANGLE", offset_x),
    MO_NUM("REL_DIST", offset_y),
    named("AMBIENT", MemberForm::ambient),
    MO_FLAG("INVISIBLE", kObjInvisible),
    MO_FLAG("PASSABLE", kObjPassable),
    MO_FLAG("IMPASSABLE", kObjImpassable),
    MO_FLAG("SENSITIVE", kObjSensitive),
    MO_FLAG("FRAGILE", kObjFragile),
    MO_FLAG("IMMATERIAL", kObjImmaterial),
    MO_FLAG("PLAY", kObjPlay),
    MO_FLAG("ONESHOT", kObjPlay),
    MO_FLAG("VISIBLE", kObjVisible, true),
    MO_FLAG("THING", kObjThing, true),
    MO_FLAG("ACTOR", kObjActor, true),
    MO_FLAG("CAREFULLY", kObjCarefully),
    MO_FLAG("BERKELEY", kObjBerkeley),
    MO_FLAG("LIBER", kObjLiber),
    MO_FLAG("SEEN", kObjSeen),
    EIGHT(FLAG_N, MO, "FLAG"),
};
// PLAY and ONESHOT set both kRegPlayC and kRegPlayF, while PLAY_C and PLAY_F set one each. Several
// names share a field: FOOT_HGT uses floor_offs_x, EACH_CYCLE_C uses each_cycle and EACH_CYCLE_F
// uses if_arise.
const Member kRegionMembers[] = {
    link("BELOW", Kind::region, get_link<RG, Region, &RG::below>, set_link<RG, Region, &RG::below>),
    link("TOP", Kind::region, get_link<RG, Region, &RG::top>, set_link<RG, Region, &RG::top>),
    texture_link("CEIL_TEX", get_link<RG, Texture, &RG::ceil_tex>, set_link<RG, Texture, &RG::ceil_tex>),
    texture_link("FLOOR_TEX", get_link<RG, Texture, &RG::floor_tex>, set_link<RG, Texture, &RG::floor_tex>),
    link("TEXTURE1", Kind::texture, get_region_texture<0>, set_region_texture<0>),
    link("TEXTURE2", Kind::texture, get_region_texture<1>, set_region_texture<1>),
    link("TEXTURE3", Kind::texture, get_region_texture<2>, set_region_texture<2>),
    link("TEXTURE4", Kind::texture, get_region_texture<3>, set_region_texture<3>),
    RG_NUM("CEIL_HGT", ceil_hgt),
    RG_NUM("FLOOR_HGT", floor_hgt),
    number("CEIL_CYCLE", ceil_cycle),
    number("FLOOR_CYCLE", floor_cycle),
    RG_NUM("CEIL_OFFS_X", ceil_offs_x),
    RG_NUM("CEIL_OFFS_Y", ceil_offs_y),
    RG_NUM("FLOOR_OFFS_X", floor_offs_x),
    RG_NUM("FLOOR_OFFS_Y", floor_offs_y),
    RG_NUM("AMBIENT", ambient),
    link("GENIUS", Kind::any, get_link<RG, MapObject, &RG::genius>, set_link<RG, MapObject, &RG::genius>),
    RG_NUM("CLIP_DIST", clip_dist),
    RG_NUM("FLOOR_ANGLE", floor_angle),
    RG_NUM("CEIL_ANGLE", ceil_angle),
    EIGHT(SKILL_N, RG, "SKILL"),
    EIGHT(FEATURE_N, RG, "FEATURE"),
    RG_ACTION("IF_ENTER", if_enter),
    RG_ACTION("IF_LEAVE", if_leave),
    RG_ACTION("IF_DIVE", if_dive),
    RG_ACTION("IF_ARISE", if_arise),
    RG_ACTION("EACH_TICK", each_tick),
    RG_ACTION("EACH_CYCLE", each_cycle),
    RG_ACTION("DO", do_action),
    RG_NUM("FOOT_HGT", floor_offs_x),
    RG_ACTION("EACH_CYCLE_C", each_cycle),
    RG_ACTION("EACH_CYCLE_F", if_arise),
    RG_FLAG("PLAY", kRegPlayC | kRegPlayF),
    RG_FLAG("PLAY_C", kRegPlayC),
    RG_FLAG("PLAY_F", kRegPlayF),
    RG_FLAG("ONESHOT", kRegPlayC | kRegPlayF),
    RG_FLAG("HERE", kRegHere, true),
    RG_FLAG("VISIBLE", kRegVisible, true),
    RG_FLAG("SEEN", kRegSeen),
    RG_FLAG("BASE", kRegBase),
    EIGHT(FLAG_N, RG, "FLAG"),
};
// The texture's own members. An object's AMBIENT reaches this ambient field through the object's
// current texture, in member_of_object.
const Member kTextureMembers[] = {
    TX_NUM("AMBIENT", ambient),
    TX_NUM("ALBEDO", albedo),
    TX_NUM("SCALE_X", scale_x),
    TX_NUM("SCALE_Y", scale_y),
    link("FONT", Kind::font, get_link<TX, Font, &TX::font>, set_link<TX, Font, &TX::font>),
    link("IF_TOUCH", Kind::action, get_link<TX, Action, &TX::if_touch>, set_link<TX, Action, &TX::if_touch>),
    link("IF_RELEASE", Kind::action, get_link<TX, Action, &TX::if_release>, set_link<TX, Action, &TX::if_release>),
    link("IF_KLICK", Kind::action, get_link<TX, Action, &TX::if_klick>, set_link<TX, Action, &TX::if_klick>),
    link("TOUCH", Kind::string, get_link<TX, String, &TX::touch>, set_link<TX, String, &TX::touch>),
    link("TITLE", Kind::string, get_link<TX, String, &TX::title>, set_link<TX, String, &TX::title>),
    link("ATTACH", Kind::texture, get_link<TX, Texture, &TX::attach>, set_link<TX, Texture, &TX::attach>),
    TX_NUM("POS_X", pos_x),
    TX_NUM("POS_Y", pos_y),
    link("SOUND", Kind::sound, get_link<TX, Sound, &TX::sound>, set_link<TX, Sound, &TX::sound>),
    TX_NUM("SVOL", svol),
    TX_NUM("SDIST", sdist),
    TX_NUM("SVDIST", svdist),
};
using SE = ScreenElement;
using TR = TextRecord;
using OR = OverlayRecord;
using VR = ViewRecord;
// Screen-layer members reach into the element's record. STRING and FONT use the hand-written
// accessors above, and STRING stores through the INDEX slot.
const Member kTextMembers[] = {
    number("POS_X", rec_num<Text, SE, &SE::pos_x>),
    number("POS_Y", rec_num<Text, SE, &SE::pos_y>),
    link("STRING", Kind::string, text_string, set_text_string),
    link("FONT", Kind::font, text_font, set_text_font),
    number("INDEX", rec_num<Text, TR, &TR::index>),
    number("SIZE_Y", rec_num<Text, TR, &TR::size_y>),
    number("OFFSET_Y", rec_num<Text, TR, &TR::offset_y>),
    number("LINES", rec_num<Text, TR, &TR::lines>),
    number("SCALE_X", rec_num<Text, TR, &TR::scale_x>, true),
    number("SCALE_Y", rec_num<Text, TR, &TR::scale_y>, true),
    flag("VISIBLE", kLayerVisible, rec_flags<Text>),
    number("LAYER", rec_num<Text, SE, &SE::layer>, true),
    number("VIEWPOS", rec_num<Text, TR, &TR::viewpos>),
};
// A SKILL named alone resolves to its value cell in from_object; these rows give MIN, MAX and VAL
// by name.
const Member kSkillMembers[] = {
    number("MIN", num<Skill, &Skill::min>),
    number("MAX", num<Skill, &Skill::max>),
    number("VAL", num<Skill, &Skill::value>),
};
// SCALE_X and SIZE_X both read size_x, and SCALE_Y and SIZE_Y both read size_y, all read-only.
const Member kOverlayMembers[] = {
    number("POS_X", rec_num<Overlay, SE, &SE::pos_x>),
    number("POS_Y", rec_num<Overlay, SE, &SE::pos_y>),
    number("SIDE", rec_num<Overlay, OR, &OR::side>),
    number("SCALE_X", rec_num<Overlay, OR, &OR::size_x>, true),
    number("SCALE_Y", rec_num<Overlay, OR, &OR::size_y>, true),
    number("SIZE_X", rec_num<Overlay, OR, &OR::size_x>, true),
    number("SIZE_Y", rec_num<Overlay, OR, &OR::size_y>, true),
    number("LAYER", rec_num<Overlay, SE, &SE::layer>, true),
    flag("VISIBLE", kLayerVisible, rec_flags<Overlay>),
};
const Member kPanelMembers[] = {
    number("POS_X", rec_num<Panel, SE, &SE::pos_x>),
    number("POS_Y", rec_num<Panel, SE, &SE::pos_y>),
    flag("VISIBLE", kLayerVisible, rec_flags<Panel>),
    number("LAYER", rec_num<Panel, SE, &SE::layer>, true),
    link("IF_KLICK", Kind::action, panel_klick, set_panel_klick),
};
// A VIEW's position, size and layer are in its view record, not in a screen element.
const Member kViewMembers[] = {
    flag("VISIBLE", kLayerVisible, rec_flags<View>),
    link("GENIUS", Kind::any, view_genius, set_view_genius),
    number("POS_X", rec_num<View, VR, &VR::pos_x>),
    number("POS_Y", rec_num<View, VR, &VR::pos_y>),
    number("SIZE_X", rec_num<View, VR, &VR::size_x>),
    number("SIZE_Y", rec_num<View, VR, &VR::size_y>),
    number("LAYER", rec_num<View, VR, &VR::layer>, true),
};
const Member kDataviewMembers[] = {
    link("GENIUS", Kind::any, dataview_genius, set_dataview_genius),
};

#undef MO_NUM
#undef MO_FLAG
#undef MO_ACTION
#undef RG_NUM
#undef RG_FLAG
#undef RG_ACTION
#undef TX_NUM
#undef EIGHT
#undef SKILL_N
#undef FEATURE_N
#undef FLAG_N

// Flattens the tables into one list of pointers in argument order. The tables are static arrays,
// so the pointers stay valid for the whole run.
template <class... Groups>
std::vector<const Member*> join(const Groups&... groups) {
  std::vector<const Member*> out;
  (
      [&](const auto& g) {
        for (const Member& m : g) out.push_back(&m);
      }(groups),
      ...);
  return out;
}

}  // namespace

// The lists are built once, on the first call, as function-local statics. find_member takes the
// first match, so the order of the joined tables decides which row a name found in two of them
// resolves to. Any other kind gets an empty span and so has no members.
std::span<const Member* const> members_of(Kind kind) {
  // Position members first, then the kind's own list, then those that walls, things and actors share.
  static const std::vector<const Member*> wall = join(kWallPosition, kWallMembers, kObjectMembers);
  static const std::vector<const Member*> thing = join(kThingPosition, kThingMembers, kObjectMembers);
  // Joins every wall and thing row, so members of either kind resolve for an object whose kind is
  // only known as any.
  static const std::vector<const Member*> any =
      join(kWallPosition, kThingPosition, kWallMembers, kThingMembers, kObjectMembers);
  static const std::vector<const Member*> region = join(kRegionMembers);
  static const std::vector<const Member*> texture = join(kTextureMembers);
  static const std::vector<const Member*> text = join(kTextMembers);
  static const std::vector<const Member*> skill = join(kSkillMembers);
  static const std::vector<const Member*> overlay = join(kOverlayMembers);
  static const std::vector<const Member*> panel = join(kPanelMembers);
  static const std::vector<const Member*> view = join(kViewMembers);
  static const std::vector<const Member*> dataview = join(kDataviewMembers);
  switch (kind) {
    case Kind::wall:
      return wall;
    case Kind::thing:
      return thing;
    case Kind::any:
      return any;
    case Kind::region:
      return region;
    case Kind::texture:
      return texture;
    case Kind::text:
      return text;
    case Kind::skill:
      return skill;
    case Kind::overlay:
      return overlay;
    case Kind::panel:
      return panel;
    case Kind::view:
      return view;
    case Kind::dataview:
      return dataview;
    default:
      return {};
  }
}

// A linear, case-insensitive scan; null for an unknown name or for a kind with no table.
const Member* find_member(Kind kind, std::string_view name) {
  for (const Member* m : members_of(kind))
    if (equal_no_case(m->name, name)) return m;
  return nullptr;
}

bool member_exists(Kind kind, std::string_view name) { return find_member(kind, name) != nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Resolution

namespace {

// The longest name and member that resolve_member accepts, checked before substitution.
constexpr std::size_t kNameMax = 30;

// Reports to the model's log and fails; the common exit of the resolvers.
Result fail(ObjectModel& s) {
  s.log.report();
  return Result::failed;
}

struct GlobalFlagName {
  std::string_view name;
  std::uint32_t bit;
};
// Global flags live in settings.global_flags, and their bits match the per-object FLAGn bits.
constexpr GlobalFlagName kGlobalFlagNames[] = {
    {"FLAG1", 0x1000},  {"FLAG2", 0x2000},  {"FLAG3", 0x4000},  {"FLAG4", 0x8000},     {"FLAG5", 0x10000},
    {"FLAG6", 0x20000}, {"FLAG7", 0x40000}, {"FLAG8", 0x80000}, {"CLIPPED", 0x800000},
};

struct TargetWordName {
  std::string_view name;
  TargetWord word;
};
// STRAIGHT is another name for BULLET.
constexpr TargetWordName kTargetWords[] = {
    {"FOLLOW", TargetWord::follow}, {"REPEL", TargetWord::repel},     {"HOLD", TargetWord::hold},
    {"BULLET", TargetWord::bullet}, {"STRAIGHT", TargetWord::bullet}, {"MOVE", TargetWord::move},
    {"VERTEX", TargetWord::vertex}, {"DROP", TargetWord::drop},       {"PLACE", TargetWord::place},
    {"STICK", TargetWord::stick},
};

struct SlotArrayName {
  std::string_view name;
  SlotArray array;
  Kind kind;
};
// Slot arrays are addressed as NAME.n with n from 1 to 16; MESSAGES is another name for TEXTS.
constexpr SlotArrayName kSlotArrays[] = {
    {"EACH_SEC", SlotArray::each_sec, Kind::action}, {"EACH_TICK", SlotArray::each_tick, Kind::action},
    {"LAYERS", SlotArray::layers, Kind::overlay},    {"PANELS", SlotArray::panels, Kind::panel},
    {"TEXTS", SlotArray::texts, Kind::text},         {"MESSAGES", SlotArray::texts, Kind::text},
};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equal_no_case(s.substr(0, prefix.size()), prefix);
}

// The action slot of an IF_ trigger name, or none.
Action** trigger_slot(ObjectModel& s, std::string_view name) {
  // Needs something after "IF_". Events are tried in this order and the first match wins: START,
  // LOAD, a name core::key_code knows (a positive code indexes keys), then the mouse buttons and
  // the remaining names. For example, IF_START gives &triggers.start.
  if (name.size() <= 3 || !starts_with(name, "IF_")) return nullptr;
  const std::string_view event = name.substr(3);
  Triggers& t = s.triggers;
  if (equal_no_case(event, "START")) return &t.start;
  if (equal_no_case(event, "LOAD")) return &t.load;
  if (const int code = core::key_code(event); code > 0) return &t.keys[static_cast<std::size_t>(code)];
  if (equal_no_case(event, "LEFT")) return &t.left;
  if (equal_no_case(event, "MIDDLE")) return &t.middle;
  if (equal_no_case(event, "RIGHT")) return &t.right;
  if (equal_no_case(event, "TAST") || equal_no_case(event, "ANYKEY")) return &t.any_key;
  if (equal_no_case(event, "JOY4")) return &t.joy4;
  if (equal_no_case(event, "KLICK")) return &t.klick;
  if (equal_no_case(event, "MSTOP")) return &t.mstop;
  return nullptr;
}

// Returns -1 when nothing matches. A key_code result of 0 also counts as no key, since
// resolve_name accepts only positive values.
int key_state(std::string_view name) {
  if (equal_no_case(name, "MOUSE_LEFT")) return kKeyMouseLeft;
  if (equal_no_case(name, "MOUSE_RIGHT")) return kKeyMouseRight;
  if (equal_no_case(name, "MOUSE_MIDDLE")) return kKeyMouseMiddle;
  if (equal_no_case(name, "KEY_JOY4")) return kKeyJoy4;
  if (equal_no_case(name, "KEY_ANY")) return kKeyAny;
  if (name.size() > 4 && starts_with(name, "KEY_")) return core::key_code(name.substr(4));
  return -1;
}

// An object found by name: SKILLs give their value cell, SYNONYMs their current target.
void from_object(Object& o, Operand& out) {
  // A SKILL is read-only when its kSkillReadOnly flag is set.
  out = Operand{};
  if (o.kind == Kind::skill) {
    auto& k = static_cast<Skill&>(o);
    out.type = OperandType::value;
    out.kind = Kind::skill;
    out.object = &k;
    out.value = &k.value;
    out.read_only = (k.flags & kSkillReadOnly) != 0;
    return;
  }
  // A SYNONYM stands for its current target, typed by the synonym's declared type; out.synonym
  // keeps the synonym itself alongside the target.
  if (o.kind == Kind::synonym) {
    auto& syn = static_cast<Synonym&>(o);
    out.type = OperandType::synonym;
    out.kind = syn.type;
    out.synonym = &syn;
    out.object = syn.target;
    return;
  }
  out.type = OperandType::object;
  out.kind = o.kind;
  out.object = &o;
}

// The MY_ aliases: MY_X .. MY_Z2 are MY.X .. MY.Z2.
bool my_alias(std::string_view word, std::string_view& member) {
  // Only the nine listed names count, so MY_SKILL1, for instance, stays an ordinary name.
  if (word.size() < 4 || !starts_with(word, "MY_")) return false;
  const std::string_view rest = word.substr(3);
  static constexpr std::string_view kAliases[] = {"X", "Y", "Z", "X1", "Y1", "Z1", "X2", "Y2", "Z2"};
  for (std::string_view a : kAliases)
    if (equal_no_case(rest, a)) {
      // rest views into word, so member stays valid as long as word does.
      member = rest;
      return true;
    }
  return false;
}

// Applies one level of define substitution to one part of a dotted name and returns a copy of the
// result.
std::string substituted(ObjectModel& s, std::string_view part) {
  if (const Defines::Entry* e = s.defines.find(part)) return e->value;
  return std::string(part);
}

// Builds the operand for member m of object o, using the accessor that m.form selects.
Result member_of_object(ObjectModel& s, Object& o, const Member& m, Operand& out) {
  out = Operand{};
  out.object = &o;
  out.kind = o.kind;
  out.member = &m;
  out.read_only = m.read_only;
  switch (m.form) {
    case MemberForm::number:
      out.type = OperandType::value;
      // A number row without an accessor becomes OperandType::member. One whose accessor returns
      // null fails, such as a wall end with no vertex record.
      out.value = m.number ? m.number(o) : nullptr;
      if (!m.number)
        out.type = OperandType::member;  // the record's fields come later
      else if (!out.value)
        return fail(s);  // no position record
      return Result::done;
    case MemberForm::feature:
      out.type = OperandType::value;
      out.value = m.number(o);
      if (!out.value) return fail(s);  // FEATUREn that refers to nothing
      return Result::done;
    case MemberForm::flag:
      // The word pointer is taken now. With no word accessor, the operand is OperandType::member
      // and carries only the bit.
      out.type = m.flags ? OperandType::flag : OperandType::member;
      out.flags = m.flags ? m.flags(o) : nullptr;
      out.bit = m.bit;
      return Result::done;
    case MemberForm::object:
    case MemberForm::action:
      // Links are read and written later through m.get and m.set; kind becomes the kind the link
      // takes, not the owner's kind.
      out.type = m.get ? OperandType::link : OperandType::member;
      out.kind = m.link_kind;
      return Result::done;
    case MemberForm::target:
      out.type = OperandType::member;
      return Result::done;
    case MemberForm::ambient: {
      // The AMBIENT of the texture the object has now.
      auto& mo = static_cast<MapObject&>(o);
      // An object with no texture has no AMBIENT.
      if (!mo.texture) return fail(s);
      out.type = OperandType::value;
      out.value = &mo.texture->ambient;
      return Result::done;
    }
  }
  // Any form not handled above fails.
  return fail(s);
}

}  // namespace

// The lookups run in a fixed order and the first match wins: NULL, a named object, an IF_ trigger,
// an action reference, a target word, PLAYER_SOUND, a global flag, then a key state. So an object
// named like a trigger or a flag hides it.
Result resolve_name(ObjectModel& s, std::string_view name, Operand& out, const Expectation& expect) {
  out = Operand{};
  if (equal_no_case(name, "NULL")) {
    out.type = OperandType::null;
    return Result::done;
  }
  Object* o = nullptr;
  // With the v308 rule, a name shared by several kinds first tries the expected kind; if that
  // finds nothing, or the rule is off, any kind is looked up.
  if (s.rules.v308 && expect.kind != Kind::none) o = s.lookup(name, expect.kind);
  if (!o) o = s.lookup(name, Kind::none);
  if (o) {
    from_object(*o, out);
    return Result::done;
  }
  if (Action** slot = trigger_slot(s, name)) {
    out.type = OperandType::trigger;
    out.kind = Kind::action;
    out.trigger = slot;
    return Result::done;
  }
  // Only where an action is expected does a valid name that is no object become an action
  // reference. When that gives nothing, the call fails without a report of its own here.
  if (expect.action && valid_name(name, s.rules.v368)) {
    Action* a = s.action_reference(name);
    if (!a) return Result::failed;
    out.type = OperandType::object;
    out.kind = Kind::action;
    out.object = a;
    return Result::done;
  }
  // Target words count only where a target is expected.
  if (expect.target)
    for (const TargetWordName& t : kTargetWords)
      if (equal_no_case(t.name, name)) {
        out.type = OperandType::target_word;
        out.target_word = t.word;
        return Result::done;
      }
  if (equal_no_case(name, "PLAYER_SOUND")) {
    out.type = OperandType::player_sound;
    out.kind = Kind::sound;
    return Result::done;
  }
  for (const GlobalFlagName& f : kGlobalFlagNames)
    if (equal_no_case(f.name, name)) {
      out.type = OperandType::flag;
      out.flags = &s.settings.global_flags;
      out.bit = f.bit;
      return Result::done;
    }
  // Key states can only be read.
  if (const int key = key_state(name); key > 0) {
    out.type = OperandType::key;
    out.key = key;
    out.read_only = true;
    return Result::done;
  }
  return fail(s);
}

Result resolve_member(ObjectModel& s, std::string_view name_in, std::string_view member_in, Operand& out) {
  out = Operand{};
  // Either part longer than kNameMax fails before any define is applied.
  if (name_in.size() > kNameMax || member_in.size() > kNameMax) return fail(s);
  const std::string name = substituted(s, name_in);
  const std::string member = substituted(s, member_in);
  for (const SlotArrayName& a : kSlotArrays)
    if (equal_no_case(a.name, name)) {
      Fixed n = 0;
      // The member must be an integer: TEXTS.3 gives slot_index 2, while TEXTS.0, TEXTS.17 and
      // TEXTS.1.5 fail.
      if (!parse_number(member, true, n)) return fail(s);
      const int index = n >> kFixedShift;
      if (index < 1 || index > 16) return fail(s);
      out.type = OperandType::slot;
      out.slot_array = a.array;
      out.slot_index = index - 1;
      out.kind = a.kind;
      return Result::done;
    }
  // With "-V308" a name shared by kinds means the object that has the member.
  Object* o = nullptr;
  if (s.rules.v308) {
    // Takes the first symbol of that name whose kind, or synonym type, has the member, and marks
    // that symbol referenced.
    for (Symbol* e : s.symbols.all(name)) {
      if (!e->object) continue;
      const Kind k = e->kind == Kind::synonym ? static_cast<Synonym*>(e->object)->type : e->kind;
      if (member_exists(k, member)) {
        o = e->object;
        e->flags |= kSymbolReferenced;
        break;
      }
    }
  }
  if (!o) o = s.lookup(name, Kind::none);
  if (!o) return fail(s);
  // For a SYNONYM only the member row is resolved, against the synonym's type. No accessor is
  // called here, and the operand carries the target the synonym has now.
  if (o->kind == Kind::synonym) {
    auto& syn = static_cast<Synonym&>(*o);
    const Member* m = find_member(syn.type, member);
    if (!m) return fail(s);
    out.type = OperandType::member;
    out.synonym = &syn;
    out.object = syn.target;
    out.kind = syn.type;
    out.member = m;
    out.read_only = m->read_only;
    // Flag rows also pass their bit.
    if (m->form == MemberForm::flag) out.bit = m->bit;
    return Result::done;
  }
  const Member* m = find_member(o->kind, member);
  if (!m) return fail(s);
  return member_of_object(s, *o, *m, out);
}

Result resolve(ObjectModel& s, std::string_view word, Operand& out, const Expectation& expect) {
  std::string_view alias_member;
  // MY_ aliases are tested first, so MY_X means MY.X even if an object named MY_X exists.
  if (my_alias(word, alias_member)) return resolve_member(s, "MY", alias_member, out);
  const auto dot = word.find('.');
  // Splits at the first dot: DOOR.SKILL1 gives DOOR and SKILL1, while in a.b.c the member b.c
  // matches no row and fails.
  if (dot != std::string_view::npos) return resolve_member(s, word.substr(0, dot), word.substr(dot + 1), out);
  return resolve_name(s, word, out, expect);
}

Result resolve_store(ObjectModel& s, std::string_view word, Operand& out, const Expectation& expect) {
  // A failed resolve returns here without a second report.
  if (resolve(s, word, out, expect) != Result::done) return Result::failed;
  bool place = false;
  // Only operand types that can receive a value are stores; others, such as null, plain objects,
  // target words and key states, are not.
  switch (out.type) {
    case OperandType::value:
    case OperandType::flag:
    case OperandType::link:
    case OperandType::synonym:
    case OperandType::member:
    case OperandType::trigger:
    case OperandType::slot:
    case OperandType::player_sound:
      place = true;
      break;
    default:
      break;
  }
  // A read-only row or SKILL, and any key state, fails here with a report.
  if (!place || out.read_only) return fail(s);
  return Result::done;
}

// Resolves a word that must name a numeric cell and returns its address, or null.
Fixed* resolve_variable(ObjectModel& s, std::string_view word) {
  Operand op;
  if (resolve(s, word, op) != Result::done) return nullptr;
  // Only a value cell qualifies, such as a SKILL's value or a number member with an accessor;
  // flags, links and the other types are reported and give null.
  if (op.type != OperandType::value || !op.value) {
    s.log.report();
    return nullptr;
  }
  return op.value;
}

}  // namespace orbek::script
