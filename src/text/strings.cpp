/*
 * Compares, trims and splits strings byte by byte. Trimming and filtering edit the caller's object
 * in place; splitting appends copies to the caller's deque without clearing it.
 */
#include "text/strings.hpp"

#include <algorithm>

namespace txt {

bool iequals(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads b for as long as a lasts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), imatch_char);
}

bool istarts_with(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && iequals(text.substr(0, word.size()), word);
}

void remove_leading(std::string_view set, std::string& text)
{
    // Text made only of characters in the set gives npos, which min turns into erasing all of it.
    text.erase(0, std::min(text.find_first_not_of(set), text.size()));
}

void remove_trailing(std::string_view set, std::string& text)
{
    const std::size_t last = text.find_last_not_of(set);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void remove_leading_trailing(std::string_view set, std::string& text)
{
    remove_leading(set, text);
    remove_trailing(set, text);
}

void split(std::string_view delimiters, std::string_view text, std::deque<std::string>& pieces,
           std::size_t max_pieces)
{
    if (max_pieces == 0)
        return;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = std::min(text.find_first_of(delimiters, begin), text.size());
        pieces.emplace_back(text.substr(begin, end - begin));
        if (end == text.size() || pieces.size() == max_pieces)
            return;
        // With "|", the text "a||b|" gives "a", "b" and "".
        begin = text.find_first_not_of(delimiters, end);
        if (begin == std::string_view::npos)
            begin = text.size(); // trailing delimiters: one empty last piece
    }
}

void remove_empty_strings(std::deque<std::string>& pieces)
{
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const std::string& s) { return s.empty(); }),
                 pieces.end());
}

} // namespace txt
