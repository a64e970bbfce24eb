// Case folding written the plain way, for the fuzz targets' models: only the
// ASCII letters a to z fold.
#pragma once

#include <cstddef>
#include <string>

namespace support {

inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

inline bool same_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

inline bool begins_with(const std::string& text, const std::string& word)
{
    return text.size() >= word.size() && same_ignoring_case(text.substr(0, word.size()), word);
}

} // namespace support
