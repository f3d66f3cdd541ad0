// Telling the data file forms apart by name.
#include "files/data_file_format.h"

#include "platform/letter_case.h"

namespace {

// Looks up the text after a name's last dot in one table, and gives the first byte of each text
// form, which RecordFormatAtStart compares before it tries that form's parser.
struct Extension {
  std::string_view text;
  DataFileFormat format;
};

constexpr Extension kExtensions[] = {
    {"HEX", DataFileFormat::IntelHex}, {"IHX", DataFileFormat::IntelHex},
    {"IHEX", DataFileFormat::IntelHex}, {"MCS", DataFileFormat::IntelHex},
    {"S19", DataFileFormat::SRecord},  {"S28", DataFileFormat::SRecord},
    {"S37", DataFileFormat::SRecord},  {"S1", DataFileFormat::SRecord},
    {"S2", DataFileFormat::SRecord},   {"S3", DataFileFormat::SRecord},
    {"SX", DataFileFormat::SRecord},   {"SREC", DataFileFormat::SRecord},
    {"MOT", DataFileFormat::SRecord},
};

}  // namespace

DataFileFormat FormatOfName(std::string_view name) {
  // The directories go first, so that a dot in one is not taken for the extension's: "a.hex/dump"
  // gives Raw.
  size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return DataFileFormat::Raw;
  std::string_view extension = last.substr(dot + 1);
  for (const Extension& e : kExtensions) {
    if (SameIgnoringCase(extension, e.text)) return e.format;
  }
  return DataFileFormat::Raw;
}

char LeadingMarker(DataFileFormat format) {
  switch (format) {
    case DataFileFormat::IntelHex:
      return ':';
    case DataFileFormat::SRecord:
      return 'S';
    // A raw image has no fixed first byte, so 0 here means no marker.
    case DataFileFormat::Raw:
      break;
  }
  return '\0';
}
