// The usage and version texts of velkor.
#include "shell/information_request.h"

namespace {

constexpr const char* kVersion = "velkor 2.00\n";

// The adjacent literals join into one string, so each line needs its own \n.
constexpr const char* kUsage =
    "usage: velkor [M]\n"
    "The full-screen control program of a parallel-port EPROM programmer, for a\n"
    "terminal of at least 80x25; velkor-batch runs the same operations from scripts.\n"
    "  M               monochrome colours\n"
    "  --help          this text\n"
    "  --version       the program's version\n"
    "environment:\n"
    "  VELKOR_PORT=sim runs the simulated programmer (unset: the parallel port);\n"
    "  VELKOR_TYPEFILE=FILE reads the type library from FILE; velkor(1) lists the\n"
    "  VELKOR_SIM_* settings, VELKOR_TRACE and VELKOR_RT\n"
    "exit status:\n"
    "  0 quit with Q; 2 a bad setting or a terminal that cannot be driven;\n"
    "  3 a strict simulator (VELKOR_SIM_STRICT=1) saw a protocol violation;\n"
    "  128+n ended by signal n\n";

}  // namespace

// Only the first parameter is compared, and it must match exactly: "--help M" gives the usage
// text, while "M --help" gives nothing and the run goes on.
std::optional<std::string> InformationRequest(const std::vector<std::string>& arguments) {
  // Must come before the comparisons, since arguments[0] does not exist in an empty vector. A
  // start without parameters is an ordinary run.
  if (arguments.empty()) return std::nullopt;
  if (arguments[0] == "--help") return kUsage;
  if (arguments[0] == "--version") return kVersion;
  return std::nullopt;
}
