// Appending whole lines to a log that several processes share (one velkor-batch per
// port on one bench): each append is one write with O_APPEND under an exclusive lock,
// so lines never interleave, and the header goes in only by the one that finds the
// file empty. Also the local time as such a log writes it.
#pragma once

#include <ctime>
#include <string>

// Appends line to the file at path, creating it (0666 less the umask) with header
// first when it is empty; false with the reason when any step fails.
bool AppendLogLine(const std::string& path, const std::string& header, const std::string& line,
                   std::string& reason);

// The local time as ISO 8601 with its offset: "2027-01-04T09:41:07+01:00".
std::string LocalTimeText(std::time_t when);
