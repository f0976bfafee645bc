/*
 * Exercises the script lexer and preprocessor on small texts. The scan helper calls begin, then
 * for each statement from next_statement records its end kind, line and verbatim copy, calls
 * rewind and drains next, so the first word is among the tokens. Pre runs the same loop but passes
 * each keyword to preprocess and keeps only what it does not consume, showing what reaches the
 * declaration parser. The number tests call parse_number and the read_fixed and read_int readers
 * directly.
 */
#include "script/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbek::script {
namespace {

// One statement as scan sees it: parallel vectors with one entry per token, plus how the statement
// ended, its line and its original text.
struct Scanned {
  std::vector<std::string> words;
  std::vector<TokenKind> kinds;
  std::vector<TokenMark> marks;
  StatementEnd end;
  int line;
  std::string copy;
};

// Scans every statement of a text (preprocessor not applied).
std::vector<Scanned> scan(std::string text, bool action_body = false, core::ErrorLog* log_out = nullptr) {
  core::ErrorLog own;
  // Errors go to the caller's log when one is given, otherwise to a local one that is dropped on
  // return.
  core::ErrorLog& log = log_out ? *log_out : own;
  Lexer lx(log);
  lx.begin(text.data(), text.size(), "test.wdl");
  std::vector<Scanned> out;
  while (lx.next_statement(action_body)) {
    Scanned s;
    s.end = lx.statement_end();
    s.line = lx.line();
    s.copy = lx.statement_copy();
    // rewind goes back to the statement's start, so next yields the first word as well, as the
    // expected word lists show.
    lx.rewind();
    while (auto t = lx.next()) {
      s.words.emplace_back(t->text);
      s.kinds.push_back(t->kind);
      s.marks.push_back(t->mark);
    }
    out.push_back(std::move(s));
  }
  return out;
}

TEST(Lexer, WordsStringsAndFileNames) {
  // The file name loses its angle brackets and is marked file_name; in the string the escapes give
  // a quote, a newline and one backslash, and the unknown escape before q leaves just the q.
  auto st = scan("BMAP wall1, <WALL1.PCX>, 0,0, 64,64;\nSTRING s, \"say \\\"hi\\\"\\n\\\\ \\q\";");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].words, (std::vector<std::string>{"BMAP", "wall1", "WALL1.PCX", "0", "0", "64", "64"}));
  EXPECT_EQ(st[0].marks[2], TokenMark::file_name);
  EXPECT_EQ(st[0].marks[1], TokenMark::none);
  EXPECT_EQ(st[1].words[2], "say \"hi\"\n\\ q");
  EXPECT_EQ(st[1].kinds[2], TokenKind::string);
  EXPECT_EQ(st[1].line, 2);
}

TEST(Lexer, CommentsAndLines) {
  auto st = scan("# comment ; not a statement\nA 1; // another ; \n/* block ;\n ; */ B 2;\n/ C;");
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].words, (std::vector<std::string>{"A", "1"}));
  EXPECT_EQ(st[1].words, (std::vector<std::string>{"B", "2"}));
  EXPECT_EQ(st[1].line, 4);
  // A slash that starts no comment is a token of its own, for divisions in actions.
  EXPECT_EQ(st[2].words, (std::vector<std::string>{"/", "C"}));
}

TEST(Lexer, UnterminatedBlockCommentSwallowsTheRest) {
  core::ErrorLog log;
  // The open comment hides B and C, and no error is logged for it.
  auto st = scan("A; /* B; C;", false, &log);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(log.count(), 0);
}

TEST(Lexer, ColonIsALabelOnlyAfterTheFirstWordOfAnActionStatement) {
  auto top = scan("PATH C:\\GAMES;");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].words, (std::vector<std::string>{"PATH", "C:\\GAMES"}));

  // In an action body a colon right after the first word, spaced or not, makes a label statement
  // of its own, giving five statements; a colon later in a statement stays inside the word, as at
  // top level.
  auto body = scan("loop: SET a, 1; again : GOTO loop; SET x:y, 2;", true);
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(body[0].words, (std::vector<std::string>{"loop"}));
  EXPECT_EQ(body[0].marks[0], TokenMark::label);
  EXPECT_EQ(body[0].end, StatementEnd::label);
  EXPECT_EQ(body[1].words, (std::vector<std::string>{"SET", "a", "1"}));
  EXPECT_EQ(body[2].words, (std::vector<std::string>{"again"}));
  EXPECT_EQ(body[2].marks[0], TokenMark::label);
  EXPECT_EQ(body[4].words, (std::vector<std::string>{"SET", "x:y", "2"}));
}

