// Socket configuration: writes one row of a pattern table through SetSocketLine, in
// the fixed line order, every line also when it does not change.
#include "hardware/socket_config.h"

#include "hardware/programmer_port.h"

namespace {

void WriteSocketPattern(Context& ctx, const SocketPatternTable& table) {
  uint8_t sizeCode = ctx.state.sizeCode;
  if (!IsKnownSizeCode(sizeCode)) return;
  uint8_t pattern = table[sizeCode - kFirstSizeCode];
  for (int line : kSocketLineOrder) SetSocketLine(ctx, line, (pattern >> line) & 1);
}

}  // namespace

void ConfigureReadSocket(Context& ctx) { WriteSocketPattern(ctx, kReadSocketPatterns); }

void ConfigureProgramSocket(Context& ctx) { WriteSocketPattern(ctx, kProgramSocketPatterns); }
