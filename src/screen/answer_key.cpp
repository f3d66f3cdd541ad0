// Reading a question's answer key.
#include "screen/answer_key.h"
#include "platform/letter_case.h"

uint8_t ReadAnswerKey(Context& ctx) {
  const Key key = ctx.keyboard.ReadKey();
  return key.extended ? 0 : UpCase(key.code);
}
