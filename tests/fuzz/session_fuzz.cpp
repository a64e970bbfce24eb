// A whole shell session on random small files and random lines, through the
// real dispatch (process_line), with the engine's invariants checked after
// every line against a plain model of the session.
//
// Input: sections separated by NUL bytes. Every section but the last is a
// file, f0, f1 and f2 (at most three) in a scratch working directory; the
// last is the session, one line per line feed, at most 64 lines. Between two
// lines, "!rm N" removes file fN.
//
// Filters may loop and grow strings: every loop stops after a few rounds and
// every allocation above a megabyte fails, as if memory had run out, so that
// both end a walk the way a hostile filter on a big machine would. Passed
// over, because they cannot be told from a real fault: lines with more than
// one loop (rounds multiply) and "load" of a name with a slash other than
// /dev/null (it could be any file of the machine).
#include "engine/tabsift.hpp"
#include "shell/prompt_loop.hpp"
#include "support/expected_text.hpp"
#include "support/plain_case.hpp"
#include "support/reference_split.hpp"
#include "support/scratch_directory.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// While a line runs, allocations of more than this fail with std::bad_alloc;
// the sanitizers' own allocator would end the process instead. The fuzzer's
// own allocations are left alone.
constexpr std::size_t allocation_limit = std::size_t(1) << 20;
bool limiting = false;

void* allocate(std::size_t size)
{
    if (limiting && size > allocation_limit)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return limiting && size > allocation_limit ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using support::begins_with;
using support::default_delimiter;
using support::line_ends;
using support::runs;
using support::same_ignoring_case;

constexpr std::size_t file_count = 3;
constexpr std::size_t max_lines = 64;
const char* const file_names[file_count] = {"f0", "f1", "f2"};
// What the prompt loop trims from both ends of a line, and what separates
// the words of "load" and "exec".
const std::string blanks = " \t\n\r";
const std::string word_separators = " \t";

// What std::cout receives goes nowhere; only its hash is kept (FNV-1a), so
// that two runs of a query can be compared without storing their output.
class hashing_buffer : public std::streambuf {
public:
    std::uint64_t hash = 14695981039346656037u;

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof())
            add(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i)
            add(s[i]);
        return n;
    }

private:
    void add(char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u; }
};

hashing_buffer printed_text;

[[noreturn]] void fault(const char* what, const std::string& line)
{
    std::fprintf(stderr, "session invariant broken: %s after line [", what);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fprintf(stderr, "]\n");
    std::abort();
}

bool contains_ignoring_case(const std::string& text, const std::string& word)
{
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (same_ignoring_case(text.substr(i, word.size()), word))
            return true;
    return false;
}

std::string trimmed(const std::string& text, const std::string& set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

bool reserved(const std::string& name)
{
    for (std::size_t i = 0; i < exprtk::details::reserved_words_size; ++i)
        if (name == exprtk::details::reserved_words[i])
            return true;
    for (std::size_t i = 0; i < exprtk::details::reserved_symbols_size; ++i)
        if (name == exprtk::details::reserved_symbols[i])
            return true;
    return false;
}

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool bindable_name(const std::string& name)
{
    if (name.empty() || !letter(name[0]) || name.back() == '.' || reserved(name))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return letter(c) || digit(c) || c == '_' || c == '.'; });
}

using column_type = tabsift::column_type;

struct column_model {
    column_type type = column_type::unknown;
    std::string name;
    bool active = false;
    bool operator==(const column_model& o) const { return type == o.type && name == o.name && active == o.active; }
};

// What a line may change, read from the engine and the shell.
struct snapshot {
    std::string file_name, input_delimiter, output_delimiter, last_error;
    std::vector<column_model> columns;
    std::deque<std::string> variables, string_variables;
    std::size_t row_count = 0;
    std::size_t selection_size = 0;
};