TEST(Lexer, BracesEndStatements) {
  // The open brace ends SKILL a, and the closing brace ends VAL 1 without a semicolon.
  auto st = scan("SKILL a { VAL 1 }");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].end, StatementEnd::open_brace);
  EXPECT_EQ(st[1].words, (std::vector<std::string>{"VAL", "1"}));
  EXPECT_EQ(st[1].end, StatementEnd::close_brace);
}

TEST(Lexer, StatementRunsOverLinesAndTheCopyKeepsThem) {
  // A newline does not end a statement, so both lines form one statement of four words, and the
  // copy keeps the newline and semicolon.
  auto st = scan("MAPFILE a.wmp\nVIDEO S640x480;");
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].words.size(), 4u);
  EXPECT_EQ(st[0].copy, "MAPFILE a.wmp\nVIDEO S640x480;");
}

TEST(Lexer, StatementKeepsItsFirst511Tokens) {
  std::string text = "LIST";
  // LIST and 600 words make 601 tokens; the first 511, LIST through w509, are kept and the rest
  // dropped up to the semicolon, so NEXT still starts the next statement.
  for (int i = 0; i < 600; ++i) text += " w" + std::to_string(i);
  text += "; NEXT;";
  auto st = scan(text);
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].words.size(), 511u);
  EXPECT_EQ(st[0].words.back(), "w509");
  EXPECT_EQ(st[1].words[0], "NEXT");
}

TEST(Lexer, TextEndingInsideAStringOrEscapeIsSafe) {
  for (std::string text : {std::string("A \"open"), std::string("A \"x\\"), std::string("\""), std::string("/"),
                           std::string("/*"), std::string(">"), std::string(":")}) {
    // With action_body on, the lone colon takes the label path too; each text gives at most one
    // statement.
    auto st = scan(text, true);
    EXPECT_LE(st.size(), 1u) << text;
  }
}

