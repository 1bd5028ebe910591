/*
 * Reading back a window's text cells, writing text into them, and finding the 1-based cell of a
 * mouse click.
 */
#pragma once
// Reading back what a window shows.
#include <cstdint>
#include <string>

#include "util/types.h"

std::string t_GetScreen(uint8_t window, const std::string& separator);
void t_SetScreen(uint8_t window, const std::string& text);
Int t_ScrnAsc(uint8_t window, Int column, Int line);
struct t_TextPosition {
  Int Column;
  Int Line;
};
t_TextPosition t_GetMouseText(uint8_t window);
