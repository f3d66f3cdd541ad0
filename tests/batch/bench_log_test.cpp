// The bench log's lines: the fields in their order, empty ones kept, and a field's
// own tabs and line ends made blanks so every run stays one line.
#include "batch/bench_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(BenchLog, OneLineOfTheFieldsInTheHeadersOrder) {
  BenchRecord record{"read", "27C256", "odd.bin", "000000-007fff", "1/2", "9ee2",
                     "fee6f0bc", "8415", "", "Device contents read OK."};
  EXPECT_EQ(BenchLogLine("2027-01-04T10:11:12+01:00", record, 0),
            "2027-01-04T10:11:12+01:00\tread\t27C256\todd.bin\t000000-007fff\t1/2\t9ee2\t"
            "fee6f0bc\t8415\t\tDevice contents read OK.\t0\n");
  const std::string header = BenchLogHeader();
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 11);
}

TEST(BenchLog, AFieldsTabsAndLineEndsBecomeBlanks) {
  BenchRecord record;
  record.command = "program";
  record.file = "odd\tname\r\n.bin";
  record.message = "two\nlines";
  const std::string line = BenchLogLine("t", record, 2);
  EXPECT_EQ(line, "t\tprogram\t\todd name  .bin\t\t\t\t\t\t\ttwo lines\t2\n");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11);
}

}  // namespace