snapshot take(const tabsift& engine, const shell_state& shell)
{
    snapshot s;
    s.file_name = engine.file_name;
    s.input_delimiter = engine.input_delimiter;
    s.output_delimiter = engine.output_delimiter;
    s.last_error = engine.last_error;
    for (const auto& c : engine.column_list)
        s.columns.push_back({c.type, c.name, c.active});
    engine.symbol_table.get_variable_list(s.variables);
    engine.symbol_table.get_stringvar_list(s.string_variables);
    std::sort(s.variables.begin(), s.variables.end());
    std::sort(s.string_variables.begin(), s.string_variables.end());
    s.row_count = engine.grid.row_count();
    s.selection_size = shell.selection.size();
    return s;
}

bool same_schema(const snapshot& a, const snapshot& b)
{
    if (a.columns.size() != b.columns.size() || a.variables != b.variables || a.string_variables != b.string_variables)
        return false;
    for (std::size_t i = 0; i < a.columns.size(); ++i)
        if (a.columns[i].type != b.columns[i].type || a.columns[i].name != b.columns[i].name)
            return false;
    return true;
}

bool same_columns(const snapshot& a, const snapshot& b) { return same_schema(a, b) && a.columns == b.columns; }

enum class line_kind { nothing, leave, listing, load, history, output_delimiter, input_delimiter, query };

// The command table: which row a line reaches, after a recall by "exec".
line_kind classify(std::string& line, const std::deque<std::string>& history)
{
    if (begins_with(line, "exec")) {
        const std::vector<std::string> words = runs(line, word_separators);
        if (words.size() < 2)
            return line_kind::nothing;
        std::string digits = words[1];
        if (!digits.empty() && digits[0] == '+')
            digits.erase(0, 1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), digit))
            return line_kind::nothing;
        std::uint64_t index = 0;
        for (const char c : digits) {
            index = index * 10 + static_cast<unsigned>(c - '0');
            if (index > 0xffffffffu)
                return line_kind::nothing;
        }
        if (index >= history.size())
            return line_kind::nothing;
        line = history[index];
    }
    if (same_ignoring_case(line, "exit") || same_ignoring_case(line, "quit"))
        return line_kind::leave;
    if (same_ignoring_case(line, "help") || same_ignoring_case(line, "list"))
        return line_kind::listing;
    if (begins_with(line, "load"))
        return line_kind::load;
    if (same_ignoring_case(line, "history"))
        return line_kind::history;
    if (begins_with(line, "output_delimiter"))
        return line_kind::output_delimiter;
    if (begins_with(line, "input_delimiter"))
        return line_kind::input_delimiter;
    if (begins_with(line, "info"))
        return line_kind::listing;
    return line_kind::query;
}

struct session_model {
    std::deque<std::string> history;
    bool header_processed = false; // the constants are gone
    std::string contents[file_count];
    bool present[file_count] = {};
};

// What a load leaves; false when the file cannot be opened and the engine
// must be as it was. `rows` is the file's rows when it has any bytes.
bool expected_load(const session_model& model, const std::string& name, const snapshot& before, snapshot& expected,
                   support::rows_type& rows, bool& header_reached)
{
    header_reached = false;
    const std::string* content = nullptr;
    for (std::size_t f = 0; f < file_count; ++f)
        if (name == file_names[f])
            content = model.present[f] ? &model.contents[f] : nullptr;
    struct stat info;
    const bool exists = content || (::stat(name.c_str(), &info) == 0);
    expected = before;
    if (!exists)
        return false;
    expected.file_name = name;
    if (!content || content->empty()) {
        expected.row_count = 0;
        return true;
    }
    rows = support::reference_split(*content, before.input_delimiter, line_ends);
    expected.row_count = rows.size();
    if (rows.size() < 2)
        return true;

    header_reached = true;
    const std::vector<std::string>& header = rows[0];
    expected.columns.assign(header.size(), column_model());
    expected.variables.clear();
    expected.string_variables.clear();
    std::vector<std::string> bound;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& field = header[i];
        const std::string suffix = field.size() >= 2 ? field.substr(field.size() - 2) : std::string();
        const std::string cut = field.size() >= 2 ? field.substr(0, field.size() - 2) : field;
        const bool exists_already =
            !cut.empty() && (reserved(cut) || std::any_of(bound.begin(), bound.end(), [&](const std::string& b) {
                                 return same_ignoring_case(b, cut);
                             }));
        if (exists_already) {
            expected.last_error = "Error: Redefinition of column " + cut;
            break;
        }
        const bool is_string = same_ignoring_case(suffix, "_s");
        const bool is_number = !is_string && same_ignoring_case(suffix, "_n");
        if (!is_string && !is_number)
            continue;
        expected.columns[i] = {is_string ? column_type::string : column_type::number, cut, true};
        if (bindable_name(cut)) {
            bound.push_back(cut);
            (is_string ? expected.string_variables : expected.variables).push_back(cut);
        }
    }
    std::sort(expected.variables.begin(), expected.variables.end());
    std::sort(expected.string_variables.begin(), expected.string_variables.end());
    return true;
}

