// Internal to the script reader: the definition handlers that the keyword tables name, and small
// helpers they share.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/text.h"
#include "script/script.h"

namespace orbek::script {

using core::equal_no_case;
int keyword_index(std::string_view keyword, std::span<const std::string_view> words);
bool is_null_word(const Token& t);
// The file's extension from its first point ("" when it has none).
std::string_view extension_of(std::string_view file);
// The next token's text; a missing token is reported.
std::optional<std::string> demand_text(ScriptReader& s);
// The property reader of a block whose statements are read without effect.
Result read_ignored(ScriptReader& s);
// An unnamed STRING with the text, as a string literal in a property makes one; numbered after the
// last STRING.
String* make_unnamed_string(ScriptReader& s, std::string_view text);
// A STRING operand: a string literal makes an unnamed STRING, a word names one, and NULL gives none
// where `null_allowed`. False after a missing token or an unknown name.
bool read_string_ref(ScriptReader& s, String*& out, bool null_allowed = false);
// Keeps the statement's tokens (from its keyword) for code that reads it later.
StoredStatement store_statement(ScriptReader& s);

// Block definitions (state 1). Each answers nothing (not mine), done, failed or fatal.
Result block_skill(ScriptReader& s, std::string_view keyword);
Result block_map_object(ScriptReader& s, std::string_view keyword);
Result block_region(ScriptReader& s, std::string_view keyword);
Result block_action(ScriptReader& s, std::string_view keyword);
Result block_texture(ScriptReader& s, std::string_view keyword);
Result block_palette(ScriptReader& s, std::string_view keyword);
Result block_panel(ScriptReader& s, std::string_view keyword);
Result block_overlay(ScriptReader& s, std::string_view keyword);
Result block_text(ScriptReader& s, std::string_view keyword);
Result block_synonym(ScriptReader& s, std::string_view keyword);
Result block_database(ScriptReader& s, std::string_view keyword);
Result block_view(ScriptReader& s, std::string_view keyword);
Result block_window(ScriptReader& s, std::string_view keyword);

// One-statement definitions (state 0).
Result statement_bmap(ScriptReader& s, std::string_view keyword);
Result statement_sound(ScriptReader& s, std::string_view keyword);
// The file of a SOUND or MUSIC statement through the audio layer; a file that cannot be played is an
// error of the declaring line.
Result load_sound_file(ScriptReader& s, Sound& sound);
Result statement_layers(ScriptReader& s, std::string_view keyword);
Result statement_panels(ScriptReader& s, std::string_view keyword);
Result statement_string(ScriptReader& s, std::string_view keyword);
Result statement_font(ScriptReader& s, std::string_view keyword);
Result statement_each(ScriptReader& s, std::string_view keyword);
Result statement_sense(ScriptReader& s, std::string_view keyword);
Result statement_flic(ScriptReader& s, std::string_view keyword);
Result statement_model(ScriptReader& s, std::string_view keyword);
Result statement_messages(ScriptReader& s, std::string_view keyword);
Result statement_trigger(ScriptReader& s, std::string_view keyword);

// Reads a data file's rows at the end of a DATABASE block.
Result read_database_file(ScriptReader& s, Database& db);

}  // namespace orbek::script
