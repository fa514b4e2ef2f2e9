#include "image/RecordDigits.h"

#include "image/HexToInt.h"

namespace {

constexpr size_t kByteDigits = 2;

RecordDefect Defect(RecordDefect::Kind kind) {
    RecordDefect defect;
    defect.kind = kind;
    return defect;
}

}  // namespace

std::string_view WithoutTrailingBlanks(std::string_view line) {
    const size_t last = line.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

RecordDefect RecordDigits::Read(std::string_view digits, size_t firstColumn, size_t framing) {
    size_ = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (!IsHexDigit(digits[i])) {
            RecordDefect defect = Defect(RecordDefect::Kind::NotHexDigit);
            defect.column = firstColumn + i;
            defect.character = static_cast<uint8_t>(digits[i]);
            return defect;
        }
    }
    if (digits.size() % kByteDigits != 0) {
        RecordDefect defect = Defect(RecordDefect::Kind::OddDigits);
        defect.holds = digits.size();
        return defect;
    }
    const size_t total = digits.size() / kByteDigits;
    if (total < framing) {
        RecordDefect defect = Defect(RecordDefect::Kind::TooShort);
        defect.holds = total;
        defect.expected = framing;
        return defect;
    }
    const size_t count = HexToInt(digits.substr(0, kByteDigits));
    if (total != count + framing) {
        RecordDefect defect = Defect(RecordDefect::Kind::LengthDisagrees);
        defect.said = count;
        defect.holds = total - framing;
        return defect;
    }
    for (size_t i = 0; i < total; ++i) {
        bytes_[i] = static_cast<uint8_t>(HexToInt(digits.substr(i * kByteDigits, kByteDigits)));
    }
    size_ = total;
    return {};
}
