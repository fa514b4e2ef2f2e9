#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "core/AccessCodes.h"
#include "core/HexByteList.h"
#include "core/Log.h"
#include "core/MatchingBitRate.h"
#include "rwproto/RwCommandTable.h"
#include "rwproto/RwFrame.h"
#include "serial/SerialLink.h"

// The commands of the R/W's own firmware: ROM version, model name, program
// mode, and the maintenance commands (transmitter, pass-through, EEPROM).
// Each is one frame out and one answer back within its time-out, no retries;
// results are 1/0. A write error of the port (PortWriteError) is passed on
// to the caller, except by ProbeRomVersion.
//
// The controller owns one. It writes frame dumps to the controller's log;
// the link writes the send trace. Every answer is read by counting: what the
// line sends is never trusted further than the buffer it lands in.
class RwCommands {
  public:
    // 9 characters and a NUL.
    static constexpr size_t kTextFieldSize = 10;
    static constexpr size_t kTextFieldChars = 9;
    // The ROM version and the model name start at answer position 5.
    static constexpr uint32_t kTextFieldPos = 5;

    // The codes are read when the program-mode frame is built; they must
    // outlive this object.
    RwCommands(SerialLink& link, Log& log, const AccessCodes& codes);
    RwCommands(SerialLink& link, Log& log, const AccessCodes&& codes) = delete;

    // Waits for n bytes and judges the status byte: 1 carried out, 0 refused
    // or no answer. Nothing is logged.
    int WaitRWAck(uint32_t n);

    // Asks for the ROM version into RomVersion; with logResult writes
    // "ROM Version : <text>". 1 answered / 0 (then RomVersion is kept). An
    // answer of the right length that is not a well-formed R/W answer (STX,
    // LEN, ETX, SUM) is no answer.
    int GetRomVersion(bool logResult);
    // GetRomVersion(true) for the detection: 0 at once on a closed port, and
    // any error on the way gives 0.
    int ProbeRomVersion();
    // Asks for the model name into ModelName; with logResult writes
    // "Module : <text>". 1 answered / 0.
    int GetModelName(bool logResult);
    // Orders the R/W into program mode with ProgModeCode. Always 1: the
    // outcome shows only in the log (and in progModeAnswer()). The port is
    // left at the matching rate (kMatchingBitRate).
    int SetProgMode();

    // How the R/W answered the last program-mode command: not at all (its
    // firmware is gone, or the R/W sits in its boot program already),
    // carried out, or refused: the firmware is alive and did not take the
    // access code.
    enum class ProgModeAnswer { None, Acknowledged, Refused };
    ProgModeAnswer progModeAnswer() const { return progModeAnswer_; }

    // Transmitter on (1) or off (0). 1 if carried out.
    int TxOnOffCmd(int on);
    // Sends the caller's letter and data; waits for `expected` bytes. If
    // carried out, copies answer bytes 3 .. expected-1 to answer[0..],
    // sets expected to expected - 3 and returns 1. An `expected` below 3 or
    // above answer.size() + 3, or more than 255 data bytes, gives 0 and
    // nothing is sent.
    int PassThroughCmd(uint8_t letter, std::span<const uint8_t> data, std::span<uint8_t> answer,
                       uint32_t& expected);
    // EEPROM initialisation, optionally in scan mode. 1 if carried out.
    int EepromInitCmd(bool scanMode);
    // Reads count words from startWord of block into out (2 x count bytes,
    // low byte first). 1 if carried out and the echoes match; otherwise out
    // is left as it was. An out shorter than 2 x count gives 0, nothing sent.
    int ReadEepromBlock(uint8_t block, uint8_t startWord, uint8_t count, std::span<uint8_t> out);
    // Writes count words from data (2 x count bytes) to block at startWord.
    // 1 if carried out. Data shorter than 2 x count, or more words than one
    // frame carries, gives 0 and nothing is sent.
    int WriteEepromBlock(uint8_t block, uint8_t startWord, uint8_t count,
                         std::span<const uint8_t> data);

    // The most words one EEPROM write frame carries (LEN = 4 + 2 x count).
    static constexpr uint8_t kMaxWriteWords = (RwFrame::kMaxData - 4) / 2;

    // The last answers, 9 characters and a NUL each; kept until the next
    // successful call.
    std::array<char, kTextFieldSize> RomVersion{};
    std::array<char, kTextFieldSize> ModelName{};
    // The same as text (Shift-JIS, ending at the first NUL).
    QString RomVersionText() const;
    QString ModelNameText() const;

  private:
    // Frame dump (when the send display is on), then the frame goes out with
    // the ring emptied first.
    void SendFrame(const RwFrame& frame, const char* label, int dumpForce, HiddenRange hidden = {});
    // The 17 unread bytes are a text answer of the R/W: STX, LEN, ETX and SUM
    // in their places.
    bool IsWellFormedTextAnswer() const;
    // Reads the text field of a 17-byte answer into field.
    void ReadTextField(std::array<char, kTextFieldSize>& field);
    // Reads `count` bytes of the answer and gives the status byte among them.
    uint8_t ReadStatus(uint32_t count);
    void DropBytes(uint32_t count);

    SerialLink& link_;
    Log& log_;
    const AccessCodes& codes_;
    ProgModeAnswer progModeAnswer_ = ProgModeAnswer::None;
};
