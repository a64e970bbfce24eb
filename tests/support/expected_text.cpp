// mask_times: the measured times, found by their printed form.
#include "support/expected_text.hpp"

#include <cctype>
#include <cstddef>

namespace support {

namespace {

// Takes `width` characters of the form " *[0-9]+\.[0-9]{decimals}" at `at`
// when the text there has that form and is at least `width` long.
std::size_t time_length(const std::string& text, std::size_t at, std::size_t width, std::size_t decimals)
{
    std::size_t i = at;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digits || i >= text.size() || text[i] != '.')
        return 0;
    const std::size_t point = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i - point != decimals || i - at < width)
        return 0;
    return i - at;
}

void mask(std::string& text, const std::string& label, const std::string& unit, std::size_t width,
          std::size_t decimals)
{
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        const std::size_t start = at + label.size();
        const std::size_t n = time_length(text, start, width, decimals);
        if (n && text.compare(start + n, unit.size(), unit) == 0)
            text.replace(start, n, "<time>");
    }
}

} // namespace

std::string mask_times(const std::string& text)
{
    std::string masked = text;
    mask(masked, "Time: ", "ms\n", 8, 5);
    mask(masked, "Total time: ", "sec\n", 6, 3);
    return masked;
}

} // namespace support