TEST(Numbers, FixedAndIntegerContexts) {
  struct Case {
    const char* text;
    bool integer;
    bool ok;
    Fixed value;
  };
  // 1.5 gives 1536, so a unit is 1024; 0.1 gives 102 and -1.2 gives -1228, so fractions are cut
  // toward zero. A trailing dot passes only outside integer context, a lone sign reads as 0,
  // exponents and trailing letters fail, and values too large stop at the 32-bit limits.
  const Case cases[] = {
      {"1.5", false, true, 1536},
      {"-0.5", false, true, -512},
      {"1e3", false, false, 0},
      {"7.", false, true, 7168},
      {"7.", true, false, 0},
      {"3", true, true, 3072},
      {"-", false, true, 0},
      {"+", true, true, 0},
      {" 12", true, true, 12288},
      {"0.1", false, true, 102},
      {"-1.2", false, true, -1228},
      {"12a", true, false, 0},
      {"99999999", false, true, 2147483647},
      {"-99999999", false, true, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    // v starts at -1 so each case shows the call wrote it, 0 on failure.
    Fixed v = -1;
    EXPECT_EQ(parse_number(c.text, c.integer, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(Lexer, ReadNumbersReportMissingTokenOnce) {
  core::ErrorLog log;
  Lexer lx(log);
  std::string text = "X 2.5, 3, abc;";
  lx.begin(text.data(), text.size(), "t");
  ASSERT_TRUE(lx.next_statement(false));
  lx.keyword();
  Fixed f;
  int i;
  EXPECT_TRUE(lx.read_fixed(f));
  EXPECT_EQ(f, 2560);
  EXPECT_TRUE(lx.read_int(i));
  EXPECT_EQ(i, 3);
  // abc is no integer, the first error; the two reads after it find no token and add only one
  // more.
  EXPECT_FALSE(lx.read_int(i));
  EXPECT_EQ(log.count(), 1);
  EXPECT_FALSE(lx.read_int(i));
  EXPECT_FALSE(lx.read_int(i));
  EXPECT_EQ(log.count(), 2);  // the missing token is reported once
}

struct Pre {
  core::ErrorLog log;
  Lexer lx{log};
  std::string text;
  // The keywords that reach the declaration parser, after substitution.
  std::vector<std::string> run(std::string t) {
    text = std::move(t);
    lx.begin(text.data(), text.size(), "t");
    std::vector<std::string> out;
    while (lx.next_statement(false)) {
      auto kw = lx.keyword();
      if (!kw) continue;
      // preprocess returns true for directives and for statements a false conditional skips, so
      // only the rest are collected.
      if (lx.preprocess(kw->text)) continue;
      std::string line(kw->text);
      while (auto w = lx.next()) line += " " + std::string(w->text);
      out.push_back(line);
    }
    return out;
  }
};

TEST(Preprocessor, DefinesSubstituteOnce) {
  Pre p;
  auto out = p.run(
      "DEFINE X; X 1; DEFINE V 5; DEFINE W V; DEFINE KW SKILL; KW W; DEFINE S \"text\"; A S \"S\";"
      "UNDEF V; B V;");
  // The empty DEFINE X leaves X alone, W becomes V rather than 5 because a substitution is not
  // scanned again, KW replaces a keyword, S inserts its text while the quoted S stays, and after
  // UNDEF V, V is left as is.
  EXPECT_EQ(out, (std::vector<std::string>{"X 1", "SKILL V", "A text S", "B V"}));
  EXPECT_EQ(p.log.count(), 0);
}

TEST(Preprocessor, CommandLineDefineWins) {
  Pre p;
  p.lx.defines().define("MODE", "cmd", TokenKind::word, DefineOrigin::command_line);
  auto out = p.run("DEFINE MODE script; A MODE;");
  // The command-line MODE wins over the script's DEFINE; is_defined ignores case, and
  // keep_command_line drops only script defines.
  EXPECT_EQ(out, (std::vector<std::string>{"A cmd"}));
  p.lx.defines().define("OTHER", "1", TokenKind::word, DefineOrigin::script);
  p.lx.defines().drop(Defines::Drop::keep_command_line);
  EXPECT_TRUE(p.lx.defines().is_defined("mode"));
  EXPECT_FALSE(p.lx.defines().is_defined("OTHER"));
  p.lx.defines().drop(Defines::Drop::all);
  EXPECT_FALSE(p.lx.defines().is_defined("MODE"));
}

TEST(Preprocessor, Conditionals) {
  Pre p;
  auto out = p.run(
      "DEFINE A; IFDEF A; one; IFELSE; two; ENDIF;"
      "IFNDEF A; three; IFELSE; four; ENDIF;"
      "IFDEF B; IFDEF A; five; IFELSE; six; ENDIF; DEFINE C; ENDIF; IFDEF C; seven; ENDIF; eight;");
  // IFDEF B is false, so the nested block and the DEFINE C inside it are skipped, and IFDEF C
  // fails too.
  EXPECT_EQ(out, (std::vector<std::string>{"one", "four", "eight"}));
  EXPECT_EQ(p.log.count(), 0);
}

TEST(Preprocessor, EndifWithoutIfdefIsAnError) {
  Pre p;
  p.run("IFDEF A; IFELSE; ENDIF; ENDIF; x;");
  EXPECT_EQ(p.log.count(), 1);
  EXPECT_EQ(p.log.slot(1).line, 1);
}

TEST(Preprocessor, TooDeepNestingIsAnError) {
  Pre p;
  std::string text;
  for (int i = 0; i < 63; ++i) text += "IFNDEF X; ";
  p.run(text);
  EXPECT_EQ(p.log.count(), 1);
  // 63 open IFNDEFs exceed the allowed depth, giving one error, and the depth reads zero
  // afterwards.
  EXPECT_EQ(p.lx.conditional_depth(), 0);
}

}  // namespace
}  // namespace orbek::script
