// The lists of bytes velkor-batch prints on standard error: one byte a line as
// "address wanted read", six, two and two lower-case hexadecimal digits.
#pragma once

#include <string>

#include "core/operation_outcome.h"

// The line of one byte, ended by '\n'.
std::string ByteLine(const FailedByte& byte);
// The lines of the first count bytes of the outcome's list (fewer when it holds fewer).
std::string ByteLines(const OperationOutcome& outcome, int count);
