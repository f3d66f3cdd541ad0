// The texts a data file load shows and ends with, the same for a raw image and for
// the HEX and S-record forms.
#pragma once

constexpr const char* kLoadingFileMessage = "Loading file. Please wait...";
constexpr const char* kErrorOpeningFileMessage = "Error opening file";
constexpr const char* kErrorReadingFileMessage = "Error reading file.";
constexpr const char* kFileLoadedMessage = "File loaded OK.";
