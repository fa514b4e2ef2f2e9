// Writes the demo firmware image "HexData1": 262,144 bytes that look like an
// RX program (functions of short instructions, alignment padding, blank
// units between code blocks, a constant data block with the what-string),
// with the top 16 KiB blank. The same bytes come out on every build.
//
// usage: GenerateDemoFirmware <output file>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "resources/DemoFirmware.h"

namespace {

using namespace demo_firmware;

constexpr uint32_t kSeed = 0x4E565148;  // "NVQH"

// Where the parts of the image lie (offsets from the start of the user area).
constexpr std::size_t kCodeEnd = 0x2C000;        // functions fill 0 .. kCodeEnd
constexpr std::size_t kDataStart = 0x30000;      // constant data after a blank gap
constexpr std::size_t kLastByteUnit = 0x34000;   // a unit whose only data is its last byte
constexpr std::size_t kFirstByteUnit = 0x34100;  // a unit whose only data is its first byte

// One function in this many is followed by blank units (the linker's
// section alignment), so the write pass meets blank units between code.
constexpr uint32_t kBlankGapOneIn = 40;

constexpr uint8_t kRts = 0x02;
constexpr uint8_t kNop = 0x03;

class Xorshift32 {
  public:
    explicit Xorshift32(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t below(uint32_t n) { return next() % n; }

  private:
    uint32_t state_;
};

// First bytes of frequent RX instructions and the length of each form.
struct InstructionForm {
    uint8_t opcode;
    uint8_t length;
};
constexpr std::array<InstructionForm, 12> kForms{{
    {0x66, 2},
    {0xEF, 2},
    {0xFB, 4},
    {0x75, 3},
    {0x62, 2},
    {0x4B, 2},
    {0x61, 2},
    {0x05, 4},
    {0x2A, 2},
    {0xEC, 2},
    {0xE3, 2},
    {0x7E, 2},
}};

class ImageWriter {
  public:
    ImageWriter() : image_(kImageSize, kBlank), random_(kSeed) {}

    void WriteCode() {
        while (pos_ < kCodeEnd) {
            WriteFunction();
            if (random_.below(kBlankGapOneIn) == 0) SkipBlankUnits(1 + random_.below(3));
        }
    }

    void WriteData() {
        pos_ = kDataStart;
        PutText(std::string(kWhatMarker) + kDemoVersion);
        PutText("NVQ-HX08 RFID R/W");
        PutText("(C) NVQ");
        AlignTo(16, 0x00);
        WriteCrcTable();
        WriteSineTable();
        image_[kLastByteUnit + kUnitSize - 1] = 0x5A;
        image_[kFirstByteUnit] = 0xA5;
    }

    const std::vector<uint8_t>& image() const { return image_; }

  private:
    void Put(uint8_t b) {
        if (pos_ < kCodeEnd) image_[pos_] = b;
        ++pos_;
    }

    void PutText(const std::string& text) {
        for (char c : text) image_[pos_++] = static_cast<uint8_t>(c);
        image_[pos_++] = 0x00;
    }

    void AlignTo(std::size_t alignment, uint8_t fill) {
        while (pos_ % alignment != 0) image_[pos_++] = fill;
    }

    void WriteFunction() {
        const uint32_t instructions = 8 + random_.below(120);
        for (uint32_t i = 0; i < instructions; ++i) {
            const InstructionForm& form = kForms[random_.below(kForms.size())];
            Put(form.opcode);
            for (uint8_t k = 1; k < form.length; ++k)
                Put(static_cast<uint8_t>(random_.next() >> 24));
        }
        Put(kRts);
        while (pos_ % 4 != 0 && pos_ < kCodeEnd) Put(kNop);
    }

    void SkipBlankUnits(uint32_t units) { pos_ = (pos_ / kUnitSize + 1 + units) * kUnitSize; }

    void WriteCrcTable() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x8408 : c >> 1;
            image_[pos_++] = static_cast<uint8_t>(c >> 8);
            image_[pos_++] = static_cast<uint8_t>(c);
        }
    }

    void WriteSineTable() {
        constexpr double kPi = 3.14159265358979323846;
        for (int n = 0; n < 256; ++n) {
            image_[pos_++] =
                static_cast<uint8_t>(std::lround(127.5 + 127.0 * std::sin(2 * kPi * n / 256)));
        }
    }

    std::vector<uint8_t> image_;
    Xorshift32 random_;
    std::size_t pos_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    ImageWriter writer;
    writer.WriteCode();
    writer.WriteData();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(writer.image().data()),
              static_cast<std::streamsize>(writer.image().size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