void check_always(const tabsift& engine, const shell_state& shell, const session_model& model,
                  const std::string& line)
{
    if (shell.history != model.history)
        fault("history differs from the model", line);
    for (std::size_t i = 0; i < shell.history.size(); ++i) {
        if (shell.history[i].empty() || trimmed(shell.history[i], blanks) != shell.history[i])
            fault("history entry empty or untrimmed", line);
        if (i > 0 && shell.history[i] == shell.history[i - 1])
            fault("two equal neighbours in the history", line);
    }

    for (const auto& c : engine.column_list) {
        if (c.type == column_type::unknown && (c.active || !c.name.empty()))
            fault("an untyped column is active or named", line);
        if (c.type != column_type::unknown && c.name.empty() && !c.active)
            fault("a typed column without a name lost its mark", line);
    }

    // Every variable is a column's slot, or one of the constructor's
    // constants while no header has been processed.
    std::deque<std::string> names;
    engine.symbol_table.get_variable_list(names);
    for (const std::string& name : names) {
        if (!model.header_processed && (name == "pi" || name == "epsilon" || name == "inf") &&
            engine.symbol_table.is_constant_node(name))
            continue;
        const double* slot = &engine.symbol_table.get_variable(name)->ref();
        const auto owner = std::find_if(engine.column_list.begin(), engine.column_list.end(), [&](const auto& c) {
            return &c.number_value == slot;
        });
        if (owner == engine.column_list.end() || owner->type != column_type::number ||
            !same_ignoring_case(owner->name, name))
            fault("a number variable is bound to no number column of its name", line);
    }
    names.clear();
    engine.symbol_table.get_stringvar_list(names);
    for (const std::string& name : names) {
        const std::string* slot = &engine.symbol_table.get_stringvar(name)->ref();
        const auto owner = std::find_if(engine.column_list.begin(), engine.column_list.end(), [&](const auto& c) {
            return &c.string_value == slot;
        });
        if (owner == engine.column_list.end() || owner->type != column_type::string ||
            !same_ignoring_case(owner->name, name))
            fault("a string variable is bound to no string column of its name", line);
    }

    // Every row the grid presents lies in bytes that are still there: the
    // address sanitizer stops at a byte that was freed.
    static volatile char sink;
    for (std::size_t r = 0; r < engine.grid.row_count(); ++r) {
        const auto row = engine.grid.row(r);
        for (std::size_t f = 0; f < row.size(); ++f)
            for (const char* p = row.field(f).begin; p != row.field(f).end; ++p)
                sink = *p;
    }
    (void)sink;
}

void check_grid(const tabsift& engine, const support::rows_type& rows, const std::string& line)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto row = engine.grid.row(r);
        if (row.size() != rows[r].size())
            fault("a loaded row has the wrong field count", line);
        for (std::size_t f = 0; f < row.size(); ++f)
            if (row.field(f).to_string() != rows[r][f])
                fault("a loaded field has the wrong bytes", line);
    }
}

// Set in last_error before a query: still there afterwards, the line never
// reached the compiler.
const char* const not_compiled = "\x01 not compiled";

