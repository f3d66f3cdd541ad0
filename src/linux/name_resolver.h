// Turns a file name as the program holds it (often upper-cased by the name entry, with
// backslashes between directories) into the Linux path the operator means. Every file
// operation of the program goes through here; nothing else maps names to paths.
//
// Rules:
// - '\' and '/' both separate directories; a name that starts with either is absolute.
// - Each component is looked up in the directory resolved so far. Its exact spelling
//   wins when it exists; otherwise an entry that differs only in the case of the ASCII
//   letters is taken, and among several such entries the first in byte order
//   ("Data.bin" before "data.BIN").
// - A component that matches nothing keeps its spelling, and so does everything after
//   it: a new file keeps the name given for it, inside the directories found above.
// - "." and ".." are taken as they are. There are no drive letters: "A:" is a name.
#pragma once

#include <string>
#include <string_view>

// Resolves name against base, the directory relative names start from ("" stands for
// the process's current directory). An empty name resolves to "".
std::string ResolveName(std::string_view base, std::string_view name);

