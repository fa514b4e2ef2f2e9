// Arbitrary answers and lengths fed to the decoders of the command menu (pure
// functions: no port, no event loop). The answer lands in a buffer of exactly
// its size, so that a read beyond it is a sanitizer error. The checks below
// stop the run on broken rules that are not memory errors: a decoder that
// reads past outLen (the lines change when bytes behind outLen change), a
// control character from the line in a log line, a first line that is not
// the OK line, a line with the wrong force, lines without bound.
//
// Input: byte 0 picks the decoder (the eleven inquiry items, the checksum
// line, the lock-bit status), bytes 1..2 outLen as a signed big-endian
// 16-bit number (negative and beyond the answer alike; its low byte is the
// lock-bit status); the rest is the answer from RESP on.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "bootproto/BootAnswerText.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr size_t kItems = std::size(kBootInquiryItems);
// The most lines a decoder writes: the OK line, a count, and 255 entries of
// at most (1 + 255) lines each for the ratios.
constexpr size_t kMaxLines = 2 + 255 * 256;

BootLogLines Decode(uint8_t selector, std::span<const uint8_t> answer, int outLen) {
    const size_t pick = selector % (kItems + 2);
    if (pick < kItems) return DecodeInquiryAnswer(kBootInquiryItems[pick], answer, outLen);
    if (pick == kItems) return {SumCheckLine(answer, outLen)};
    return LockBitStatusLines(static_cast<uint8_t>(outLen));
}

void CheckLines(const BootLogLines& lines, uint8_t selector) {
    Require(!lines.empty() && lines.size() <= kMaxLines);
    for (const BootLogLine& line : lines) {
        Require(line.force == 0);
        for (const QChar c : line.text) Require(c.unicode() >= 0x20 && c.unicode() != 0x7F);
    }
    if (selector % (kItems + 2) < kItems) Require(lines.front().text.startsWith("OK: "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t selector = data[0];
    const int outLen = static_cast<int16_t>((data[1] << 8) | data[2]);
    const std::vector<uint8_t> answer(data + 3, data + size);

    const BootLogLines lines = Decode(selector, answer, outLen);
    CheckLines(lines, selector);

    // The same answer, cut at outLen and followed by other bytes: a decoder
    // that reads only its answer prints the same lines.
    if (outLen >= 0 && static_cast<size_t>(outLen) <= answer.size()) {
        std::vector<uint8_t> longer(answer.begin(), answer.begin() + outLen);
        for (size_t i = 0; i < 300; ++i) longer.push_back(static_cast<uint8_t>(0xA5 ^ i));
        Require(Decode(selector, longer, outLen) == lines);
    }

    // Every inquiry item fails with its NG line alone, force 1.
    if (selector % (kItems + 2) < kItems) {
        const BootLogLine ng = InquiryNgLine(kBootInquiryItems[selector % (kItems + 2)]);
        Require(ng.force == 1 && ng.text.startsWith("NG: "));
    }
    return 0;
}
