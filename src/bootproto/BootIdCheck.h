#pragma once

#include <array>
#include <cstdint>

#include "bootproto/BootExchange.h"
#include "core/AccessCodes.h"
#include "core/OptionData.h"

// The last step of the connection: the programming/erasure state transition
// and, when the target asks for it (0x16), the ID code check with IdCode1
// and then, once, IdCode2. The ID codes travel only inside their frame; the
// send trace masks them and their SUM, and no log line names them.
class BootIdCheck {
  public:
    using IdCode = std::array<char, 16>;

    BootIdCheck(BootExchange& exchange, const OPTION_DATA& option, const AccessCodes& codes);

    // state receives the answer byte, or 0 when none came.
    int EnterProgEraseState(uint8_t& state);
    int CheckIdCode(const IdCode& code);
    // 1 without a frame unless state asks for the ID code check.
    int TryIdCode(const IdCode& code, uint8_t state);
    int TryIdCodes(uint8_t state);
    int RunIdCheck();

    // Why the last RunIdCheck failed, as the boot program showed it: no
    // answer to the state transition (0x40), an answer that is neither the
    // ready nor the ID-check one (stateAnswer() holds it), an ID code
    // refused with the boot program's error answer, or an ID code frame
    // left unanswered. With two codes, the second one's outcome.
    enum class Failure { None, NoStateAnswer, UnexpectedState, CodeRefused, CodeNotAnswered };
    Failure failure() const { return failure_; }
    uint8_t stateAnswer() const { return stateAnswer_; }

  private:
    BootExchange& exchange_;
    const OPTION_DATA& option_;
    const AccessCodes& codes_;
    Failure failure_ = Failure::None;
    uint8_t stateAnswer_ = 0;
};
