/*
 * Declares the text-area operations of a graphic window: scrolling the area by one line, clearing
 * to the end of a line or of the area, clearing or inverting a rectangle of cells, and drawing
 * rules, headers and title bars.
 */
#pragma once
// Scrolling, clearing, rectangles, the text area and line graphics.
#include <cstdint>
#include <string>

#include "util/types.h"

void t_ScrollUp(uint8_t window);
void t_ScrollDown(uint8_t window);
void t_ClearEndOfLine(uint8_t window);
void t_ClearEndOfWindow(uint8_t window);
void t_ClearRect(uint8_t window, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine);
void t_InvertRect(uint8_t window, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine);
// Each axis is taken only when its range lies inside the window; otherwise that axis keeps its old
// area. The cursor goes home either way.
void t_Area(uint8_t window, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine);
void t_FullArea(uint8_t window);
void t_TextHline(uint8_t window, Int firstColumn, Int lastColumn, Int line, uint8_t code);
void t_TextLine(uint8_t window);
void t_Header(uint8_t window, const std::string& left, const std::string& right);
void t_TitleBar(uint8_t window, const std::string& title, Int width);
