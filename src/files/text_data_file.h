// Data files in the text forms (Intel HEX, S-records), as the load and the save of
// data files use them: the whole file is read and checked before the buffer is
// touched, and a save writes the same bytes a raw save would, as records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "files/data_file_format.h"
#include "core/context.h"

// Loads dataFileName, named for a text form, once the load's questions are passed; a
// file that is not of that form is refused at its first line that is not a record.
// Whether it loaded, with lastMessage, the message row and the beep set.
bool LoadTextDataFile(Context& ctx, DataFileFormat format, bool ask);
// A good load's message, with the notes on the base taken off and on the first byte
// beyond the range when there are any; both fit the message line's 60 columns.
std::string LoadedMessage(uint64_t base, std::optional<int32_t> beyondRange);
// The records of an image from address 0 in a text form; an S-record file's header
// holds the last component of fileName. An image that is all 0xFF is written as the
// one record holding byte blankRecordAt.
std::string RecordsOfImage(std::span<const uint8_t> image, DataFileFormat format,
                           const std::string& fileName, size_t blankRecordAt = 0);
// The text that saving the buffer's first length bytes in a text form writes.
std::string TextDataFile(const ProgramState& state, DataFileFormat format, int32_t length);
// Writes the text into the file and commits it; false when a write or the commit fails.
bool WriteTextDataFile(OutputFile& file, const std::string& text);
