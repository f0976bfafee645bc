// The symbol table: every named script object by name (without case) and kind. 1280 buckets chosen
// by the sum of the name's first 20 characters, newest entry first in each bucket.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/objects.h"

namespace orbek::script {

inline constexpr std::uint8_t kSymbolReferenced = 0x01;
inline constexpr std::uint8_t kSymbolPersistent = 0x02;  // kept across a world reload
inline constexpr std::uint8_t kSymbolShadowed = 0x80;    // a same-named entry of a higher-ranked kind exists

struct Symbol {
  std::string name;
  std::string folded;     // lower case, for comparison
  std::uint64_t key = 0;  // hash of the folded name: long buckets are scanned by this first
  Kind kind = Kind::none;
  Object* object = nullptr;
  std::uint8_t flags = 0;
  int generation = 0;  // 0 for script objects; the row's generation while a DATABASE file is read
};

// Names: 1 to 30 characters of letters, digits and underscore (longer ones with `allow_long`).
bool valid_name(std::string_view name, bool allow_long);
// Rank of a kind where names may be shared ("-V308"): the higher-ranked entry shadows the lower.
int kind_rank(Kind kind);

class SymbolTable {
 public:
  static constexpr int kBuckets = 1280;
  static int bucket_of(std::string_view name);
  static std::uint64_t key_of(std::string_view name);

  SymbolTable() : buckets_(kBuckets) {}

  // Newest entry of the name. With `kind` not none, only entries of that kind count. With `generation`
  // not 0, entries of that generation come first (and with `only_generation`, only they count).
  Symbol* find(std::string_view name, Kind kind = Kind::none, int generation = 0, bool only_generation = false);
  // Every entry of the name, newest first.
  std::vector<Symbol*> all(std::string_view name);
  Symbol* add(std::string_view name, Kind kind, Object* object, int generation);
  // Removes the entries for which `drop` answers true.
  void remove_if(const std::function<bool(Symbol&)>& drop);
  void for_each(const std::function<void(Symbol&)>& visit);
  std::size_t size() const;
  void clear();

 private:
  // Newest entry at the back. The keys are kept apart from the entries so that a long bucket is scanned
  // without touching every entry.
  struct Bucket {
    std::vector<std::uint64_t> keys;
    std::vector<std::unique_ptr<Symbol>> entries;
  };
  std::vector<Bucket> buckets_;
};

}  // namespace orbek::script
