#pragma once
// German decimal formatting: "." between thousands, "," before decimals.
#include <string>

#include "util/types.h"

// fill is a Unicode scalar value put in front up to width characters.
std::string u_FormatInteger(Int value, char32_t fill, Int width, bool grouping);
// grouping: bit 0 switches the thousands separator on. decimals < 0 drops
// trailing zero decimals; digits beyond |decimals| are cut, not rounded.
std::string u_FormatNumber(char32_t fill, Int width, Int decimals, Int grouping, double value);
