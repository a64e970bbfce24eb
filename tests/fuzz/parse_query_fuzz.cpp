// parse_query on random lines against random column lists must do what a
// plain model of the query forms does: same result, same filter text, same
// selection bits, same count flag, same message.
//
// Input: the column names ("|" between them, any bytes, empty and repeated
// names included) up to the first line feed, then the query line. Without a
// line feed the whole input is the line and there is no column.
#include "engine/tabsift.hpp"
#include "query/parse_query.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct parse_outcome {
    bool accepted = false;
    std::string line;
    std::vector<bool> selection;
    bool count_mode = false;
    std::string message;
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

bool begins_with(const std::string& text, const char* word)
{
    const std::string w(word);
    return text.size() >= w.size() && same_ignoring_case(text.substr(0, w.size()), w);
}

// The maximal runs of bytes that are not in `separators`.
std::vector<std::string> runs(const std::string& text, const std::string& separators)
{
    std::vector<std::string> out;
    std::string current;
    for (const char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

parse_outcome model(const std::string& line, const std::vector<std::string>& names)
{
    parse_outcome out;
    out.line = line;
    out.selection.assign(names.size(), true);
    const std::vector<std::string> parts = runs(line, "|");
    if (parts.size() == 1) {
        out.accepted = true;
        out.line = parts[0];
        return out;
    }
    if (parts.size() != 2)
        return out;
    if (begins_with(parts[0], "select")) {
        out.selection.assign(names.size(), false);
        // The first run is the keyword and whatever is joined to it.
        const std::vector<std::string> words = runs(parts[0], ", ");
        for (std::size_t w = 1; w < words.size(); ++w) {
            std::size_t i = 0;
            while (i < names.size() && !same_ignoring_case(names[i], words[w]))
                ++i;
            if (i == names.size()) {
                out.message = "Error - Invalid column: [" + words[w] + "]\n";
                return out;
            }
            out.selection[i] = true;
        }
        out.accepted = true;
        out.line = parts[1];
        return out;
    }
    if (begins_with(parts[0], "count")) {
        out.accepted = true;
        out.count_mode = true;
        out.line = parts[1];
    }
    return out;
}

[[noreturn]] void mismatch(const char* what, const std::string& line)
{
    std::fprintf(stderr, "parse_query mismatch: %s for [", what);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fprintf(stderr, "]\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // parse_query reads only the columns' names, so the list is set up
    // directly: loading a header for every run would cost far more than the
    // run, and a load could not make every list that is worth trying.
    static tabsift engine;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_feed = input.find('\n');
    engine.column_list.clear();
    if (line_feed != std::string::npos) {
        const std::string header = input.substr(0, line_feed);
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = std::min(header.find('|', start), header.size());
            engine.column_list.emplace_back();
            engine.column_list.back().name = header.substr(start, bar - start);
            if (bar == header.size())
                break;
            start = bar + 1;
        }
    }
    const std::string line = line_feed == std::string::npos ? input : input.substr(line_feed + 1);

    std::vector<std::string> names;
    for (const auto& column : engine.column_list)
        names.push_back(column.name);
    const parse_outcome expected = model(line, names);

    parse_outcome got;
    got.line = line;
    got.selection.assign(engine.column_list.size(), true);
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    got.accepted = parse_query<std::allocator<bool>, std::vector>(got.line, got.selection, got.count_mode, engine);
    std::cout.rdbuf(saved);
    got.message = captured.str();

    if (got.selection.size() != engine.column_list.size())
        mismatch("selection size changed", line);
    if (got.accepted != expected.accepted)
        mismatch(got.accepted ? "accepted a line the model refuses" : "refused a line the model accepts", line);
    if (got.accepted && line.find(got.line) == std::string::npos)
        mismatch("filter text is no part of the line", line);
    if (got.line != expected.line)
        mismatch("filter text", line);
    if (got.selection != expected.selection)
        mismatch("selection bits", line);
    if (got.count_mode != expected.count_mode)
        mismatch("count flag", line);
    if (got.message != expected.message)
        mismatch("message", line);
    return 0;
}
