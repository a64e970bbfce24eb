// The one translation unit that instantiates exprtk's parser: it takes
// minutes to compile, so nothing else that changes often lives here.
#include "engine/tabsift.hpp"

#include "text/file.hpp"
#include "text/strings.hpp"

#include <deque>
#include <exception>
#include <utility>

#ifdef TABSIFT_MEMORY_MAPPED
#include <sys/mman.h>
#endif

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reserved words and symbols are matched exactly, in their lower-case form.
bool is_reserved(const std::string& name)
{
    for (std::size_t i = 0; i < exprtk::details::reserved_words_size; ++i)
        if (name == exprtk::details::reserved_words[i])
            return true;
    for (std::size_t i = 0; i < exprtk::details::reserved_symbols_size; ++i)
        if (name == exprtk::details::reserved_symbols[i])
            return true;
    return false;
}

// exprtk's own rule for a variable name (its test is private to the symbol
// table): a letter, then letters, digits, '_' and '.', not ending in '.'.
bool valid_symbol(const std::string& name)
{
    if (name.empty() || !is_letter(name[0]))
        return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (is_letter(c) || is_digit(c) || c == '_' || (c == '.' && i + 1 < name.size()))
            continue;
        return false;
    }
    return !is_reserved(name);
}

#ifdef TABSIFT_MEMORY_MAPPED
// Boost reports a failed mapping by throwing; here it is an ordinary failed
// load. Only a regular, non-empty file is mapped, so that a FIFO or a device
// never blocks the open or maps a bogus length.
bool map_whole_file(boost::iostreams::mapped_file_source& mapping, const std::string& file_name)
{
    std::size_t size = 0;
    if (!txt::regular_file_size(file_name, size))
        return false;
    try {
        mapping.open(file_name, boost::iostreams::mapped_file_source::max_length, 0);
    } catch (const std::exception&) {
        return false;
    }
    if (!mapping.is_open() || mapping.size() == 0) {
        mapping.close();
        return false;
    }
    ::madvise(const_cast<char*>(mapping.data()), mapping.size(), MADV_SEQUENTIAL);
    return true;
}
#endif

} // namespace

tabsift::tabsift() : input_delimiter(","), output_delimiter("|")
{
    symbol_table.add_constants();
    expression.register_symbol_table(symbol_table);
}

tabsift::~tabsift() = default;

bool tabsift::load(const std::string& name)
{
    if (!txt::file_exists(name))
        return false;
    file_name = name;

    txt::token_grid::options options;
    options.row_delimiters = "\n\r";
    options.column_delimiters = input_delimiter;

#ifdef TABSIFT_MEMORY_MAPPED
    // The grid's rows point into the old mapping: forget them before it goes.
    grid.clear();
    mapped_file.close();
    if (!map_whole_file(mapped_file, file_name))
        return false;
    if (!grid.load(mapped_file.data(), mapped_file.size(), options))
        return false;
#else
    if (!grid.load(file_name, options))
        return false;
#endif

    if (grid.row_count() < 2)
        return false;
    return process_column_header();
}

bool tabsift::process_column_header()
{
    static const std::string string_id = "_s";
    static const std::string number_id = "_n";

    // The compiled filter refers to the variables about to be removed:
    // release it while they still exist.
    expression.release();
    exprtk::symbol_table<double>& table = expression.get_symbol_table();
    table.clear();

    const txt::token_grid::row_type header = grid.row(0);
    column_list.clear();
    column_list.resize(header.size());

    // One scan of the header for all its fields.
    txt::field_cursor header_fields(header);
    for (std::size_t i = 0; i < column_list.size(); ++i) {
        column_properties& c = column_list[i];
        c.active = false;
        const std::string field = header_fields.seek(i).to_string();
        const std::size_t length = field.size();
        const std::string suffix = length >= 2 ? field.substr(length - 2) : std::string();
        const std::string cut_name = length >= 2 ? field.substr(0, length - 2) : field;

        if (table.symbol_exists(cut_name)) {
            last_error = "Error: Redefinition of column " + cut_name;
            return false;
        }
        const bool bindable = valid_symbol(cut_name) && !table.symbol_exists(cut_name);
        if (txt::iequals(suffix, string_id)) {
            c.type = column_type::string;
            c.name = cut_name;
            c.converter = txt::value(txt::value::type_holder<std::string>(c.string_value));
            c.active = true;
            if (bindable)
                table.add_stringvar(c.name, c.string_value);
        } else if (txt::iequals(suffix, number_id)) {
            c.type = column_type::number;
            c.name = cut_name;
            c.active = true;
            c.converter = txt::value(txt::value::type_holder<double>(c.number_value));
            if (bindable)
                table.add_variable(c.name, c.number_value);
        }
    }
    return true;
}

bool tabsift::add_filter(const std::string& filter)
{
    last_error.clear();
    parser.dec().collect_variables() = true;
    if (!parser.compile(filter, expression)) {
        last_error = "Error: " + parser.error() + "\tFilter: " + filter;
        return false;
    }

    std::deque<std::pair<std::string, exprtk::parser<double>::symbol_type>> symbol_list;
    parser.dec().symbols(symbol_list);
    for (column_properties& c : column_list) {
        if (c.name.empty())
            continue;
        c.active = false;
        for (const auto& symbol : symbol_list) {
            if (txt::iequals(c.name, symbol.first)) {
                c.active = true;
                break;
            }
        }
    }
    return true;
}
