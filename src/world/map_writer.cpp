// Map writers for the converter: the records the reader applied, written back in either form so that
// reading the result gives the same world. Every value is chosen by running the reader's own
// conversion on it; what a form cannot hold exactly is named in the warnings.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "world/internal.h"

namespace orbek::world {
namespace {

// The text is cut to 159 characters; with no warnings vector, every warning is dropped.
void warn(std::vector<std::string>* warnings, const char* format, int a, int b = 0) {
  if (!warnings) return;
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  warnings->emplace_back(text);
}

// --- Compact form -------------------------------------------------------------------------------------

class CompactWriter {
 public:
  // The 40 zero bytes are the header the reader requires, whose first word must be 0.
  explicit CompactWriter(std::vector<std::string>* warnings) : warnings_(warnings) { out_.resize(40, 0); }

  // Little-endian, as the reader's u32 expects.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    u32(u);
  }
  void name(const std::string& n) {
    std::size_t len = n.size();
    // The reader rejects a length above 29, so longer names are cut and warned about.
    if (len > 29) {
      warn(warnings_, "record %d: a name of %d characters is cut to 29 in the compact form", record_,
           static_cast<int>(len));
      len = 29;
    }
    out_.push_back(static_cast<std::uint8_t>(len));
    out_.insert(out_.end(), n.begin(), n.begin() + static_cast<std::ptrdiff_t>(len));
  }

  // The float whose conversion by the reader gives `target`, searched from a first guess.
  template <class Convert>
  float exact(Fixed target, double guess, Convert convert) {
    // Starts from the float of guess and steps one representable float at a time toward target,
    // converting each as the reader would, for up to 4096 steps. If none matches, a warning names
    // the value and the guess is written. Target 1536 guesses 1.5, which converts exactly and
    // returns at once.
    float f = static_cast<float>(guess);
    for (int i = 0; i < 4096; ++i) {
      const Fixed got = convert(static_cast<double>(f));
      if (got == target) return f;
      f = std::nextafter(f, got < target ? INFINITY : -INFINITY);
    }
    warn(warnings_, "record %d: the value %d (1/1024 units) cannot be held exactly by the compact form", record_,
         target);
    return static_cast<float>(guess);
  }
  float fixed(Fixed v) {
    // A value the reader's fixed_from_double would reject counts as 0 here, so the search moves
    // away from it.
    return exact(v, v / 1024.0, [](double d) {
      Fixed out = 0;
      return detail::fixed_from_double(d * 1024.0, out) ? out : 0;
    });
  }
  float angle(Fixed target, double degrees) {
    // The search starts from the record's degrees, so the reader's angle_from_degrees gives the
    // same angle back.
    return exact(target, degrees, [](double d) { return detail::angle_from_degrees(d); });
  }

  void record(const MapRecord& r) {
    ++record_;
    const bool object = r.type == RecordType::wall || r.type == RecordType::thing || r.type == RecordType::actor;
    // A nameless object gets 24 zero bytes for a wall's four ints and two floats, or 16 for a
    // thing's three floats and one int. These are the sizes the reader consumes before it sees the
    // empty name.
    if (object && r.name.empty()) {
      // A nameless object: an empty name, then the record's fields, which the reader skips.
      u32(r.type == RecordType::wall ? 3 : r.type == RecordType::thing ? 4 : 5);
      name(r.name);
      out_.insert(out_.end(), r.type == RecordType::wall ? 24 : 16, 0);
      return;
    }
    switch (r.type) {
      case RecordType::vertex:
        u32(1);
        f32(fixed(r.x));
        f32(fixed(r.y));
        f32(fixed(r.z));
        break;
      case RecordType::region:
        u32(2);
        name(r.name);
        f32(fixed(r.floor));
        f32(fixed(r.ceiling));
        break;
      case RecordType::wall:
        u32(3);
        name(r.name);
        // vertex2 goes first and region1 is the right region, in the order compact_wall reads
        // them.
        i32(r.vertex2);
        i32(r.vertex1);
        i32(r.region1);
        i32(r.region2);
        f32(fixed(r.offset_x));
        // Takes back the +1 the reader added to offset_y, in unsigned arithmetic so that the
        // smallest Fixed wraps instead of overflowing. A stored 2049 gives 2048, written as 2.0.
        f32(fixed(static_cast<Fixed>(static_cast<std::uint32_t>(r.offset_y) - 1u)));
        break;
      case RecordType::thing:
      case RecordType::actor:
        u32(r.type == RecordType::thing ? 4 : 5);
        name(r.name);
        f32(fixed(r.x));
        f32(fixed(r.y));
        f32(angle(r.angle, r.degrees));
        i32(r.region1);
        break;
      case RecordType::player_start:
        u32(6);
        f32(fixed(r.x));
        f32(fixed(r.y));
        f32(angle(r.angle, r.degrees));
        i32(r.region1);
        break;
      case RecordType::way:
        u32(7);
        name(r.name);
        // The points are written without the 1024 scaling, since compact_way reads them as fixed
        // values, so exact starts from the value itself.
        i32(static_cast<std::int32_t>(r.points.size()));
        // WAY points are stored as fixed values.
        for (const auto& p : r.points)
          for (Fixed v : p)
            f32(exact(v, static_cast<double>(v), [](double d) {
              Fixed out = 0;
              return detail::fixed_from_double(d, out) ? out : 0;
            }));
        break;
    }
  }

