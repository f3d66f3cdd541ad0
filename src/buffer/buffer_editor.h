// The full-screen view of the memory image, one page of 256 bytes at a time, in
// hexadecimal and as characters; in edit mode the byte under a cursor can be changed.
#pragma once

#include <cstdint>

#include "core/context.h"

// The editor (main menu key E) or the display, which changes nothing (key D).
enum class BufferEditorMode { EditImage, DisplayImage };

// Runs the editor or the display until ESC. Shows buffer addresses 0..deviceBytes - 1,
// and only blocks that are allocated.
void BufferEditor(Context& ctx, BufferEditorMode mode);

// Draws rows of the page at pageOffset in block blockIndex on screen rows 3..18: all
// sixteen (onlyRow -1) or the one row onlyRow, with the byte in column highlightColumn
// (-1 for none) highlighted in the hexadecimal or, with asciiWindow, the character
// column. Draws nothing for a block that is not allocated or a page outside its block.
// Leaves the normal colors in force.
void ShowBufferRows(Context& ctx, int32_t blockIndex, int32_t pageOffset, int16_t onlyRow,
                    int16_t highlightColumn, bool asciiWindow);
