#include "core/AccessCodes.h"

#include <cstdlib>
#include <cstring>

namespace {

template <size_t N>
void Assign(std::array<char, N>& code, const char* text) {
    std::memcpy(code.data(), text, N);
}

bool AllDigits(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

bool AllPrintable(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < 0x20 || *p > 0x7E) return false;
    }
    return true;
}

template <size_t N>
void ReadCode(std::array<char, N>& code, const char* variable, bool digitsOnly) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return;
    const bool ok =
        std::strlen(value) == N && (digitsOnly ? AllDigits(value) : AllPrintable(value));
    if (!ok) {
        throw AccessCodeError(std::string(variable) + " must be " + std::to_string(N) +
                              (digitsOnly ? " decimal digits" : " printable ASCII characters"));
    }
    Assign(code, value);
}

}  // namespace

AccessCodes AccessCodes::Demo() {
    AccessCodes codes;
    Assign(codes.ProgModeCode, kDemoProgModeCode);
    Assign(codes.IdCode1, kDemoIdCode1);
    Assign(codes.IdCode2, kDemoIdCode2);
    Assign(codes.IdTestCode, kDemoIdTestCode);
    return codes;
}

AccessCodes AccessCodes::FromEnvironment() {
    AccessCodes codes = Demo();
    ReadCode(codes.ProgModeCode, "NVQ_PROG_MODE_CODE", true);
    ReadCode(codes.IdCode1, "NVQ_ID_CODE1", false);
    ReadCode(codes.IdCode2, "NVQ_ID_CODE2", false);
    ReadCode(codes.IdTestCode, "NVQ_ID_TEST_CODE", false);
    return codes;
}
