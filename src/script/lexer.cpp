/*
 * Splits a writable script text in place into statements of tokens. It also keeps a line count and
 * a copy of each statement with its blanks turned into spaces, which it publishes to the error log
 * for reports. next_statement drives the scanner: blanks and newlines feed only the copy, while
 * scan_word, scan_inside and its helpers add tokens, and end_statement records how the statement
 * ended. Callers then take tokens through keyword, next, demand, next_any or raw_next, all
 * advancing one cursor; the first three replace defined words using Defines. preprocess handles
 * the conditional and DEFINE/UNDEF keywords on that same cursor and keeps the stack of active and
 * skipped levels that skipping reads.
 */
#include "script/lexer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/text.h"

namespace orbek::script {
namespace {

// Character classes for the scanner. Every byte not listed in make_classes is kWord, so letters,
// digits, dots and every byte above 127 continue a word.
enum Class : std::uint8_t { kWord = 0, kBlank, kNewline, kDelimiter };

// Built at compile time as a 256-entry table indexed by the unsigned byte value. Quotes and '#'
// are delimiters, so they break a word even when no blank comes before them.
constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> c{};
  for (auto& v : c) v = kWord;
  for (unsigned char b : {' ', '\t', '\r', '\b', '\f'}) c[b] = kBlank;
  c['\n'] = kNewline;
  for (unsigned char d : {':', '<', '>', ',', ';', '/', '{', '}', '#', '"'}) c[d] = kDelimiter;
  return c;
}
constexpr std::array<std::uint8_t, 256> kClasses = make_classes();


// Defines keys are stored upper-cased, so "Speed" and "SPEED" reach the same entry list.
std::string upper_key(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = core::ascii_upper(c);
  return k;
}

using core::equal_no_case;

// The blanks a number may start with; unlike the class table, this set also takes the newline.
bool is_number_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\b' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Defines

void Defines::define(std::string_view name, std::string_view value, TokenKind kind, DefineOrigin origin) {
  // operator[] creates the list for a new name. Entries are appended, so the newest definition
  // sits at the back, where find reads it.
  auto& list = map_[upper_key(name)];
  // A command-line entry anywhere in the list locks the name: script and database definitions are
  // dropped without a report, while further command-line ones are still appended.
  if (origin != DefineOrigin::command_line)
    for (const Entry& e : list)
      if (e.origin == DefineOrigin::command_line) return;
  list.push_back(Entry{std::string(value), kind, origin});
}

// Removes every entry of the name at once, command-line ones included, not only the newest.
void Defines::undefine(std::string_view name) { map_.erase(upper_key(name)); }

const Defines::Entry* Defines::find(std::string_view name) const {
  // An empty name or an empty map finds nothing without building a key.
  if (map_.empty() || name.empty()) return nullptr;
  char key[64];
  std::string long_key;
  std::string_view k;
  // Names up to 64 characters are upper-cased into the stack buffer and looked up by string_view,
  // which the map's transparent hash and equality allow, so this common case allocates nothing;
  // longer names go through upper_key.
  if (name.size() <= sizeof key) {
    for (std::size_t i = 0; i < name.size(); ++i) key[i] = core::ascii_upper(name[i]);
    k = std::string_view(key, name.size());
  } else {
    long_key = upper_key(name);
    k = long_key;
  }
  auto it = map_.find(k);
  // A list left empty gives null, just as a missing name does.
  if (it == map_.end() || it->second.empty()) return nullptr;
  return &it->second.back();
}

// Drop::all clears everything. Drop::database removes only database entries. keep_command_line
// removes every entry except those from the command line.
void Defines::drop(Drop what) {
  if (what == Drop::all) {
    map_.clear();
    return;
  }
  for (auto it = map_.begin(); it != map_.end();) {
    auto& list = it->second;
    std::erase_if(list, [what](const Entry& e) {
      return what == Drop::database ? e.origin == DefineOrigin::database : e.origin != DefineOrigin::command_line;
    });
    // Names whose lists became empty are erased, so empty() keeps substitute's shortcut
    // meaningful.
    it = list.empty() ? map_.erase(it) : std::next(it);
  }
}

// ---------------------------------------------------------------------------------------------------
// Numbers

bool parse_number(std::string_view s, bool integer, Fixed& out) {
  // out is 0 on every false return, since the only later assignment comes after the last check.
  out = 0;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && is_number_blank(s[i])) ++i;
  bool negative = false;
  // Takes at most one sign: in "--1" the second '-' is left over, and the i != n test rejects the
  // text.
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t digits_begin = i;
  while (i < n && is_digit(s[i])) ++i;
  std::size_t digits_end = i;
  bool point = false;
  if (i < n && s[i] == '.') {
    point = true;
    ++i;
    while (i < n && is_digit(s[i])) ++i;
    digits_end = i;
  }
  // Any character left over rejects the text, so "1.5 " with a trailing blank and "1.2.3" both
  // return false.
  if (i != n) return false;
  if (point && integer) return false;
  std::string_view digits = s.substr(digits_begin, digits_end - digits_begin);
  while (!digits.empty() && digits.back() == '.') digits.remove_suffix(1);
  // Also reached by "+.", an empty text or a text of blanks only, all giving 0 and true.
  if (digits.empty() || digits == ".") return true;  // a lone sign reads as 0
  double value = 0;
  // A leading point is given a zero first, so ".5" is converted as "0.5", which is 512 after
  // scaling.
  if (digits.front() == '.') {
    std::string with_zero = "0";
    with_zero += digits;
    std::from_chars(with_zero.data(), with_zero.data() + with_zero.size(), value);
  } else {
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
  }
  // Scales to 1/1024 units: "1.5" gives 1536 and "-0.25" gives -256. The cast below truncates
  // toward zero, so "0.001" (1.024) gives 1.
  value *= 1024.0;
  if (negative) value = -value;
  // Out-of-range numbers saturate instead of wrapping into a value of the other sign.
  if (value >= 2147483647.0)
    out = 2147483647;
  else if (value <= -2147483648.0)
    out = -2147483647 - 1;
  else
    out = static_cast<Fixed>(value);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Scanner

void Lexer::begin(char* text, std::size_t size, const char* file_name) {
  pos_ = text;
  end_ = text + size;
  line_ = 1;
  file_ = file_name ? file_name : "";
  count_ = 0;
  cursor_ = 0;
  copy_len_ = 0;
  copy_[0] = '\0';
  demand_reported_ = false;
  log_.arm();
  // Publishes at once, so reports made before the first statement already name this file and line.
  publish_position();
}

void Lexer::restore(const Cursor& c) {
  pos_ = c.pos;
  end_ = c.end;
  line_ = c.line;
  // depth_ comes back with the position, so conditional levels the other text left open no longer
  // count.
  depth_ = c.conditional_depth;
  file_ = c.file ? c.file : "";
  // Back outside any text: later reports must not point at a text that is gone.
  if (!pos_)
    log_.set_script_position(core::ScriptPosition{});
  else
    publish_position();
}

// publish_position hands the log a pointer to copy_; it is withdrawn here, before that buffer goes
// away with the lexer.
Lexer::~Lexer() {
  log_.forget_position(copy_);
}

// Token texts are views, so a saved statement stays usable only while the text and the define
// values it points into do. The +1 copies the terminator that each scan writes after the copy.
void Lexer::save_statement(Statement& out) const {
  out.tokens = tokens_;
  out.count = count_;
  out.cursor = cursor_;
  out.end = end_kind_;
  std::memcpy(out.copy, copy_, copy_len_ + 1);
  out.copy_len = copy_len_;
}

// Republishes, so reports after the INCLUDE point at the restored statement again.
void Lexer::restore_statement(const Statement& in) {
  tokens_ = in.tokens;
  count_ = in.count;
  cursor_ = in.cursor;
  end_kind_ = in.end;
  std::memcpy(copy_, in.copy, in.copy_len + 1);
  copy_len_ = in.copy_len;
  publish_position();
}

void Lexer::publish_position() { log_.set_script_position(core::ScriptPosition{file_, line_, copy_}); }

// Characters past kStatementCopyMax are dropped; copy_ has one byte more, so the terminator always
// fits.
void Lexer::copy_char(char c) {
  if (copy_len_ < kStatementCopyMax) copy_[copy_len_++] = c;
}

// Scanning and the copy carry on after the limit, so a long statement is still read to its end and
// keeps its first 511 tokens.
void Lexer::add_token(const char* text, std::size_t size, TokenKind kind) {
  if (count_ >= kMaxTokens) return;  // further tokens are lost
  tokens_[count_++] = Token{std::string_view(text, size), kind, TokenMark::none};
}

// A newline inside the statement itself (the blanks before its first word do not count).
bool Lexer::copy_has_newline() const {
  // copy_char already wrote leading blanks as single spaces, so only ' ' and '\n' need skipping.
  // With nothing left, memchr is given length 0 and finds nothing.
  std::size_t i = 0;
  while (i < copy_len_ && (copy_[i] == ' ' || copy_[i] == '\n')) ++i;
  return std::memchr(copy_ + i, '\n', copy_len_ - i) != nullptr;
}

// Blanks and newlines go into the statement copy, words and the delimiters inside a statement into
// its tokens, until a character ends the statement.
bool Lexer::next_statement(bool action_body) {
  // end_kind_ is not reset, so after a false return statement_end still gives the previous
  // statement's end.
  count_ = 0;
  cursor_ = 0;
  copy_len_ = 0;
  for (;;) {
    if (pos_ >= end_) {
      // Terminates the copy, so the published text ends where the data did.
      copy_[copy_len_] = '\0';
      publish_position();
      return false;
    }
    const char c = *pos_;
    // Indexing by unsigned char keeps bytes above 127 inside the table.
    const std::uint8_t cls = kClasses[static_cast<unsigned char>(c)];
    if (cls == kBlank) {
      copy_char(' ');
      ++pos_;
      continue;
    }
    if (cls == kNewline) {
      copy_char('\n');
      ++line_;
      ++pos_;
      continue;
    }
    // A colon is read as part of a word unless this is an action body and exactly one word has
    // been read; then it falls through to end_statement as a label. For example, in an action body
    // "start:" ends as a label with the token start, while outside one "a:b;" is the single word
    // a:b.
    if (cls == kWord || (c == ':' && !(action_body && count_ == 1))) {
      scan_word(action_body);
      continue;
    }
    if (scan_inside(c)) continue;
    end_statement(c);
    return true;
  }
}

// A word; a colon belongs to it except right after the first word of an action statement.
void Lexer::scan_word(bool action_body) {
  // start points into the text and the token views it, so the buffer must outlive the tokens.
  char* start = pos_++;
  while (pos_ < end_) {
    const char w = *pos_;
    // count_ is the number of words before this one, so in an action body only the first word
    // stops at a colon; later words may contain one.
    if (kClasses[static_cast<unsigned char>(w)] == kWord || (w == ':' && !(action_body && count_ == 0)))
      ++pos_;
    else
      break;
  }
  const std::size_t size = static_cast<std::size_t>(pos_ - start);
  // The copy takes as much of the word as still fits, but the token always keeps the whole word.
  const std::size_t room = kStatementCopyMax - copy_len_;
  const std::size_t n = size < room ? size : room;
  std::memcpy(copy_ + copy_len_, start, n);
  copy_len_ += n;
  add_token(start, size, TokenKind::word);
}

// The delimiters that stay inside a statement: strings, comments, the slash, the comma and the angle
// brackets. False: `c` ends the statement.
bool Lexer::scan_inside(char c) {
  switch (c) {
    case '"':
      scan_string();
      return true;
    case '#':
      // A '#' comment runs up to the newline but leaves it, so next_statement still counts the
      // line; the copy gets one space in place of the comment.
      copy_char(' ');
      while (pos_ < end_ && *pos_ != '\n') ++pos_;
      return true;
    case '/':
      scan_slash();
      return true;
    // The comma only separates words: it is kept in the copy but gives no token.
    case ',':
      copy_char(',');
      ++pos_;
      return true;
    case '<': {
      // Static texts give the bracket tokens views that stay valid after the statement is gone.
      static const char open[] = "<";
      copy_char('<');
      add_token(open, 1, TokenKind::open_angle);
      ++pos_;
      return true;
    }
    case '>': {
      static const char close[] = ">";
      copy_char('>');
      // The token before '>' is marked as a file name, so in <wall.pcx> the word wall.pcx gets
      // TokenMark::file_name. A '>' with no token before it marks nothing.
      if (count_ > 0) tokens_[count_ - 1].mark = TokenMark::file_name;
      add_token(close, 1, TokenKind::close_angle);
      ++pos_;
      return true;
    }
    default:
      return false;
  }
}

// A quoted string, its escapes rewritten in place in the text.
void Lexer::scan_string() {
  copy_char('"');
  // start is just after the opening quote. The unescaped string is written back from there through
  // w, which never passes pos_, because an escape reads two bytes and writes one.
  char* start = ++pos_;
  char* w = start;
  while (pos_ < end_ && *pos_ != '"') {
    char v = *pos_;
    if (v == '\\') {
      // A backslash as the last byte of the text is dropped and ends the string.
      if (pos_ + 1 >= end_) {
        ++pos_;
        break;
      }
      const char e = pos_[1];
      switch (e) {
        case 'n':
          v = '\n';
          break;
        case 'r':
          v = '\r';
          break;
        case 't':
          v = '\t';
          break;
        default:
          v = e;
          break;
      }
      // An escaped newline is kept as a newline and is still counted as a line.
      if (e == '\n') ++line_;
      pos_ += 2;
    } else {
      if (v == '\n') ++line_;
      ++pos_;
    }
    *w++ = v;
    copy_char(v);
  }
  // An unterminated string runs to the end of the text and is still kept as a token.
  if (pos_ < end_) ++pos_;  // the closing quote
  copy_char('"');
  // The size is what was written, so "a\tb" in the text yields a three-byte token.
  add_token(start, static_cast<std::size_t>(w - start), TokenKind::string);
}

// A slash: a line comment, a block comment or the word "/".
void Lexer::scan_slash() {
  copy_char(' ');
  // A line comment stops before its newline, as '#' does.
  if (pos_ + 1 < end_ && pos_[1] == '/') {
    while (pos_ < end_ && *pos_ != '\n') ++pos_;
  } else if (pos_ + 1 < end_ && pos_[1] == '*') {
    pos_ += 2;
    // An unterminated block comment runs to the end of the text.
    while (pos_ < end_ && !(*pos_ == '*' && pos_ + 1 < end_ && pos_[1] == '/')) {
      if (*pos_ == '\n') ++line_;
      ++pos_;
    }
    pos_ = pos_ < end_ ? pos_ + 2 : end_;
  } else {
    static const char slash[] = "/";
    add_token(slash, 1, TokenKind::word);
    ++pos_;
  }
}

// The character that ends the statement says how it ended.
void Lexer::end_statement(char c) {
  // Only ':', ';', '{' and '}' reach here: the delimiters that scan_inside does not take.
  ++pos_;
  copy_char(c);
  switch (c) {
    case ':':
      // A colon ends a statement only after exactly one word in an action body, so tokens_[0]
      // exists.
      tokens_[0].mark = TokenMark::label;
      end_kind_ = StatementEnd::label;
      break;
    case '{':
      end_kind_ = StatementEnd::open_brace;
      break;
    case '}':
      end_kind_ = StatementEnd::close_brace;
      break;
    default:
      end_kind_ = StatementEnd::semicolon;
      break;
  }
  copy_[copy_len_] = '\0';
  publish_position();
}

// ---------------------------------------------------------------------------------------------------
// Handing out tokens

Token Lexer::substitute(const Token& t) const {
  // Only words are replaced. Strings and angle brackets pass as they are, and an empty Defines
  // skips the lookup.
  if (t.kind != TokenKind::word || defines_.empty()) return t;
  const Defines::Entry* e = defines_.find(t.text);
  if (!e) return t;
  // The replacement takes the define's value and kind but keeps the original token's mark; its
  // text views the define's stored string.
  return Token{e->value, e->kind, t.mark};
}

// Rewinds first, so calling it again returns the same first token.
std::optional<Token> Lexer::keyword() {
  cursor_ = 0;
  return next();
}

std::optional<Token> Lexer::next() {
  while (cursor_ < count_) {
    const Token& t = tokens_[cursor_++];
    if (t.kind == TokenKind::open_angle || t.kind == TokenKind::close_angle) continue;
    // Any token handed out re-arms demand's report.
    demand_reported_ = false;
    return substitute(t);
  }
  return std::nullopt;
}

std::optional<Token> Lexer::next_any() {
  if (cursor_ >= count_) return std::nullopt;
  demand_reported_ = false;
  return substitute(tokens_[cursor_++]);
}

std::optional<Token> Lexer::raw_next() {
  while (cursor_ < count_) {
    const Token& t = tokens_[cursor_++];
    if (t.kind == TokenKind::open_angle || t.kind == TokenKind::close_angle) continue;
    demand_reported_ = false;
    return t;
  }
  return std::nullopt;
}

// Reports a missing token once. Repeated demands on the same exhausted statement stay silent until
// a token is read or reset_demand is called.
std::optional<Token> Lexer::demand() {
  auto t = next();
  if (!t && !demand_reported_) {
    demand_reported_ = true;
    log_.report();
  }
  return t;
}

// Angle brackets do not count, so a statement whose only remainder is "< >" has no tokens left.
bool Lexer::tokens_left() const {
  for (int i = cursor_; i < count_; ++i)
    if (tokens_[i].kind == TokenKind::word || tokens_[i].kind == TokenKind::string) return true;
  return false;
}

bool Lexer::read_fixed(Fixed& out) {
  out = 0;
  auto t = demand();
  if (!t) return false;
  // An invalid token is reported here; demand has already reported a missing one.
  if (!parse_number(t->text, false, out)) {
    log_.report();
    return false;
  }
  return true;
}

bool Lexer::read_int(int& out) {
  out = 0;
  Fixed f = 0;
  auto t = demand();
  if (!t) return false;
  if (!parse_number(t->text, true, f)) {
    log_.report();
    return false;
  }
  // Drops the fraction bits: "7" is 7168 and gives 7, "-3" is -3072 and gives -3, and a saturated
  // 2147483647 gives 2097151.
  out = f >> 10;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Preprocessor

bool Lexer::preprocess(std::string_view kw) {
  // Each keyword handled below has five or six letters (ENDIF, IFDEF, UNDEF, IFELSE, IFNDEF,
  // DEFINE). A keyword of any other length is consumed exactly when skipping.
  if (kw.size() < 5 || kw.size() > 6) {
    return skipping();
  }
  if (equal_no_case(kw, "endif")) {
    // An unmatched ENDIF is reported, and the stack is reset to its active base level.
    if (depth_ == 0) {
      log_.report();
      reset_conditionals();
    } else {
      --depth_;
    }
    return true;
  }
  if (equal_no_case(kw, "ifelse")) {
    if (depth_ == 0) {
      log_.report();  // an IFELSE without its IFDEF
      return true;
    }
    // levels_ holds 0 for an active level and 1 for a skipped one. IFELSE makes a level active
    // only when it was skipped and its enclosing level is active; otherwise the level becomes
    // skipped, so inside a skipped block both branches stay skipped.
    const bool enclosing_active = levels_[depth_ - 1] == 0;
    levels_[depth_] = (enclosing_active && levels_[depth_] == 1) ? 0 : 1;
    return true;
  }
  const bool ifdef = equal_no_case(kw, "ifdef");
  if (ifdef || equal_no_case(kw, "ifndef")) {
    // The name is read raw, so IFDEF tests the name itself and not what it is defined to. A
    // missing name is reported and then tested as undefined.
    auto name = raw_next();
    if (!name) log_.report();
    // levels_ has kMaxConditionalLevels entries, so the depth stops at 62. Going deeper is
    // reported and resets every level.
    if (depth_ + 1 >= kMaxConditionalLevels) {
      log_.report();
      reset_conditionals();
      return true;
    }
    const bool parent_active = !skipping();
    const bool defined = name && defines_.is_defined(name->text);
    ++depth_;
    // IFDEF is active when the name is defined and IFNDEF when it is not, either one only inside
    // an active parent. For example, IFNDEF X with X undefined in an active block pushes 0.
    levels_[depth_] = parent_active && defined == ifdef ? 0 : 1;
    return true;
  }
  // DEFINE and UNDEF inside a skipped block are consumed without effect.
  if (skipping()) return true;
  if (equal_no_case(kw, "define")) {
    auto name = raw_next();
    if (!name) {
      log_.report();
      return true;
    }
    auto value = raw_next();
    // A DEFINE with only a name defines the name as itself.
    if (value)
      defines_.define(name->text, value->text, value->kind, define_origin_);
    else
      defines_.define(name->text, name->text, TokenKind::word, define_origin_);
    // Tokens beyond the name and value are reported after the definition has been made.
    if (tokens_left()) log_.report();
    return true;
  }
  if (equal_no_case(kw, "undef")) {
    auto name = raw_next();
    if (!name)
      log_.report();
    else
      defines_.undefine(name->text);
    if (tokens_left()) log_.report();
    return true;
  }
  // Not a preprocessor statement, so the caller handles it.
  return false;
}

}  // namespace orbek::script
