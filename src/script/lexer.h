// The WDL lexer and preprocessor: turns a script text into statements of tokens, keeps the line count
// and a readable copy of the statement for error messages, substitutes defined names and keeps the
// conditional stack. The map reader uses the same lexer for the text form of maps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/fixed.h"

namespace orbek::script {

enum class TokenKind : std::uint8_t { word = 0, string = 1, open_angle = 5, close_angle = 6 };
enum class TokenMark : std::uint8_t { none = 0, file_name = 1, label = 2 };

// A token as handed out: its text points into the script buffer (or into a define's value) and stays
// valid while the text is being read.
struct Token {
  std::string_view text;
  TokenKind kind = TokenKind::word;
  TokenMark mark = TokenMark::none;
};

enum class DefineOrigin : std::uint8_t { script = 0, command_line = 1, database = 2 };

// Preprocessor names, newest first per name; compared without case.
class Defines {
 public:
  struct Entry {
    std::string value;
    TokenKind kind = TokenKind::word;
    DefineOrigin origin = DefineOrigin::script;
  };
  // A script DEFINE does not replace a name the command line defined.
  void define(std::string_view name, std::string_view value, TokenKind kind, DefineOrigin origin);
  void undefine(std::string_view name);
  bool is_defined(std::string_view name) const { return find(name) != nullptr; }
  const Entry* find(std::string_view name) const;
  bool empty() const { return map_.empty(); }

  enum class Drop { keep_command_line, all, database };
  void drop(Drop what);

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Keys upper-cased; newest entry at the back.
  std::unordered_map<std::string, std::vector<Entry>, KeyHash, std::equal_to<>> map_;
};

// How a statement ended; the parser acts on the braces (a `{` opens before the statement is handled,
// a `}` closes after it).
enum class StatementEnd : std::uint8_t { semicolon, open_brace, close_brace, label };

inline constexpr int kMaxTokens = 511;
inline constexpr std::size_t kStatementCopyMax = 7999;
inline constexpr int kMaxConditionalLevels = 63;

// Number readers share this: optional blanks, optional sign, digits, optionally a point and digits.
// The value is the decimal number times 1024 truncated toward zero; an integer context rejects a point.
// A lone sign (or nothing) reads as 0. Returns false for any other character.
bool parse_number(std::string_view text, bool integer, Fixed& out);

class Lexer {
 public:
  explicit Lexer(core::ErrorLog& log) : log_(log), defines_(own_defines_) {}
  // A lexer over preprocessor names that outlive it (the object model's, kept between reads).
  Lexer(core::ErrorLog& log, Defines& defines) : log_(log), defines_(defines) {}
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  Defines& defines() { return defines_; }
  const Defines& defines() const { return defines_; }

  // Position of one text being read; saved and restored around INCLUDE.
  struct Cursor {
    char* pos = nullptr;
    char* end = nullptr;
    int line = 1;
    int conditional_depth = 0;
    const char* file = nullptr;
  };
  // Starts reading a text. The buffer is split in place (escapes rewritten), so it must be writable and
  // must outlive the reading.
  void begin(char* text, std::size_t size, const char* file_name);
  Cursor save() const { return {pos_, end_, line_, depth_, pos_ ? file_ : nullptr}; }
  void restore(const Cursor& c);
  // The statement being handled, saved while an INCLUDE reads another text in its middle.
  struct Statement {
    std::array<Token, kMaxTokens> tokens;
    int count, cursor;
    StatementEnd end;
    char copy[kStatementCopyMax + 1];
    std::size_t copy_len;
  };
  void save_statement(Statement& out) const;
  void restore_statement(const Statement& in);

  // Scans one statement. Returns false at the end of the text (a statement left open there is lost).
  // `action_body` tells the scanner that a colon after the first word ends the statement as a label.
  bool next_statement(bool action_body);
  StatementEnd statement_end() const { return end_kind_; }
  bool statement_empty() const { return count_ == 0; }
  int line() const { return line_; }
  const char* file_name() const { return file_; }
  const char* statement_copy() const { return copy_; }
  bool copy_has_newline() const;

  // The keyword: the first token with define substitution (nothing for an empty statement).
  std::optional<Token> keyword();
  // The next token that is not an angle bracket, with define substitution of words.
  std::optional<Token> next();
  // The same, but a missing token is an error (reported once until a token is read again).
  std::optional<Token> demand();
  // The next token including angle brackets (action bodies keep them: `>` is also a comparison).
  std::optional<Token> next_any();
  // Without define substitution (DEFINE reads its name and value this way).
  std::optional<Token> raw_next();
  bool tokens_left() const;
  // Number readers: a missing or invalid token is an error and the value is 0.
  bool read_fixed(Fixed& out);
  bool read_int(int& out);
  void reset_demand() { demand_reported_ = false; }
  // Hands the statement's tokens out again from its keyword.
  void rewind() { cursor_ = 0; }
  int cursor_position() const { return cursor_; }
  void set_cursor_position(int c) { cursor_ = c < 0 ? 0 : (c > count_ ? count_ : c); }

  // Conditional stack.
  bool skipping() const { return levels_[depth_] != 0; }
  int conditional_depth() const { return depth_; }
  void reset_conditionals() {
    depth_ = 0;
    levels_[0] = 0;
  }
  // Handles the conditional keywords and DEFINE/UNDEF; true when the statement was consumed
  // (every statement is consumed while skipping).
  bool preprocess(std::string_view keyword);
  // The origin that script DEFINEs get (database while a DATABASE file's rows are built).
  void set_define_origin(DefineOrigin origin) { define_origin_ = origin; }

  // Publishes the file, line and statement copy for error reports.
  void publish_position();
  core::ErrorLog& log() { return log_; }

 private:
  Token substitute(const Token& t) const;
  void add_token(const char* text, std::size_t size, TokenKind kind);
  void copy_char(char c);
  // The steps of next_statement.
  void scan_word(bool action_body);
  bool scan_inside(char c);
  void scan_string();
  void scan_slash();
  void end_statement(char c);

  core::ErrorLog& log_;
  Defines own_defines_;
  Defines& defines_;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  int line_ = 1;
  const char* file_ = "";
  std::array<Token, kMaxTokens> tokens_{};
  int count_ = 0;
  int cursor_ = 0;
  StatementEnd end_kind_ = StatementEnd::semicolon;
  char copy_[kStatementCopyMax + 1] = {};
  std::size_t copy_len_ = 0;
  bool demand_reported_ = false;
  std::array<std::uint8_t, kMaxConditionalLevels> levels_{};
  int depth_ = 0;
  DefineOrigin define_origin_ = DefineOrigin::script;
};

}  // namespace orbek::script
