// The batch command line: what each form of argument becomes, and every usage error.
#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Values follow their option as the next word or after "=", and addresses and ports are
// hexadecimal in either case, without a prefix: "1a" is 0x1A. The type stays text, since it may be
// a number or a part name.
TEST(BatchOptions, CommandsOptionsAndTheirValues) {
  BatchOptions o;
  std::string error;
  ASSERT_TRUE(ParseBatchOptions({"--type", "12", "--start=1a", "--end", "FFff", "--port", "3bc",
                                 "--continue", "--force", "--quiet", "program", "rom.bin"},
                                o, error))
      << error;
  EXPECT_EQ(o.command, BatchCommand::Program);
  EXPECT_EQ(o.file, "rom.bin");
  EXPECT_EQ(o.type, "12");
  EXPECT_FALSE(o.format);
  EXPECT_EQ(o.start, 0x1A);
  EXPECT_EQ(o.end, 0xFFFF);
  EXPECT_EQ(o.port, 0x3BC);
  EXPECT_TRUE(o.continueAfterFailure && o.force && o.quiet);

  // The same object is parsed into again on purpose: the file and the three switches set by the
  // first command line must be gone, so each parse has to start from fresh options.
  ASSERT_TRUE(ParseBatchOptions({"crc", "--type-name", "27C64 Test"}, o, error)) << error;
  EXPECT_EQ(o.command, BatchCommand::Crc);
  EXPECT_FALSE(o.file);
  EXPECT_EQ(o.typeName, "27C64 Test");
  EXPECT_FALSE(o.continueAfterFailure || o.force || o.quiet);

  ASSERT_TRUE(ParseBatchOptions({"--type", "27c512", "--format=SREC", "verify", "a.bin"}, o,
                                error))
      << error;
  EXPECT_EQ(o.type, "27c512");
  EXPECT_EQ(o.format, DataFileFormat::SRecord);
  // The word after types is a search text, so it lands in typesText and leaves file empty.
  ASSERT_TRUE(ParseBatchOptions({"--format", "raw", "types", "27C"}, o, error)) << error;
  EXPECT_EQ(o.format, DataFileFormat::Raw);
  EXPECT_EQ(o.typesText, "27C");
  EXPECT_FALSE(o.file);

  // After "--" a word that looks like an option is the file.
  ASSERT_TRUE(ParseBatchOptions({"read", "--", "--odd-name"}, o, error)) << error;
  EXPECT_EQ(o.file, "--odd-name");
  // --help and --version stand without a command, although an empty command line is an error.
  ASSERT_TRUE(ParseBatchOptions({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(ParseBatchOptions({"--version"}, o, error));
  EXPECT_TRUE(o.version);
}

// A switch may come before or after the command, so whether the two go together can only be judged
// once the whole line is known. The pairs that are refused are in UsageErrors.
TEST(BatchOptions, TheSwitchesThatGoWithSomeCommandsOnly) {
  struct Case {
    std::vector<std::string> args;
    bool over, listAll, atSixVolts;
  };
  const Case cases[] = {
      {{"--over", "program", "f"}, true, false, false},
      {{"auto", "--over", "f"}, true, false, false},
      {{"--all", "--at-6v", "diff", "f"}, false, true, true},
      {{"diff", "f"}, false, false, false},
  };
  for (const Case& c : cases) {
    BatchOptions o;
    std::string error;
    ASSERT_TRUE(ParseBatchOptions(c.args, o, error)) << error;
    EXPECT_EQ(o.over, c.over) << c.args[1];
    EXPECT_EQ(o.listAll, c.listAll) << c.args[1];
    EXPECT_EQ(o.atSixVolts, c.atSixVolts) << c.args[1];
  }
}

// crc is the one command here whose answer turns on its argument: alone it needs the chip, with a
// FILE it does not. The command comes first in every row because args[0] is also compared with the
// name the parsed command maps back to.
TEST(BatchOptions, WhichCommandsTouchTheDevice) {
  struct Case {
    std::vector<std::string> args;
    bool touches;
  };
  const Case cases[] = {
      {{"blank"}, true},       {{"read", "f"}, true},   {{"verify", "f"}, true},
      {{"compare", "f"}, true}, {{"program", "f"}, true}, {{"auto", "f"}, true},
      {{"crc"}, true},         {{"crc", "f"}, false},   {{"types"}, false},
      {{"check", "f"}, true},  {{"diff", "f"}, true},
  };
  for (const Case& c : cases) {
    BatchOptions o;
    std::string error;
    ASSERT_TRUE(ParseBatchOptions(c.args, o, error)) << error;
    EXPECT_EQ(TouchesDevice(o), c.touches) << c.args[0];
    EXPECT_EQ(BatchCommandName(o.command), c.args[0]);
  }
}

TEST(BatchOptions, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // An option with nothing after it "needs a value", while an empty value is a "bad value".
  // Numbers are refused above their width, as 1000000 is one more than ffffff and 10000 one more
  // than ffff, and so is a 0x prefix. An option counts as given twice whichever way it is spelled
  // and whatever its value: --start=0 followed by --start 100 is refused, so a start of 0 cannot
  // stand for "not given".
  const Case cases[] = {
      {{}, "no command given"},
      {{"burn"}, "unknown command \"burn\""},
      {{"--fast", "blank"}, "unknown option \"--fast\""},
      {{"--force=yes", "read", "f"}, "unknown option \"--force=yes\""},
      {{"blank", "--type"}, "--type needs a value"},
      {{"--type", "", "blank"}, "bad value for --type: \"\""},
      {{"--format", "bin", "program", "f"}, "bad value for --format: \"bin\""},
      {{"--start", "1000000", "blank"}, "bad value for --start: \"1000000\""},
      {{"--end", "0x100", "blank"}, "bad value for --end: \"0x100\""},
      {{"--end=", "blank"}, "bad value for --end: \"\""},
      {{"--port", "10000", "blank"}, "bad value for --port: \"10000\""},
      {{"--port", "0", "blank"}, "bad value for --port: \"0\""},
      {{"--port", "dcg0", "blank"}, "bad value for --port: \"dcg0\""},
      {{"--parport", "lp0", "blank"}, "bad value for --parport: \"lp0\""},
      {{"--parport", "/dev/parport", "blank"}, "bad value for --parport: \"/dev/parport\""},
      {{"--type-name", "", "blank"}, "bad value for --type-name: \"\""},
      {{"--type", "1", "--type-name", "x", "blank"},
       "--type and --type-name cannot both be given"},
      {{"program"}, "program needs a FILE"},
      {{"blank", "f"}, "unexpected argument \"f\""},
      {{"crc", "a", "b"}, "unexpected argument \"b\""},
      {{"types", "a", "b"}, "unexpected argument \"b\""},
      {{"check"}, "check needs a FILE"},
      {{"--over", "verify", "f"}, "--over does not go with verify"},
      {{"--over", "check", "f"}, "--over does not go with check"},
      {{"--all", "compare", "f"}, "--all does not go with compare"},
      {{"--at-6v", "check", "f"}, "--at-6v does not go with check"},
      {{"--all", "crc"}, "--all does not go with crc"},
      {{"--type", "1", "--type", "3", "blank"}, "--type given twice"},
      {{"--format", "hex", "--format=raw", "program", "f"}, "--format given twice"},
      {{"--start=0", "blank", "--start", "100"}, "--start given twice"},
      {{"--quiet", "--quiet", "blank"}, "--quiet given twice"},
      {{"--type-name", "a", "--type-name", "b", "blank"}, "--type-name given twice"},
  };
  for (const Case& c : cases) {
    BatchOptions o;
    std::string error;
    EXPECT_FALSE(ParseBatchOptions(c.args, o, error)) << c.error;
    // The text is compared whole, so any change of wording in the parser has to be made here too.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
