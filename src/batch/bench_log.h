// The bench log's lines: one tab-separated line per run, so a small production run
// leaves a line per chip that a spreadsheet or awk reads. The fields are made here; the
// time and the append belong to the caller. Pure text: nothing here writes a file.
#pragma once

#include <string>

// What one run did, as the log shows it; a field that does not apply is empty.
struct BenchRecord {
  std::string command;  // as typed: "program", "read", ...
  std::string part;     // the type's part number (27C256)
  std::string file;     // FILE as given; "-" for a stream
  std::string range;    // "000000-007fff"
  std::string lane;     // "1/2", or empty
  std::string crc;      // the chip's bytes' CRC-16, CRC-32 and byte sum, where the run
  std::string crc32;    // reads them
  std::string sum16;
  std::string failed;   // bytes that failed or differ, where the run counts them
  std::string message;  // the outcome message, or the reason the run did not start
};

// The first line of a new log: the fields' names.
std::string BenchLogHeader();
// The line of one run: its local time (ISO 8601 with offset), the record's fields and
// the exit status, tab-separated, ended by '\n'. Tabs and line ends inside a field
// become blanks, so every run stays one line of the same fields.
std::string BenchLogLine(const std::string& time, const BenchRecord& record, int status);
