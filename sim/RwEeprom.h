#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace nvqsim {

// The R/W's EEPROM: 62 little-endian words (124 bytes), words numbered from
// 1, in two copies. The working data are what the firmware runs with; the
// factory copy is what an initialisation restores from.
//   block 0..3  slices of the working data (bytes 0-39, 40-59, 60-75, 76-123)
//   block 254   the factory copy (read only)
//   block 255   all data: reads the working data, a write stores the factory copy
// A start word counts from 1 within its block.
class RwEeprom {
  public:
    static constexpr std::size_t kBytes = 124;
    static constexpr int kWords = 62;
    using Image = std::array<std::uint8_t, kBytes>;

    RwEeprom();

    // False (nothing read) for an unknown block or a word range outside it.
    bool read(int block, int startWord, int count, std::vector<std::uint8_t>& out) const;
    // False (nothing written) for an unknown or read-only block, a range
    // outside it, or a data length other than 2 × count.
    bool write(int block, int startWord, int count, std::span<const std::uint8_t> data);

    // The initialisation: the settings part of the factory copy (bytes 50,
    // 51, 62, 63 and 78 to 123) returns to the firmware's defaults, in scan
    // mode with the scan flag (word 32) set, and the working data become the
    // factory copy.
    void initialise(bool scanMode);

    const Image& working() const { return working_; }
    const Image& factory() const { return factory_; }

    // The settings defaults the initialisation writes.
    static Image defaults(bool scanMode);
    static bool isSettingsByte(std::size_t offset);

  private:
    struct Block {
        int number;
        std::size_t firstByte;
        int words;
    };
    static const Block* findBlock(int number);

    Image working_{};
    Image factory_{};
};

}  // namespace nvqsim
