/*
 * A case-insensitive symbol table: each name goes to a bucket chosen by the sum of its lowered
 * bytes, and each bucket keeps parallel vectors of 64-bit FNV-1a keys and owned symbols. find and
 * all compare keys first, then kind and the stored lowered name, scanning from the newest entry so
 * later declarations win. A generation picks among symbols of the same name, with an optional
 * fallback to any generation. add never checks for duplicates, and remove_if compacts both vectors
 * together so keys and entries stay in step.
 */
#include "script/symbols.h"

#include <algorithm>

namespace orbek::script {
namespace {

// Only ASCII capitals are lowered; other bytes compare as they are.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// folded must already be lower-case; only name is lowered here.
bool folded_equal(std::string_view folded, std::string_view name) {
  if (folded.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (folded[i] != lower(name[i])) return false;
  return true;
}

}  // namespace

// A valid name has 1 to 30 characters, or any length when allow_long, made of ASCII letters,
// digits and '_' only.
bool valid_name(std::string_view name, bool allow_long) {
  if (name.empty() || (name.size() > 30 && !allow_long)) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

// Any kind not listed ranks 1.
int kind_rank(Kind kind) {
  switch (kind) {
    case Kind::wall:
    case Kind::thing:
    case Kind::region:
    case Kind::any:
      return 4;
    case Kind::skill:
      return 3;
    case Kind::action:
    case Kind::synonym:
      return 2;
    case Kind::way:
      return 0;
    default:
      return 1;
  }
}

// Sums the lowered bytes of at most the first 20 characters; a sum above kBuckets is reduced once,
// and a result still at or above kBuckets goes to the last bucket, so a sum of exactly kBuckets
// lands there too.
int SymbolTable::bucket_of(std::string_view name) {
  int sum = 0;
  const std::size_t n = name.size() < 20 ? name.size() : 20;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(lower(name[i]));
  if (sum > kBuckets) sum -= kBuckets;
  return sum >= kBuckets ? kBuckets - 1 : sum;
}

// FNV-1a over the lower-cased name.
std::uint64_t SymbolTable::key_of(std::string_view name) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(lower(c));
    h *= 1099511628211ull;
  }
  return h;
}

// Scans newest first. Kind::none matches any kind; generation 0 returns the newest match;
// otherwise an exact generation wins, and when only_generation is false the newest match of
// another generation is kept as the fallback.
Symbol* SymbolTable::find(std::string_view name, Kind kind, int generation, bool only_generation) {
  Bucket& bucket = buckets_[static_cast<std::size_t>(bucket_of(name))];
  const std::uint64_t key = key_of(name);
  Symbol* fallback = nullptr;
  for (std::size_t i = bucket.keys.size(); i-- > 0;) {
    if (bucket.keys[i] != key) continue;
    Symbol& s = *bucket.entries[i];
    if (kind != Kind::none && s.kind != kind) continue;
    if (!folded_equal(s.folded, name)) continue;
    if (generation == 0 || s.generation == generation) return &s;
    if (!only_generation && !fallback) fallback = &s;
  }
  return fallback;
}

// Every symbol of the name, any kind or generation, newest first.
std::vector<Symbol*> SymbolTable::all(std::string_view name) {
  std::vector<Symbol*> out;
  Bucket& bucket = buckets_[static_cast<std::size_t>(bucket_of(name))];
  const std::uint64_t key = key_of(name);
  for (std::size_t i = bucket.keys.size(); i-- > 0;)
    if (bucket.keys[i] == key && folded_equal(bucket.entries[i]->folded, name)) out.push_back(bucket.entries[i].get());
  return out;
}

// The symbol stays at a fixed address, since the bucket owns it through a unique_ptr, so the
// returned pointer is valid until remove_if or clear drops it.
Symbol* SymbolTable::add(std::string_view name, Kind kind, Object* object, int generation) {
  auto s = std::make_unique<Symbol>();
  s->name = std::string(name);
  s->folded = s->name;
  for (char& c : s->folded) c = lower(c);
  s->key = key_of(name);
  s->kind = kind;
  s->object = object;
  s->generation = generation;
  Symbol* raw = s.get();
  Bucket& bucket = buckets_[static_cast<std::size_t>(bucket_of(name))];
  bucket.keys.push_back(raw->key);
  bucket.entries.push_back(std::move(s));
  return raw;
}

// Keys and entries are moved down together, keeping their order, so newest-first lookup still
// holds after removal.
void SymbolTable::remove_if(const std::function<bool(Symbol&)>& drop) {
  for (Bucket& bucket : buckets_) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bucket.entries.size(); ++i) {
      if (drop(*bucket.entries[i])) continue;
      bucket.keys[kept] = bucket.keys[i];
      bucket.entries[kept] = std::move(bucket.entries[i]);
      ++kept;
    }
    bucket.keys.resize(kept);
    bucket.entries.resize(kept);
  }
}

void SymbolTable::for_each(const std::function<void(Symbol&)>& visit) {
  for (Bucket& bucket : buckets_)
    for (auto& s : bucket.entries) visit(*s);
}

std::size_t SymbolTable::size() const {
  std::size_t n = 0;
  for (const Bucket& bucket : buckets_) n += bucket.entries.size();
  return n;
}

void SymbolTable::clear() {
  for (Bucket& bucket : buckets_) {
    bucket.keys.clear();
    bucket.entries.clear();
  }
}

}  // namespace orbek::script
