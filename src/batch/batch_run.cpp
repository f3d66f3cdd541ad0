// The batch run: set-up checks that end in status 2 before the device is touched, then
// the calibration where the operation runs calibrated loops, the idle state where the
// operation needs it first, one operation, the idle state again, and the outcome.
#include "batch/batch_run.h"

#include <algorithm>
#include <optional>

#include "batch/batch_commands.h"
#include "batch/batch_file.h"
#include "batch/batch_sums.h"
#include "batch/byte_list.h"
#include "batch/type_choice.h"

#include "batch/batch_comparisons.h"
#include "buffer/address_entry.h"
#include "buffer/checksums.h"
#include "buffer/crc.h"
#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/data_file.h"
#include "files/data_file_format.h"
#include "core/file_exists.h"
#include "hardware/programmer_port.h"
#include "hardware/socket_config.h"
#include "hardware/timing.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "shell/config_file.h"
#include "shell/startup.h"
#include "core/hex_string.h"

namespace {

// Start-up in the interactive program's order, less the screen: the memory check (its
// warning answered at once), the image, the type library and the start-up settings.
void StartUp(Context& ctx) {
  ProgramState& s = ctx.state;
  s.lastBlock = 63;
  CheckMemory(ctx);
  AllocateBuffer(s);
  FillBuffer(s);
  s.ColorScheme = kColorSet;
  LoadTypeLibraryAndDefaults(ctx);
}

// The library index the options and CONFIG.VLK name; nothing, with error, when the
// options name a type the library does not hold, or several.
std::optional<int16_t> ChosenType(Context& ctx, const BatchOptions& options,
                                  const std::optional<ConfigSettings>& config,
                                  std::string& error) {
  const ProgramState& s = ctx.state;
  if (options.type) return TypeOfValue(s, *options.type, error);
  if (options.typeName) return TypeOfName(s, *options.typeName, error);
  // A stored index beyond the library stands for no device, as at interactive start-up.
  if (config && config->deviceIndex <= s.typeCount) return config->deviceIndex;
  return 0;
}

// The range options, checked by the address entry's rules, the start first (from the
// whole device every pair start < end < size passes in that order).
bool ApplyRange(Context& ctx, const BatchOptions& options, std::string& error) {
  ProgramState& s = ctx.state;
  const std::string range = HexString(0, 6) + " to " + HexString(s.deviceBytes - 1, 6);
  if (options.start) {
    if (!StartAddressAccepts(s, *options.start)) {
      error = "--start " + HexString(*options.start, 6) + " is out of range (" + range +
              ", below the end)";
      return false;
    }
    s.startAddress = *options.start;
  }
  if (options.end) {
    if (!EndAddressAccepts(s, *options.end)) {
      error = "--end " + HexString(*options.end, 6) + " is out of range (" + range +
              ", above the start)";
      return false;
    }
    s.endAddress = *options.end;
  }
  return true;
}

// Whether a FILE that the image is to be saved to can be made, found before the device
// is read: its directory must exist, and the name must not be a directory or a special
// file. False with error otherwise.
bool CanBeCreated(Context& ctx, const std::string& name, std::string& error) {
  // A name without a directory part is made in the current directory, which is there.
  const size_t slash = name.find_last_of("/\\");
  const std::string directory = slash == 0 ? name.substr(0, 1) : name.substr(0, slash);
  const char* why = nullptr;
  if (slash != std::string::npos && ctx.files.Kind(directory) != EntryKind::Directory) {
    why = "no such directory";
  } else {
    switch (ctx.files.Kind(name)) {
      case EntryKind::Missing:
      case EntryKind::File: return true;
      case EntryKind::Directory: why = "it is a directory"; break;
      case EntryKind::Other: why = "not a regular file"; break;
    }
  }
  error = "cannot create " + name + ": " + why;
  return false;
}

// A FILE the image is saved to: new unless --force; with --lane an existing one is
// read first, as its other lanes are kept.
bool PrepareSavedFile(Context& ctx, const BatchOptions& options, BatchImage& image,
                      std::string& error) {
  if (IsStandardStream(*options.file)) return true;
  const bool exists = FileExists(ctx, *options.file);
  if (exists && !options.force) {
    error = *options.file + ": the file exists (--force replaces it)";
    return false;
  }
  if (!CanBeCreated(ctx, *options.file, error)) return false;
  return !exists || !options.lane || ReadBatchImage(ctx, options, {}, image, error);
}

// The data file: a FILE the image is saved to as above; one to load is read whole,
// checked against its form (and the range, where the command holds it there), and the
// chip's bytes of it put into the image. A raw FILE shorter than the range leaves a note.
bool PrepareFile(Context& ctx, const BatchOptions& options, const StandardInput& input,
                 BatchImage& image, std::string& error, std::string& note) {
  if (!options.file) return true;
  ProgramState& s = ctx.state;
  const BatchCommandRow& row = CommandRow(options.command);
  s.dataFileName = *options.file;
  if (!NamesFileOrNothing(ctx, s.dataFileName, error)) return false;
  if (row.file == FileUse::Saved) return PrepareSavedFile(ctx, options, image, error);
  if (!ReadBatchImage(ctx, options, input, image, error)) return false;
  if (row.checksRange && image.form == DataFileFormat::Raw && !options.repeat &&
      !RawBytesFitRange(s, image.fileBytes, FileLabel(options), options, error, note)) {
    return false;
  }
  if (!RepeatFitsRange(s, options, image, error)) return false;
  LoadChipBytes(ctx, options, image);
  return !row.checksRange || RecordsFitRange(ctx, options, error);
}

// Everything that can go wrong before the device is touched; false with error (and
// output.portUnavailable when the port is what failed, its line led by portName). Notes
// on what goes on are added to output.standardError, a line each.
bool SetUp(Context& ctx, const BatchOptions& options, std::string_view portName,
           const StandardInput& input, BatchImage& image, BatchOutput& output,
           std::string& error) {
  ProgramState& s = ctx.state;
  const std::optional<ConfigSettings> config = ReadConfig(ctx);
  s.portBase = options.port ? *options.port : config ? config->portBase : s.portBase;
  s.portDevice = options.parport.value_or("");
  std::optional<int16_t> type = ChosenType(ctx, options, config, error);
  if (!type) return false;
  s.deviceIndex = *type;
  if (!RequireDevice(ctx)) {
    error = "no device type (--type PART; velkor-batch types lists them)";
    return false;
  }
  SelectDeviceType(ctx, *type);
  if (s.deviceBytes > BufferCapacity(s)) {
    error = "the device type needs " + std::to_string(s.deviceBytes / 1024) +
            " KiB of image, but only " + std::to_string(BufferCapacity(s) / 1024) +
            " KiB could be allocated";
    return false;
  }
  std::string note;
  if (!ApplyRange(ctx, options, error) ||
      !PrepareFile(ctx, options, input, image, error, note)) {
    return false;
  }
  if (!note.empty()) output.standardError += "velkor-batch: " + note + "\n";
  if (TouchesDevice(options) && !RequirePort(ctx)) {
    error = portName.empty() ? s.lastMessage : std::string(portName) + ": " + s.lastMessage;
    output.portUnavailable = true;
    return false;
  }
  return true;
}

// The idle state the main menu keeps between commands: the type's read socket
// configuration, then the programmer reset.
void LeaveProgrammerIdle(Context& ctx) {
  ConfigureReadSocket(ctx);
  ResetProgrammer(ctx);
}

// Whether the operation runs the calibrated loops: programming with Quick Pulse, where
// every pulse has its settle waits, whatever the pulse width.
bool RunsCalibratedLoops(const ProgramState& s, const BatchCommandRow& row) {
  return row.calibrates && AlgorithmOf(s.CurrentDevice.algorithm) == Algorithm::QuickPulse;
}

// A quit that came before the operation began (in the idle state before it, or
// earlier): nothing on the device was done, and no earlier step's message stands.
void StoppedBeforeTheOperation(ProgramState& s) {
  s.lastOutcome = OutcomeOf(OutcomeKind::Stopped, 0);
  s.lastAddress = 0;
  s.lastMessage = "Stopped before the operation started.";
}

// The operation, after the idle state where it needs one and before the idle state
// every run ends with; for a command that saves the image to FILE, it is then saved
// unless a quit came first.
int RunOnDevice(Context& ctx, const BatchOptions& options, BatchImage& image,
                BatchOutput& output) {
  ProgramState& s = ctx.state;
  const BatchCommandRow& row = CommandRow(options.command);
  if (row.enablesBeforeSocket) LeaveProgrammerIdle(ctx);
  s.lastOutcome = {};
  if (ctx.keyboard.QuitRequested()) {
    StoppedBeforeTheOperation(s);
  } else if (!PortFailed(ctx)) {
    row.operation(ctx, options);
  }
  if (row.showsCrc) ComputeCrc(ctx);
  LeaveProgrammerIdle(ctx);
  // A port that failed in an idle state around the operation ends the run as one that
  // failed inside it.
  if (PortFailed(ctx) && s.lastOutcome.what != OutcomeKind::PortFailed) ReportPortFailure(ctx);
  if (s.lastOutcome.what == OutcomeKind::PortFailed) return BatchStatus::kPortFailed;
  // A port refused inside the operation (too slow to program) is no device failure.
  if (s.lastOutcome.what == OutcomeKind::PortNotAvailable) return BatchStatus::kSetUpError;
  if (s.lastOutcome.what != OutcomeKind::Done) return BatchStatus::kDeviceFailed;
  if (row.file != FileUse::Saved) return BatchStatus::kSuccess;
  if (ctx.keyboard.QuitRequested()) {
    s.lastMessage = "Device read; " + FileLabel(options) + " not saved (stopped).";
    return BatchStatus::kDeviceFailed;
  }
  const std::string bytes = SavedBytes(s, options, image);
  if (IsStandardStream(*options.file)) {
    output.data = bytes;
    return BatchStatus::kSuccess;
  }
  const std::string readMessage = s.lastMessage;
  if (!SaveDataFileBytes(ctx, bytes)) return BatchStatus::kDeviceFailed;
  s.lastMessage = readMessage;
  return BatchStatus::kSuccess;
}

// The measured pulses of the programming run, when one was started.
std::string PulseLine(const ProgramState& s) {
  if (!s.pulseHistogram.started) return "";
  return "velkor-batch: " + PulseFiguresLine(SummarizePulses(s.pulseHistogram)) + "\n";
}

// Whether the outcome line counts the bytes passed over: programming with --continue.
bool CountsFailedBytes(const BatchOptions& options) {
  return options.continueAfterFailure && CommandRow(options.command).countsFailedBytes;
}

std::string OutcomeLine(const ProgramState& s, const BatchOptions& options) {
  const bool showsCrc = CommandRow(options.command).showsCrc;
  std::string line = s.lastMessage + "\tlast=" + HexString(s.lastAddress, 6);
  if (showsCrc) line += "\tcrc=" + HexString(s.crc16, 4);
  if (CountsFailedBytes(options)) {
    line += "\tfailed=" + std::to_string(s.lastOutcome.bytesPassedOver);
  }
  if (showsCrc) {
    const std::string fields = SumsFields(RangeSums(s));
    line += fields.substr(fields.find("\tcrc32="));
  }
  return line + "\n";
}

// The run as the bench log shows it; message is the outcome's, or the set-up error's.
BenchRecord BenchRecordOf(const ProgramState& s, const BatchOptions& options,
                          const std::string& message, bool ran) {
  BenchRecord record;
  const BatchCommandRow& row = CommandRow(options.command);
  record.command = row.name;
  record.part = s.deviceIndex > 0 ? PartNumber(s, s.deviceIndex) : "";
  record.file = options.file.value_or("");
  record.range = HexString(s.startAddress, 6) + "-" + HexString(s.endAddress, 6);
  if (options.lane) {
    record.lane = std::to_string(options.lane->index) + "/" + std::to_string(options.lane->width);
  }
  if (ran && (row.showsCrc || row.report != nullptr)) {
    const ImageSums sums = RangeSums(s);
    record.crc = HexString(sums.crc16, 4);
    record.crc32 = HexString(sums.crc32 >> 16, 4) + HexString(sums.crc32 & 0xFFFFu, 4);
    record.sum16 = HexString(sums.sum16, 4);
  }
  const OperationOutcome& outcome = s.lastOutcome;
  if (ran && CountsFailedBytes(options)) {
    record.failed = std::to_string(outcome.bytesPassedOver);
  } else if (ran && outcome.comparison.firstDifference >= 0) {
    record.failed = std::to_string(outcome.comparison.bytesDiffering);
  }
  record.message = message;
  return record;
}

// The first bytes passed over, for standard error, when the line counts them.
std::string FailedByteList(const ProgramState& s, const BatchOptions& options) {
  if (!CountsFailedBytes(options)) return {};
  if (s.lastOutcome.listedBytes != ListedBytes::Failed) return {};
  const auto passedOver = static_cast<size_t>(std::max(s.lastOutcome.bytesPassedOver, 0));
  const size_t shown = std::min(passedOver, s.lastOutcome.listed.size());
  return ListLines(s.lastOutcome.listed, passedOver) +
         CutListLine(static_cast<int64_t>(passedOver - shown));
}

// The remedy of an outcome, a line of its own after the outcome's own lines: a chip
// that failed the blank check before programming may still take the image over what
// it holds.
std::string RemedyLines(const ProgramState& s, const BatchOptions& options) {
  if (options.command == BatchCommand::Auto && !options.over &&
      s.lastOutcome.what == OutcomeKind::NotBlank) {
    return "velkor-batch: (auto --over programs over it when the check allows)\n";
  }
  return {};
}

}  // namespace

