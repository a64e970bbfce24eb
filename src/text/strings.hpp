// Case-insensitive matching, trimming and splitting of strings.
//
// Case folding upper-cases ASCII letters only, whatever the locale: every
// other byte must be equal.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace txt {

inline char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool imatch_char(char a, char b) { return to_upper(a) == to_upper(b); }

// Same length and equal at every position, ignoring case.
bool iequals(std::string_view a, std::string_view b);

// The first case-insensitive occurrence of `word` in `text` is at position 0,
// that is, `text` begins with `word`.
bool istarts_with(std::string_view text, std::string_view word);

// Remove from one or both ends every character that is in `set`.
void remove_leading(std::string_view set, std::string& text);
void remove_trailing(std::string_view set, std::string& text);
void remove_leading_trailing(std::string_view set, std::string& text);

// Split `text` at the characters of `delimiters`, a run of them counting as
// one separator; a delimiter at the very start or end yields an empty first
// or last piece. At most `max_pieces` pieces are made: splitting stops at the
// end of the last one, and the rest of the text is not looked at.
void split(std::string_view delimiters, std::string_view text, std::deque<std::string>& pieces,
           std::size_t max_pieces = static_cast<std::size_t>(-1));

void remove_empty_strings(std::deque<std::string>& pieces);

} // namespace txt
