// The answer to a question on the screen: one key, read whole.
#pragma once

#include <cstdint>

#include "core/context.h"

// Waits for one key and returns it upper-cased; an extended key is read whole and
// comes back as 0, which no question takes as an answer.
uint8_t ReadAnswerKey(Context& ctx);
