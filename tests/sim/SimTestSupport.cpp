#include "SimTestSupport.h"

#include <array>

namespace simtest {

namespace {

std::array<std::uint16_t, 256> crcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t r = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? static_cast<std::uint16_t>((r >> 1) ^ 0x8408) : r >> 1;
        table[i] = r;
    }
    return table;
}

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (const std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

testing::AssertionResult expectAnswer(PtyClient& c, const Bytes& frame, const Bytes& expected,
                                      const char* step) {
    const Bytes got = c.exchange(frame, expected.size());
    if (got == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << step << ": got " << hex(got) << "expected " << hex(expected);
}

}  // namespace

Bytes rwFrame(char letter, const Bytes& data) {
    Bytes f{0x02, 0x00, static_cast<std::uint8_t>(letter), static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    unsigned sum = 0;
    for (const std::uint8_t b : f) sum += b;
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(0x0D);
    return f;
}

std::uint8_t twosComplementSum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>(-sum);
}

Bytes bootFrame(std::uint8_t command, const Bytes& data) {
    Bytes f{command, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(twosComplementSum(f));
    return f;
}

Bytes bigEndian(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

Bytes programFrame(std::uint32_t address, std::span<const std::uint8_t> unit) {
    Bytes f{0x50};
    const Bytes a = bigEndian(address);
    f.insert(f.end(), a.begin(), a.end());
    f.insert(f.end(), unit.begin(), unit.end());
    f.push_back(twosComplementSum(f));
    return f;
}

Bytes readFrame(std::uint8_t area, std::uint32_t address, std::uint32_t length) {
    Bytes fields{area};
    for (const Bytes& b : {bigEndian(address), bigEndian(length)})
        fields.insert(fields.end(), b.begin(), b.end());
    return bootFrame(0xFF, fields);
}

Bytes readAnswerHead(std::uint32_t length) {
    Bytes head{0x52};
    const Bytes l = bigEndian(length);
    head.insert(head.end(), l.begin(), l.end());
    return head;
}

bool rwSumIsRight(const Bytes& answer) {
    if (answer.size() < 6) return false;
    unsigned sum = 0;
    for (std::size_t i = 0; i + 2 < answer.size(); ++i) sum += answer[i];
    return static_cast<std::uint8_t>(sum) == answer[answer.size() - 2];
}

bool bootSumIsRight(const Bytes& answer) {
    unsigned sum = 0;
    for (const std::uint8_t b : answer) sum += b;
    return !answer.empty() && (sum & 0xFF) == 0;
}

std::uint16_t referenceCrc(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint16_t, 256> table = crcTable();
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFF;
}

Bytes newFirmwareImage(const std::string& version) {
    Bytes image(kImageSize, 0xFF);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < 0x38000; ++i) {
        x = x * 69069u + 1;
        if ((i / 256) % 9 == 4) continue;  // erased units, skipped by the write pass
        image[i] = static_cast<std::uint8_t>(x >> 24) & 0x7F;
    }
    const std::string what = "@(#)NVQ-HX08 " + version;
    std::copy(what.begin(), what.end(), image.begin() + 0x2000);
    return image;
}

nvqsim::SimulatorOptions options(Flavour flavour) {
    nvqsim::SimulatorOptions o;
    o.flavour = flavour;
    return o;
}

SimSession::SimSession(nvqsim::SimulatorOptions options)
    : sim(std::make_unique<nvqsim::Simulator>(std::move(options))) {
    sim->start();
    client = std::make_unique<PtyClient>(sim->slavePath());
    client->setLine(kRwRate);
}

testing::AssertionResult matchBitRate(PtyClient& c) {
    c.setLine(kMatchRate);
    Bytes first;
    for (int i = 0; i < 30 && first.empty(); ++i)
        first = c.exchange({0x00}, 1, std::chrono::milliseconds{50});
    if (first != Bytes{0x00}) return testing::AssertionFailure() << "matching: no 0x00";
    return expectAnswer(c, {0x55}, {0xE6}, "0x55");
}

Bytes progModeFrame(std::string_view code) {
    // The command code, then the code's digits.
    Bytes data(1 + code.size(), 0x9B);
    std::copy(code.begin(), code.end(), data.begin() + 1);
    return rwFrame('N', data);
}

testing::AssertionResult connectBoot(SimSession& s, Flavour flavour, std::uint32_t newRate) {
    PtyClient& c = *s.client;
    const Bytes ack = c.exchange(progModeFrame(kDemoProgModeCode), 6);
    if (ack.size() != 6 || ack[2] != '0')
        return testing::AssertionFailure() << "program mode: " << hex(ack);

    if (auto r = matchBitRate(c); !r) return r;

    const bool rx231 = flavour == Flavour::Rx231;
    const std::string device = rx231 ? "8a02" : flavour == Flavour::Rx630 ? "7505" : "7n05";
    if (auto r = expectAnswer(c, bootFrame(0x10, Bytes(device.begin(), device.end())),
                              {static_cast<std::uint8_t>(rx231 ? 0x46 : 0x06)}, "device selection");
        !r)
        return r;
    if (!rx231) {
        if (auto r = expectAnswer(c, {0x11, 0x01, 0x00, 0xEE}, {0x06}, "clock mode"); !r) return r;
    }
    const std::uint16_t rate = static_cast<std::uint16_t>(newRate / 100);
    // 13.56 MHz and ratios 4, 2 on the RX63x; frequency 0 and ratios 2, 1 on the RX231.
    const Bytes fields = rx231 ? Bytes{static_cast<std::uint8_t>(rate >> 8),
                                       static_cast<std::uint8_t>(rate),
                                       0x00,
                                       0x00,
                                       0x02,
                                       0x02,
                                       0x01}
                               : Bytes{static_cast<std::uint8_t>(rate >> 8),
                                       static_cast<std::uint8_t>(rate),
                                       0x05,
                                       0x4C,
                                       0x02,
                                       0x04,
                                       0x02};
    if (auto r = expectAnswer(c, bootFrame(0x3F, fields), {0x06}, "new bit rate"); !r) return r;
    c.setLine(newRate);
    return expectAnswer(c, {0x06}, {0x06}, "confirmation at the new bit rate");
}

testing::AssertionResult enterCommandState(SimSession& s, Flavour flavour) {
    if (auto r = connectBoot(s, flavour); !r) return r;
    return expectAnswer(*s.client, {0x40},
                        {static_cast<std::uint8_t>(flavour == Flavour::Rx231 ? 0x06 : 0x26)},
                        "programming/erasure transition");
}

}  // namespace simtest
