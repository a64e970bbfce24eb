// The engine: one loaded DSV file, its column schema bound as expression
// variables, and the compiled filter of the current query.
#pragma once

#include "engine/expression_library.hpp"
#include "text/columns.hpp"
#include "text/file.hpp"
#include "text/token_grid.hpp"
#include "text/value.hpp"

#include <cstdint>
#include <string>
#include <vector>

#ifdef TABSIFT_MEMORY_MAPPED
#include <boost/iostreams/device/mapped_file.hpp>
#endif

class tabsift {
public:
    enum class column_type : std::uint32_t { unknown = 0, string = 1, number = 2 };

    // One per header field. The converter points into its own record, so
    // records are never moved once bound: only the header processing
    // rebuilds the list.
    struct column_properties {
        column_type type = column_type::unknown;
        std::string name;
        std::string string_value;
        double number_value = 0.0;
        txt::value converter;
        bool active = false;
    };

    tabsift();
    ~tabsift();
    tabsift(const tabsift&) = delete;
    tabsift& operator=(const tabsift&) = delete;

    // Tokenise the file with the current input delimiter and type its
    // columns from the header row. False when the file cannot be read, holds
    // fewer than two rows, or its header redefines a name.
    bool load(const std::string& file_name);

    // Rebuild the column list and the symbol table from row 0 of the grid.
    bool process_column_header();

    // Compile the filter and mark the columns that it uses for conversion.
    // On failure the message is in last_error. A filter that defines a
    // vector is refused: the expression library checks no vector index
    // computed while it runs.
    bool add_filter(const std::string& filter);

    // Build the columns that the compiled filter marked and that are not
    // built yet, in one pass over the rows; they are kept until the next
    // load. Throws std::bad_alloc when memory runs out.
    void prepare_columns();

    // Whether the rows can still be read: false, with the message in
    // last_error, when the mapped file has been cut short since it was
    // loaded (reading its missing pages would end the program).
    bool loaded_file_intact();

    std::string file_name;
    std::string input_delimiter;
    std::string output_delimiter;
    std::string last_error;
    std::vector<column_properties> column_list;
    txt::token_grid grid;
    exprtk::symbol_table<double> symbol_table;
    exprtk::parser<double> parser;
    exprtk::expression<double> expression;
    txt::token_grid::row_type current_row;
    // The marked columns of queries since the last load, built from the grid.
    txt::column_store built_columns;
#ifdef TABSIFT_MEMORY_MAPPED
    boost::iostreams::mapped_file_source mapped_file;
    // The mapped file, held open to tell whether it has shrunk.
    txt::open_file mapped_file_handle;
#endif
};
