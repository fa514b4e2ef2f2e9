#include "core/AccessCodes.h"

#include <cstdlib>
#include <cstring>

#include "core/SecretMemory.h"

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

// A variable that is set but empty is a malformed value like any other: a
// script that meant to pass a code and passed nothing must not send the demo
// code instead.
void RefuseEmpty(const char* value, const char* variable) {
    if (*value == '\0') throw AccessCodeError(std::string(variable) + " is set but empty");
}

template <size_t N>
void ReadCode(std::array<char, N>& code, const char* variable, bool digitsOnly) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return;
    RefuseEmpty(value, variable);
    const bool ok =
        std::strlen(value) == N && (digitsOnly ? AllDigits(value) : AllPrintable(value));
    if (!ok) {
        throw AccessCodeError(std::string(variable) + " must be " + std::to_string(N) +
                              (digitsOnly ? " decimal digits" : " printable ASCII characters"));
    }
    Assign(code, value);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The test code is one byte value repeated over the whole code, given as two
// hex digits; false for anything else.
bool AssignRepeatedByte(std::array<char, 16>& code, const char* text) {
    if (std::strlen(text) != 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return false;
    code.fill(static_cast<char>(HexDigit(text[0]) * 16 + HexDigit(text[1])));
    return true;
}

void ReadRepeatedByte(std::array<char, 16>& code, const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return;
    RefuseEmpty(value, variable);
    if (!AssignRepeatedByte(code, value)) {
        throw AccessCodeError(std::string(variable) +
                              " must be two hex digits: the byte value sent 16 times");
    }
}

}  // namespace

AccessCodes AccessCodes::Demo() {
    AccessCodes codes;
    Assign(codes.ProgModeCode, kDemoProgModeCode);
    Assign(codes.IdCode1, kDemoIdCode1);
    Assign(codes.IdCode2, kDemoIdCode2);
    AssignRepeatedByte(codes.IdTestCode, kDemoIdTestCode);
    return codes;
}

AccessCodes::~AccessCodes() {
    WipeSecret(ProgModeCode.data(), ProgModeCode.size());
    WipeSecret(IdCode1.data(), IdCode1.size());
    WipeSecret(IdCode2.data(), IdCode2.size());
    WipeSecret(IdTestCode.data(), IdTestCode.size());
}

AccessCodes AccessCodes::FromEnvironment() {
    KeepSecretsOutOfCoreDumps();
    AccessCodes codes = Demo();
    ReadCode(codes.ProgModeCode, "NVQ_PROG_MODE_CODE", true);
    ReadCode(codes.IdCode1, "NVQ_ID_CODE1", false);
    ReadCode(codes.IdCode2, "NVQ_ID_CODE2", false);
    ReadRepeatedByte(codes.IdTestCode, "NVQ_ID_TEST_CODE");
    return codes;
}
