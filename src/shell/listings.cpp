/*
 * Prints the help text, a summary of the loaded data and the column table to standard output. The
 * last two only read the engine, so they show whatever its grid, column list and delimiters hold
 * at the time of the call.
 */
#include "shell/listings.hpp"

#include "engine/tabsift.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

void print_help()
{
    std::cout << "\n"
                 "Tabsift Help\n"
                 "Command                   Definition\n"
                 "------------------------------------\n"
                 "list                      List columns and their types\n"
                 "history                   Display history of queries\n"
                 "load <file>               Load DSV file\n"
                 "exec <i'th query>         Execute the i'th query found in history\n"
                 "input_delimiter = <char>  Set the input delimiter\n"
                 "output_delimiter = <char> Set the output delimiter\n"
                 "information               Display details of DSV store\n"
                 "\n";
}

void information(const tabsift& engine)
{
    // Row 0 of the grid is the header and is counted too: a header with 9 data rows and 3 columns
    // shows 10 rows and 30 elements. The product ignores rows that are shorter than the header.
    const std::uint64_t rows = engine.grid.row_count();
    const std::uint64_t columns = engine.column_list.size();
    std::cout << "\n"
                 "Information\n"
                 "-----------\n"
              << "File:             " << engine.file_name << "\n"
              << "Rows:             " << rows << "\n"
              << "Columns:          " << columns << "\n"
              << "Elements:         " << rows * columns << "\n"
              << "Input Delimiter:  " << engine.input_delimiter << "\n"
              << "Output Delimiter: " << engine.output_delimiter << "\n"
              << "\n";
}

namespace {

// Each cell brings its own right border and newline, and the labels are padded to one width so
// that the right edges line up.
const char* type_cell(tabsift::column_type type)
{
    switch (type) {
    case tabsift::column_type::string: return " | STRING  |\n";
    case tabsift::column_type::number: return " | NUMBER  |\n";
    default: return " | UNKNOWN |\n";
    }
}

} // namespace

void display_columns(const tabsift& engine)
{
    if (engine.column_list.empty()) {
        std::cout << "No valid columns available.\n";
        return;
    }
    static const char border[] = "+--+----------------+---------+\n";
    std::cout << border << "|# |      Name      |   Type  |\n" << border;

    // The longest name sets the padding for all rows, so this pass has to finish before the first
    // row is printed.
    std::size_t width = 0;
    for (const auto& column : engine.column_list)
        width = std::max(width, column.name.size());

    std::string line;
    for (std::size_t i = 0; i < engine.column_list.size(); ++i) {
        const auto& column = engine.column_list[i];
        const std::string index = std::to_string(i);
        line.assign("|");
        // Pads the index to two digits: 7 prints as 07, while 10 stays as it is.
        if (index.size() == 1)
            line += '0';
        line += index;
        line += "| ";
        line += column.name;
        // The subtraction is unsigned but cannot wrap, since width is the maximum over these same
        // names. With the names id and price, width is 5 and id gets 3 blanks.
        line.append(width - column.name.size(), ' ');
        line += type_cell(column.type);
        std::cout << line;
    }
    std::cout << border;
}