int RunBatch(Context& ctx, const BatchOptions& options, BatchOutput& output,
             std::string_view portName, const std::function<void()>& calibrating,
             const StandardInput& standardInput) {
  StartUp(ctx);
  const BatchCommandRow& row = CommandRow(options.command);
  output.bench = BenchRecordOf(ctx.state, options, "", false);
  if (row.alone != nullptr) return row.alone(ctx, options, output);
  std::string error;
  BatchImage image;
  if (!SetUp(ctx, options, portName, standardInput, image, output, error)) {
    output.standardError += "velkor-batch: " + error + "\n";
    output.bench = BenchRecordOf(ctx.state, options, error, false);
    return BatchStatus::kSetUpError;
  }
  if (row.report != nullptr) {
    output.standardOutput += row.report(ctx.state, options, image);
    output.bench = BenchRecordOf(ctx.state, options, ctx.state.lastMessage, true);
    return BatchStatus::kSuccess;
  }
  int status = BatchStatus::kSuccess;
  if (TouchesDevice(options)) {
    if (RunsCalibratedLoops(ctx.state, row)) {
      if (calibrating) calibrating();
      CalibrateTimerOnClock(ctx);
    }
    output.deviceReached = true;
    status = RunOnDevice(ctx, options, image, output);
    output.standardError += ListedByteLines(ctx.state.lastOutcome);
    if (row.programs && !options.quiet) output.standardError += PulseLine(ctx.state);
  } else {
    ComputeCrc(ctx);  // crc of a FILE: the image as loaded
  }
  output.standardError += FailedByteList(ctx.state, options);
  output.standardError += RemedyLines(ctx.state, options);
  // With the image on standard output, the outcome line goes to standard error.
  const bool dataOut = row.file == FileUse::Saved && IsStandardStream(options.file.value_or(""));
  (dataOut ? output.standardError : output.standardOutput) += OutcomeLine(ctx.state, options);
  output.bench = BenchRecordOf(ctx.state, options, ctx.state.lastMessage, true);
  return status;
}

int CombineExitStatus(int runStatus, int64_t violations, int quitSignal) {
  if (quitSignal != 0) return BatchStatus::kSignalBase + quitSignal;
  if (violations > 0 && runStatus < BatchStatus::kViolation) return BatchStatus::kViolation;
  return runStatus;
}
