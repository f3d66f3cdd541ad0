// Data files: the raw image of a device, moved between the file named by dataFileName
// and the DataBuffer in records of one block (8192 bytes); or, for a name of an Intel
// HEX or S-record extension, the same bytes as text records (text_data_file.h).
#pragma once

#include <string>

#include "core/context.h"
#include "files/data_file_format.h"

// Loads the data file into the DataBuffer (the rest 0xFF). ask: the operator started
// it, so the load is confirmed first and success beeps. True when the file was read.
bool LoadDataFile(Context& ctx, bool ask);
// The same, the form given rather than taken from the name's extension.
bool LoadDataFileAs(Context& ctx, DataFileFormat format, bool ask);
// Writes the device's part of the DataBuffer into the data file, replacing an old file
// only once every record is written. True when the file was written.
bool SaveDataFile(Context& ctx);
// The same, the form given rather than taken from the name's extension.
bool SaveDataFileAs(Context& ctx, DataFileFormat format);
// Saves bytes as they are into the data file, with the same checks, question and ends.
bool SaveDataFileBytes(Context& ctx, const std::string& bytes);
