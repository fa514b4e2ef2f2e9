#include "sim/AccessCodes.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "sim/HexText.h"

namespace nvqsim {

namespace {

bool isPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

void takeVariable(const char* name, std::string& target, bool (*valid)(std::string_view)) {
    const char* value = std::getenv(name);
    if (value == nullptr) return;
    if (!valid(value)) throw std::invalid_argument(std::string(name) + " is malformed");
    target = value;
}

}  // namespace

std::optional<std::string> idTestCodeFromHex(std::string_view hex) {
    if (hex.size() != 2 || hexDigit(hex[0]) < 0 || hexDigit(hex[1]) < 0) return std::nullopt;
    return std::string(kIdCodeLength, static_cast<char>(hexDigit(hex[0]) * 16 + hexDigit(hex[1])));
}

bool isValidProgModeCode(std::string_view code) {
    return code.size() == kProgModeCodeLength &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isValidIdCode(std::string_view code) {
    return code.size() == kIdCodeLength && std::all_of(code.begin(), code.end(), isPrintableAscii);
}

bool isValidIdTestCode(std::string_view code) {
    return code.size() == kIdCodeLength &&
           std::all_of(code.begin(), code.end(), [&code](char c) { return c == code[0]; });
}

AccessCodes AccessCodes::fromEnvironment() {
    AccessCodes codes;
    takeVariable(kProgModeCodeVariable, codes.progModeCode, isValidProgModeCode);
    takeVariable(kIdCode1Variable, codes.idCode1, isValidIdCode);
    takeVariable(kIdCode2Variable, codes.idCode2, isValidIdCode);
    if (const char* value = std::getenv(kIdTestCodeVariable); value != nullptr) {
        const std::optional<std::string> code = idTestCodeFromHex(value);
        if (!code) throw std::invalid_argument(std::string(kIdTestCodeVariable) + " is malformed");
        codes.idTestCode = *code;
    }
    return codes;
}

void AccessCodes::validate(std::string_view what) const {
    if (!isValidProgModeCode(progModeCode))
        throw std::invalid_argument(std::string(what) +
                                    ": the program-mode code must be nine digits");
    if (!isValidIdCode(idCode1) || !isValidIdCode(idCode2))
        throw std::invalid_argument(std::string(what) +
                                    ": an ID code must be 16 printable ASCII characters");
    if (!isValidIdTestCode(idTestCode))
        throw std::invalid_argument(std::string(what) +
                                    ": the ID test code must be one byte value 16 times");
}

}  // namespace nvqsim
