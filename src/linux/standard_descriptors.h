// The standard descriptors 0, 1 and 2 held open from the first moment, so that no file,
// chip file or port the program opens later can be given one of them and receive the
// program's own text. Only the two mains call this, before they open anything.
#pragma once

#include <string>

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed: read-only for 0,
// write-only for 1 and 2. False, with reason, when one of them cannot be opened.
bool OpenClosedStandardDescriptors(std::string& reason);

// Flushes and closes standard output, the program's last use of it: false, with the
// reason, when that or an earlier write to it failed (a full disk, a closed pipe), so
// that output lost is never a success.
bool CloseStandardOutput(std::string& reason);
