// A file name from Linux (UTF-8, or any bytes) as the code page 437 screen can show it.
// Display only: the name itself keeps its bytes.
#pragma once

#include <string>
#include <string_view>

// UTF-8 becomes code page 437 where the character exists there; every other character,
// control codes and bytes that are not UTF-8 become '?'.
std::string ScreenName(std::string_view name);
