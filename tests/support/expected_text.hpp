// The texts the programs print, as the end-to-end tests expect them: the
// prompt, the reports of a load, the listings and the query results' frame.
// Measured times are compared as "<time>" (see mask_times).
#pragma once

#include <string>
#include <vector>

namespace support {

inline const std::string prompt = "\nEnter query: ";

// Both delimiters, until an argument or a command sets them.
inline const std::string default_delimiter = "|";

inline const std::string help_block = "\n"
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

inline const std::string table_border = "+--+----------------+---------+\n";

// The load of the file named on the command line, and its failure, which
// ends the program (exit code 1) with this on standard error.
inline std::string loaded(const std::string& file) { return "Successfully loaded " + file + "\n"; }
inline std::string startup_failure(const std::string& file) { return "Error - Failed to load: " + file + "\n"; }

// The two reports of "load" at the prompt.
inline std::string load_success(const std::string& file)
{
    return "Successfully loaded: " + file + " - Total time: <time>sec\n";
}
inline std::string load_failure(const std::string& file) { return "Failed to load: " + file + "\n"; }

// The two delimiter commands: the value taken, or the form to use.
inline std::string input_delimiter_set(const std::string& value) { return "Input delimiter set to: " + value + "\n"; }
inline std::string output_delimiter_set(const std::string& value)
{
    return "Output delimiter set to: " + value + "\n";
}
inline std::string invalid_format(const std::string& command)
{
    return "Invalid format for command. eg: " + command + " = |\n";
}

// The block that ends every query, its time masked.
inline std::string summary(unsigned long long results)
{
    return "---------------------\nNumber of results: " + std::to_string(results) + "\nTime: <time>ms\n";
}

// What "information" prints.
inline std::string info_block(const std::string& file, const std::string& rows, const std::string& columns,
                              const std::string& elements, const std::string& input_delimiter = default_delimiter,
                              const std::string& output_delimiter = default_delimiter)
{
    return "\nInformation\n-----------\n"
           "File:             " + file + "\n"
           "Rows:             " + rows + "\n"
           "Columns:          " + columns + "\n"
           "Elements:         " + elements + "\n"
           "Input Delimiter:  " + input_delimiter + "\n"
           "Output Delimiter: " + output_delimiter + "\n\n";
}

// The column table of "list" around its rows, each row given whole with its
// line end.
inline std::string column_table(const std::vector<std::string>& rows)
{
    std::string table = table_border + "|# |      Name      |   Type  |\n" + table_border;
    for (const std::string& row : rows)
        table += row;
    return table + table_border;
}

// The listing of "history" for these entries.
inline std::string history_listing(const std::vector<std::string>& entries)
{
    std::string listing;
    for (std::size_t i = 0; i < entries.size(); ++i)
        listing += (i < 10 ? "0" : "") + std::to_string(i) + " " + entries[i] + "\n";
    return listing + "Number of queries: " + std::to_string(entries.size()) + "\n";
}

// A field that a query had to convert and could not: row and column count
// from 0, the header being row 0.
inline std::string conversion_error(unsigned row, unsigned column, const std::string& field)
{
    return "Error: Failed to process element at row/col[" + std::to_string(row) + "," + std::to_string(column) +
           "]  value:" + field + "\n";
}

inline std::string filter_error(const std::string& diagnostic, const std::string& filter)
{
    return "Error: " + diagnostic + "\tFilter: " + filter + "\n";
}

inline std::string undefined(const std::string& symbol, const std::string& filter)
{
    return filter_error("ERR201 - Undefined symbol: '" + symbol + "'", filter);
}

// Replaces the measured times with "<time>", only where they have the
// printed form: "Time: " then at least 8 characters with 5 decimals then
// "ms", and "Total time: " then at least 6 characters with 3 decimals then
// "sec". A time in any other form stays, so that a comparison shows it.
std::string mask_times(const std::string& text);

} // namespace support
