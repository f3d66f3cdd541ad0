// The bench log's header and lines.
#include "batch/bench_log.h"

#include <array>

namespace {

// A field as the log holds it: no tab or line end of its own.
std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

std::string BenchLogHeader() {
  return "time\tcommand\tpart\tfile\trange\tlane\tcrc\tcrc32\tsum16\tfailed\tmessage\tstatus\n";
}

std::string BenchLogLine(const std::string& time, const BenchRecord& record, int status) {
  const std::array<const std::string*, 10> fields = {
      &record.command, &record.part,  &record.file,  &record.range,  &record.lane,
      &record.crc,     &record.crc32, &record.sum16, &record.failed, &record.message};
  std::string line = Field(time);
  for (const std::string* field : fields) line += "\t" + Field(*field);
  return line + "\t" + std::to_string(status) + "\n";
}
