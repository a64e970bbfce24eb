// The fixed-form listings: help, information block and column table.
#pragma once

class tabsift;

void print_help();
void information(const tabsift& engine);
void display_columns(const tabsift& engine);