  // Moves the bytes out, leaving the writer empty.
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
  std::vector<std::string>* warnings_;
  int record_ = 0;
};

// --- Text form ----------------------------------------------------------------------------------------

// A fixed value as the exact decimal it stands for (1/1024 has ten decimals).
std::string decimal(Fixed v) {
  // The magnitude is taken in 64 bits, so the smallest Fixed can be negated.
  const std::int64_t whole = v < 0 ? -std::int64_t{v} : std::int64_t{v};
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld", v < 0 ? "-" : "", static_cast<long long>(whole >> 10));
  std::string out(text);
  // 1/1024 is 0.0009765625, so the fraction times 9765625 gives its ten decimals exactly, and
  // trailing zeros are dropped. For -1536, 512 * 9765625 = 5000000000, so the result is "-1.5".
  if (const std::int64_t frac = whole & 1023) {
    std::snprintf(text, sizeof text, ".%010lld", static_cast<long long>(frac * 9765625));
    std::string f(text);
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  return out;
}

// Offsets are whole units in the text form: the value floor(offset / 1024).
std::string whole_units(Fixed v, int record, std::vector<std::string>* warnings) {
  // Rounds toward minus infinity to match the reader's floor: -1 gives -1, -1024 gives -1 and
  // -1025 gives -2. Any cut value is warned about.
  const std::int64_t units = v >= 0 ? v / 1024 : -((-std::int64_t{v} + 1023) / 1024);
  if (units * 1024 != v)
    warn(warnings, "record %d: a texture offset of %d/1024 is cut to whole units in the text form", record, v);
  return std::to_string(units);
}

// A WAY coordinate as thousandths of a unit whose reading gives the fixed value back.
std::string way_coordinate(Fixed target, int record, std::vector<std::string>* warnings) {
  // Repeats text_way's conversion: thousandths truncated, then scaled to 1/1024 and truncated.
  auto read_back = [](const std::string& s) {
    double v = 0;
    detail::decimal_value(s, v);
    const double m = std::trunc(v * 1000.0);
    return static_cast<Fixed>(std::trunc(m / 1000.0 * 1024.0));
  };
  auto thousandths = [](std::int64_t m) {
    const std::int64_t a = m < 0 ? -m : m;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", m < 0 ? "-" : "", static_cast<long long>(a / 1000),
                  static_cast<long long>(a % 1000));
    return std::string(text);
  };
  // Tries the seven thousandths around the guess, each with and without a "0001" tail. The tail
  // puts the value a little further from zero for cases where v * 1000 falls just short of m.
  // Target 1024 guesses 1000 and returns "1.000". Values that lie between two thousandths' results
  // get only the warning.
  const auto guess = static_cast<std::int64_t>(std::trunc(target * 1000.0 / 1024.0));
  for (std::int64_t m = guess - 3; m <= guess + 3; ++m)
    for (const char* tail : {"", "0001"}) {
      std::string s = thousandths(m) + tail;
      if (read_back(s) == target) return s;
    }
  warn(warnings, "record %d: the WAY point value %d/1024 cannot be held exactly by the text form", record, target);
  return thousandths(guess);
}

// Degrees in plain decimals (the map syntax has no exponents), as short as the angle allows. The
// shortest text that keeps the angle and the compact form's float of it keeps conversions stable.
std::string degrees_text(double d, Fixed target) {
  char text[64];
  // The first pass also requires that the text reads back to the same float as d. The second pass
  // drops that requirement; both keep the angle and the 0..360 range. 90 gives "90" at zero
  // digits.
  for (bool same_float : {true, false})
    for (int digits = 0; digits <= 20; ++digits) {
      std::snprintf(text, sizeof text, "%.*f", digits, d);
      double back = 0;
      if (!detail::decimal_value(text, back) || detail::angle_from_degrees(back) != target || back < 0 || back > 360)
        continue;
      if (!same_float || static_cast<float>(back) == static_cast<float>(d)) return text;
    }
  // With no match within 20 digits, the full decimal is written unchecked.
  std::snprintf(text, sizeof text, "%.20f", d);
  return text;
}

}  // namespace