void check_query(const tabsift& engine, const snapshot& before, const snapshot& after, const std::string& line)
{
    if (!same_schema(before, after) || after.row_count != before.row_count || after.file_name != before.file_name ||
        after.input_delimiter != before.input_delimiter || after.output_delimiter != before.output_delimiter)
        fault("a query changed the loaded state", line);
    if (after.selection_size != after.columns.size())
        fault("the selection does not have one bit per column", line);
    // A refused line or a compile error changes no mark; a compiled filter
    // marks only columns that it names.
    const std::string failure = "Error: Failed to process element at row/col[";
    const std::string thrown = "Error: Failed to evaluate filter at row[";
    const bool walked = after.last_error.compare(0, failure.size(), failure) == 0;
    const bool stopped = after.last_error.compare(0, thrown.size(), thrown) == 0;
    const bool compiled = after.last_error.empty() || walked || stopped;
    if (!compiled && after.columns != before.columns)
        fault("a query that did not compile changed the marks", line);
    if (!compiled && after.last_error != not_compiled &&
        (after.last_error.compare(0, 7, "Error: ") != 0 || after.last_error.find("\tFilter: ") == std::string::npos))
        fault("a compile error without its form", line);
    for (std::size_t i = 0; compiled && i < after.columns.size(); ++i) {
        const column_model& c = after.columns[i];
        if (c.active && !c.name.empty() && !contains_ignoring_case(line, c.name))
            fault("a column is marked that the filter does not name", line);
    }
    // A failed conversion names a data row and an active number column.
    if (walked) {
        const std::size_t row = std::strtoull(after.last_error.c_str() + failure.size(), nullptr, 10);
        const std::size_t comma = after.last_error.find(',', failure.size());
        const std::size_t column = std::strtoull(after.last_error.c_str() + comma + 1, nullptr, 10);
        if (row == 0 || row >= after.row_count || column >= after.columns.size() ||
            after.columns[column].type != column_type::number || !engine.column_list[column].active)
            fault("a conversion failure names no data row and active number column", line);
    }
    // A walk stopped by what the filter threw names a data row.
    if (stopped) {
        const std::size_t row = std::strtoull(after.last_error.c_str() + thrown.size(), nullptr, 10);
        if (row == 0 || row >= after.row_count)
            fault("an evaluation failure names no data row", line);
    }
}

// Loop keywords, anywhere but inside a longer name.
std::size_t loop_count(const std::string& line)
{
    const auto name_byte = [](char c) { return letter(c) || digit(c) || c == '_' || c == '.'; };
    std::size_t loops = 0;
    for (const char* word : {"while", "for", "repeat"}) {
        const std::size_t n = std::string(word).size();
        for (std::size_t i = 0; i + n <= line.size(); ++i) {
            if (!same_ignoring_case(line.substr(i, n), word))
                continue;
            const bool joined_before = i > 0 && (letter(line[i - 1]) || line[i - 1] == '_');
            const bool joined_after = i + n < line.size() && name_byte(line[i + n]);
            if (!joined_before && !joined_after)
                ++loops;
        }
    }
    return loops;
}

// Every loop of every filter stops after this many rounds, with the
// library's run-time error.
struct few_rounds : exprtk::loop_runtime_check {
    few_rounds()
    {
        loop_set = e_all_loops;
        max_loop_iterations = 16;
    }
};

bool loads_a_foreign_file(const std::string& line)
{
    if (!begins_with(line, "load"))
        return false;
    const std::vector<std::string> words = runs(line, word_separators);
    return words.size() >= 2 && words[1].find('/') != std::string::npos && words[1] != "/dev/null";
}

