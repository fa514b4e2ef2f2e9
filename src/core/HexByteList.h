#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// A range of positions in a frame whose bytes carry an access code: they are
// written as "** " in every dump and trace.
struct HiddenRange {
    size_t first = 0;
    size_t count = 0;
    bool contains(size_t pos) const { return pos >= first && pos - first < count; }
};

// Each byte as two upper-case hex digits and one blank: 02 00 4F gives "02 00 4F ".
QString HexByteList(const uint8_t* data, size_t count, HiddenRange hidden = {});
