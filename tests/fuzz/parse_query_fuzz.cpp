// parse_query on random lines against random column lists must do what a
// plain model of the query forms does: same result, same filter text, same
// selection bits, same count flag, same message.
//
// Input: the column names ("|" between them, any bytes, empty and repeated
// names included) up to the first line feed, then the query line. Without a
// line feed the whole input is the line and there is no column.
#include "engine/tabsift.hpp"
#include "query/parse_query.hpp"
#include "support/gtest-extra.h"
#include "support/plain_case.hpp"
#include "support/reference_split.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using support::begins_with;
using support::runs;
using support::same_ignoring_case;

struct parse_outcome {
    bool accepted = false;
    std::string line;
    std::vector<bool> selection;
    bool count_mode = false;
    std::string message;
};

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
    {
        support::cout_capture capture;
        got.accepted = parse_query<std::allocator<bool>, std::vector>(got.line, got.selection, got.count_mode, engine);
        got.message = capture.text();
    }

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
