// The one translation unit that instantiates exprtk's parser: it takes
// minutes to compile, so nothing else that changes often lives here.
#include "engine/tabsift.hpp"

#include "text/file.hpp"
#include "text/strings.hpp"

#include <deque>
#include <exception>
#include <new>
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
// never blocks the open or maps a bogus length. The file stays open beside
// its mapping, to be asked for its size before the mapping is read.
bool map_whole_file(boost::iostreams::mapped_file_source& mapping, txt::open_file& file,
                    const std::string& file_name)
{
    if (!file.open(file_name))
        return false;
    try {
        mapping.open(file_name, boost::iostreams::mapped_file_source::max_length, 0);
    } catch (const std::exception&) {
        file.close();
        return false;
    }
    if (!mapping.is_open() || mapping.size() == 0) {
        mapping.close();
        file.close();
        return false;
    }
    ::madvise(const_cast<char*>(mapping.data()), mapping.size(), MADV_SEQUENTIAL);
    return true;
}
#endif

// A vector definition is "var", a name and "[" in the lexer's tokens, in
// any case, as the parser reads it; comments and strings cannot fake one.
// Text that does not lex is left to the parser, which refuses it.
bool defines_vector(const std::string& filter)
{
    using token = exprtk::lexer::token;
    exprtk::lexer::generator lexer;
    if (!lexer.process(filter))
        return false;
    for (std::size_t i = 0; i + 2 < lexer.size(); ++i) {
        if (lexer[i].type == token::e_symbol && txt::iequals(lexer[i].value, "var") &&
            lexer[i + 1].type == token::e_symbol && lexer[i + 2].type == token::e_lsqrbracket)
            return true;
    }
    return false;
}

} // namespace

tabsift::tabsift() : input_delimiter(","), output_delimiter("|")
{
    symbol_table.add_constants();
    expression.register_symbol_table(symbol_table);
}

tabsift::~tabsift() = default;

bool tabsift::load(const std::string& name)
{
    built_columns.clear();
    if (!txt::file_exists(name))
        return false;
    file_name = name;

    txt::token_grid::options options;
    options.column_delimiters = input_delimiter;

    // Memory for the index that the kernel refuses makes a failed load, like
    // a file that cannot be read: no rows are left, and no bytes of the file.
    bool tokenised = false;
    try {
#ifdef TABSIFT_MEMORY_MAPPED
        // The grid's rows point into the old mapping: forget them before it goes.
        grid.clear();
        mapped_file.close();
        mapped_file_handle.close();
        tokenised = map_whole_file(mapped_file, mapped_file_handle, file_name) &&
                    grid.load(mapped_file.data(), mapped_file.size(), options);
#else
        tokenised = grid.load(file_name, options);
#endif
    } catch (const std::bad_alloc&) {
        tokenised = false;
    }
    if (!tokenised) {
        grid.clear();
#ifdef TABSIFT_MEMORY_MAPPED
        mapped_file.close();
        mapped_file_handle.close();
#endif
        return false;
    }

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
    // One scan of the header for all its fields, however many.
    txt::field_cursor fields(header);
    column_list.clear();
    std::size_t i = 0;
    try {
        column_list.resize(header.size());
        for (; i < column_list.size(); ++i) {
            column_properties& c = column_list[i];
            c.active = false;
            txt::field_range bytes;
            fields.next(bytes);
            const std::string field = bytes.to_string();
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
    } catch (const std::bad_alloc&) {
        // As a redefinition leaves it: the columns before this field are
        // built and bound, this one and the rest stay default. The binding
        // is the last step of a field, so this one has none.
        if (i < column_list.size())
            column_list[i] = column_properties();
        return false;
    }
    return true;
}

bool tabsift::add_filter(const std::string& filter)
{
    last_error.clear();
    std::deque<std::pair<std::string, exprtk::parser<double>::symbol_type>> symbol_list;
    try {
        if (defines_vector(filter)) {
            last_error = "Error: Vector definitions are not allowed in a filter\tFilter: " + filter;
            return false;
        }
        parser.dec().collect_variables() = true;
        if (!parser.compile(filter, expression)) {
            last_error = "Error: " + parser.error() + "\tFilter: " + filter;
            return false;
        }
        parser.dec().symbols(symbol_list);
    } catch (const std::bad_alloc& e) {
        last_error = std::string("Error: ") + e.what() + "\tFilter: " + filter;
        return false;
    }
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

void tabsift::prepare_columns()
{
    std::vector<txt::column_request> wanted;
    for (std::size_t i = 0; i < column_list.size(); ++i) {
        const column_properties& c = column_list[i];
        if (c.active && c.type != column_type::unknown)
            wanted.push_back({i, c.type == column_type::number ? txt::column_kind::number : txt::column_kind::string});
    }
    built_columns.build(grid, wanted);
}

bool tabsift::loaded_file_intact()
{
#ifdef TABSIFT_MEMORY_MAPPED
    if (mapped_file.is_open() && mapped_file_handle.current_size() < mapped_file.size()) {
        last_error = "Error: File changed since it was loaded: " + file_name;
        return false;
    }
#endif
    return true;
}
