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
std::optional<std::string> demand_text(ScriptState& s);
// The property reader of a block whose statements are read without effect.
int read_ignored(ScriptState& s);
// Keeps the statement's tokens (from its keyword) for code that reads it later.
StoredStatement store_statement(ScriptState& s);

// Block definitions (state 1). Each answers 0 not mine, 1 done, -1 failed, -2 fatal.
int block_skill(ScriptState& s, std::string_view keyword);
int block_map_object(ScriptState& s, std::string_view keyword);
int block_region(ScriptState& s, std::string_view keyword);
int block_action(ScriptState& s, std::string_view keyword);
int block_texture(ScriptState& s, std::string_view keyword);
int block_palette(ScriptState& s, std::string_view keyword);
int block_panel(ScriptState& s, std::string_view keyword);
int block_overlay(ScriptState& s, std::string_view keyword);
int block_text(ScriptState& s, std::string_view keyword);
int block_synonym(ScriptState& s, std::string_view keyword);
int block_database(ScriptState& s, std::string_view keyword);
int block_view(ScriptState& s, std::string_view keyword);
int block_window(ScriptState& s, std::string_view keyword);

// One-statement definitions (state 0).
int statement_bmap(ScriptState& s, std::string_view keyword);
int statement_sound(ScriptState& s, std::string_view keyword);
int statement_layers(ScriptState& s, std::string_view keyword);
int statement_panels(ScriptState& s, std::string_view keyword);
int statement_string(ScriptState& s, std::string_view keyword);
int statement_font(ScriptState& s, std::string_view keyword);
int statement_each(ScriptState& s, std::string_view keyword);
int statement_sense(ScriptState& s, std::string_view keyword);
int statement_flic(ScriptState& s, std::string_view keyword);
int statement_model(ScriptState& s, std::string_view keyword);
int statement_messages(ScriptState& s, std::string_view keyword);
int statement_trigger(ScriptState& s, std::string_view keyword);

// Reads a data file's rows at the end of a DATABASE block.
int read_database_file(ScriptState& s, Database& db);

}  // namespace orbek::script