std::vector<std::uint8_t> write_compact_map(std::span<const MapRecord> records, std::vector<std::string>* warnings) {
  // Each record is written in the order given, after the header.
  CompactWriter w(warnings);
  for (const MapRecord& r : records) w.record(r);
  return w.take();
}

std::string write_text_map(std::span<const MapRecord> records, std::vector<std::string>* warnings) {
  std::string out;
  // Records are counted from 1 for warnings, as the compact writer counts them.
  int n = 0;
  for (const MapRecord& r : records) {
    ++n;
    const bool object = r.type == RecordType::wall || r.type == RecordType::thing || r.type == RecordType::actor;
    if (object && r.name.empty()) {
      out += r.type == RecordType::wall ? "WALL;\n" : r.type == RecordType::thing ? "THING;\n" : "ACTOR;\n";
      continue;
    }
    switch (r.type) {
      case RecordType::vertex:
        out += "VERTEX " + decimal(r.x) + ", " + decimal(r.y);
        // z is left out when 0, which the reader's optional z reads back as 0.
        if (r.z != 0) out += ", " + decimal(r.z);
        break;
      case RecordType::region:
        out += "REGION " + r.name + ", " + decimal(r.floor) + ", " + decimal(r.ceiling);
        break;
      case RecordType::wall:
        out += "WALL " + r.name + ", " + std::to_string(r.vertex1) + ", " + std::to_string(r.vertex2) + ", " +
               std::to_string(r.region1) + ", " + std::to_string(r.region2);
        // The offsets are written only when they differ from the reader's no-offset values 0 and
        // 1. offset_y loses its marker before it is turned into whole units.
        if (r.offset_x != 0 || r.offset_y != 1)
          out += ", " + whole_units(r.offset_x, n, warnings) + ", " +
                 whole_units(static_cast<Fixed>(static_cast<std::uint32_t>(r.offset_y) - 1u), n, warnings);
        break;
      case RecordType::thing:
      case RecordType::actor:
        out += std::string(r.type == RecordType::thing ? "THING " : "ACTOR ") + r.name + ", " + decimal(r.x) + ", " +
               decimal(r.y) + ", " + degrees_text(r.degrees, r.angle) + ", " + std::to_string(r.region1);
        break;
      case RecordType::player_start:
        out += "PLAYER_START " + decimal(r.x) + ", " + decimal(r.y) + ", " + degrees_text(r.degrees, r.angle) + ", " +
               std::to_string(r.region1);
        break;
      case RecordType::way:
        out += "WAY " + r.name;
        for (const auto& p : r.points)
          out += ", " + way_coordinate(p[0], n, warnings) + ", " + way_coordinate(p[1], n, warnings);
        break;
    }
    out += ";\n";
  }
  return out;
}

}  // namespace orbek::world