void run_line(tabsift& engine, shell_state& shell, session_model& model, const std::string& raw, bool& ended)
{
    std::string line = trimmed(raw, blanks);
    line_kind kind = line_kind::nothing;
    if (!line.empty()) {
        if (model.history.empty() || model.history.back() != line)
            model.history.push_back(line);
        kind = classify(line, model.history);
        if (kind == line_kind::history)
            model.history.pop_back();
    }

    if (kind == line_kind::query)
        engine.last_error = not_compiled;
    const snapshot before = take(engine, shell);
    snapshot expected = before;
    support::rows_type rows;
    bool header_reached = false;
    bool opened = false;
    if (kind == line_kind::load) {
        const std::vector<std::string> words = runs(line, word_separators);
        if (words.size() >= 2)
            opened = expected_load(model, words[1], before, expected, rows, header_reached);
    } else if (kind == line_kind::output_delimiter || kind == line_kind::input_delimiter) {
        const bool output = kind == line_kind::output_delimiter;
        const std::string preamble = output ? "output_delimiter = " : "input_delimiter = ";
        if (begins_with(line, preamble)) {
            const std::string value = trimmed(line.substr(preamble.size()), " '\"");
            if (!value.empty())
                (output ? expected.output_delimiter : expected.input_delimiter) = value;
        }
    }

    // A query runs twice, the second time over the columns that the first
    // built: both must print the same.
    const auto run = [&] {
        printed_text.hash = 14695981039346656037u;
        shell.line = raw;
        limiting = true;
        const bool result = process_line(engine, shell);
        limiting = false;
        return result;
    };
    const bool going_on = run();
    if (kind == line_kind::query) {
        const std::uint64_t first = printed_text.hash;
        run();
        if (printed_text.hash != first)
            fault("a query printed otherwise when it ran again", raw);
    }
    if (going_on != (kind != line_kind::leave))
        fault("the session ended on the wrong line", raw);
    ended = !going_on;
    if (header_reached)
        model.header_processed = true;

    const snapshot after = take(engine, shell);
    check_always(engine, shell, model, raw);
    if (after.selection_size != before.selection_size && after.selection_size != after.columns.size())
        fault("the selection changed to a size that is not the column count", raw);
    if (kind == line_kind::query) {
        check_query(engine, before, after, line);
        return;
    }
    if (after.selection_size != before.selection_size)
        fault("a command changed the selection", raw);
    if (after.file_name != expected.file_name || after.input_delimiter != expected.input_delimiter ||
        after.output_delimiter != expected.output_delimiter)
        fault("file name or delimiters differ from the model", raw);
    if (opened && after.row_count != expected.row_count)
        fault("the grid's row count differs from the model", raw);
    if (opened)
        check_grid(engine, rows, raw);
    if (header_reached) {
        if (!same_columns(after, expected) || after.last_error != expected.last_error)
            fault("the column schema differs from the model", raw);
    } else if (!same_columns(after, before) || after.last_error != before.last_error) {
        fault("a line changed the columns that it must leave alone", raw);
    }
}

void write_files(session_model& model, const std::vector<std::string>& sections)
{
    for (std::size_t f = 0; f < file_count; ++f) {
        model.present[f] = f + 1 < sections.size();
        if (model.present[f]) {
            model.contents[f] = sections[f];
            std::ofstream(file_names[f], std::ios::binary | std::ios::trunc) << sections[f];
        } else {
            model.contents[f].clear();
            ::unlink(file_names[f]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Files are written in a directory of their own, removed at exit;
    // printed text goes nowhere, so that only the checks speak.
    static const support::scratch_directory scratch;
    if (::chdir(scratch.path().c_str()) != 0) {
        std::perror("scratch directory");
        std::abort();
    }
    std::cout.rdbuf(&printed_text);
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sections;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        sections.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    session_model model;
    write_files(model, sections);

    // As main sets them up before the first prompt, with no file named.
    tabsift engine;
    engine.input_delimiter = default_delimiter;
    engine.output_delimiter = default_delimiter;
    few_rounds rounds;
    engine.parser.register_loop_runtime_check(rounds);
    shell_state shell;

    const std::string& script = sections.back();
    std::size_t lines = 0;
    for (std::size_t start = 0; start <= script.size() && lines < max_lines; ++lines) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        const std::string raw = script.substr(start, end - start);
        start = end + 1;

        if (raw.size() == 5 && raw.compare(0, 4, "!rm ") == 0) {
            const std::size_t f = static_cast<std::size_t>(raw[4] - '0');
            if (f < file_count && model.present[f]) {
                ::unlink(file_names[f]);
                model.present[f] = false;
            }
            continue;
        }
        if (loop_count(raw) > 1 || loads_a_foreign_file(trimmed(raw, blanks)))
            continue;
        bool ended = false;
        run_line(engine, shell, model, raw, ended);
        if (ended)
            break;
    }
    return 0;
}
