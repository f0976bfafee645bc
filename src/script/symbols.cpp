#include "script/symbols.h"

#include <algorithm>

namespace orbek::script {
namespace {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool folded_equal(std::string_view folded, std::string_view name) {
  if (folded.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (folded[i] != lower(name[i])) return false;
  return true;
}

}  // namespace

bool valid_name(std::string_view name, bool allow_long) {
  if (name.empty() || (name.size() > 30 && !allow_long)) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

int kind_rank(Kind kind) {
  switch (kind) {
    case Kind::wall:
    case Kind::thing:
    case Kind::region:
    case Kind::any: return 4;
    case Kind::skill: return 3;
    case Kind::action:
    case Kind::synonym: return 2;
    case Kind::way: return 0;
    default: return 1;
  }
}

int SymbolTable::bucket_of(std::string_view name) {
  int sum = 0;
  const std::size_t n = name.size() < 20 ? name.size() : 20;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(lower(name[i]));
  if (sum > kBuckets) sum -= kBuckets;
  return sum >= kBuckets ? kBuckets - 1 : sum;
}

Symbol* SymbolTable::find(std::string_view name, Kind kind, int generation, bool only_generation) {
  auto& bucket = buckets_[static_cast<std::size_t>(bucket_of(name))];
  Symbol* fallback = nullptr;
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
    Symbol& s = **it;
    if (kind != Kind::none && s.kind != kind) continue;
    if (!folded_equal(s.folded, name)) continue;
    if (generation == 0 || s.generation == generation) return &s;
    if (!only_generation && !fallback) fallback = &s;
  }
  return fallback;
}

std::vector<Symbol*> SymbolTable::all(std::string_view name) {
  std::vector<Symbol*> out;
  auto& bucket = buckets_[static_cast<std::size_t>(bucket_of(name))];
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
    if (folded_equal((*it)->folded, name)) out.push_back(it->get());
  return out;
}

Symbol* SymbolTable::add(std::string_view name, Kind kind, Object* object, int generation) {
  auto s = std::make_unique<Symbol>();
  s->name = std::string(name);
  s->folded = s->name;
  for (char& c : s->folded) c = lower(c);
  s->kind = kind;
  s->object = object;
  s->generation = generation;
  Symbol* raw = s.get();
  buckets_[static_cast<std::size_t>(bucket_of(name))].push_back(std::move(s));
  return raw;
}

void SymbolTable::remove_if(const std::function<bool(Symbol&)>& drop) {
  for (auto& bucket : buckets_) std::erase_if(bucket, [&](const std::unique_ptr<Symbol>& s) { return drop(*s); });
}

void SymbolTable::for_each(const std::function<void(Symbol&)>& visit) {
  for (auto& bucket : buckets_)
    for (auto& s : bucket) visit(*s);
}

std::size_t SymbolTable::size() const {
  std::size_t n = 0;
  for (const auto& bucket : buckets_) n += bucket.size();
  return n;
}

void SymbolTable::clear() {
  for (auto& bucket : buckets_) bucket.clear();
}

}  // namespace orbek::script
