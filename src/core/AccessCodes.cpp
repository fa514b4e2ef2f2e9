/*
 * Builds the set of access codes in layers: it starts from the demo codes and lets each source
 * overwrite just the codes it names. Values from outside pass through AssignNamed, which picks the
 * length and character check for the code and throws AccessCodeError when it fails. The message
 * names the source, and the buffers that held file bytes are wiped on every way out.
 */
#include "core/AccessCodes.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/PrintableText.h"
#include "core/SecretFile.h"
#include "core/SecretMemory.h"

namespace {

// Copies exactly N bytes and no terminator, so text must hold at least N characters: nine for the
// program-mode code, 16 for an ID code.
template <size_t N>
void Assign(std::array<char, N>& code, const char* text) {
    std::memcpy(code.data(), text, N);
}

// True for an empty text as well; AssignCode has refused that and checks the length itself.
bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool AllPrintable(std::string_view text) {
    for (const char c : text) {
        // Space (0x20) is allowed. A byte above 0x7F fails either way: as a negative number where
        // char is signed, by the upper bound where it is not.
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// A value that is set but empty is a malformed value like any other: a
// script that meant to pass a code and passed nothing must not send the demo
// code instead. source names where it came from, never the value.
void RefuseEmpty(std::string_view value, const std::string& source) {
    if (value.empty()) throw AccessCodeError(source + " is set but empty");
}

// The whole value is checked before a byte is copied, so a refused one leaves the code as it was.
// Eight digits for the nine-digit code, for example, throw "must be 9 decimal digits".
template <size_t N>
void AssignCode(std::array<char, N>& code, std::string_view value, const std::string& source,
                bool digitsOnly) {
    RefuseEmpty(value, source);
    const bool ok = value.size() == N && (digitsOnly ? AllDigits(value) : AllPrintable(value));
    if (!ok) {
        throw AccessCodeError(source + " must be " + std::to_string(N) +
                              (digitsOnly ? " decimal digits" : " printable ASCII characters"));
    }
    std::memcpy(code.data(), value.data(), N);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The test code is one byte value repeated over the whole code, given as two
// hex digits; false for anything else.
bool AssignRepeatedByte(std::array<char, 16>& code, std::string_view text) {
    if (text.size() != 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return false;
    // "A5" gives 10 * 16 + 5 = 165, the byte 0xA5, in all 16 places.
    code.fill(static_cast<char>(HexDigit(text[0]) * 16 + HexDigit(text[1])));
    return true;
}

void AssignTestCode(std::array<char, 16>& code, std::string_view value, const std::string& source) {
    RefuseEmpty(value, source);
    if (!AssignRepeatedByte(code, value)) {
        throw AccessCodeError(source + " must be two hex digits: the byte value sent 16 times");
    }
}

// Which code a name sets (a variable's name, a line of the codes file).
enum class Which { ProgMode, Id1, Id2, IdTest };

struct CodeName {
    const char* variable;
    Which which;
};

// The codes file and the environment share this table. ReadCodesFile also uses a row's position as
// the index into its seen flags.
constexpr CodeName kCodeNames[] = {
    {"NVQ_PROG_MODE_CODE", Which::ProgMode},
    {"NVQ_ID_CODE1", Which::Id1},
    {"NVQ_ID_CODE2", Which::Id2},
    {"NVQ_ID_TEST_CODE", Which::IdTest},
};

void AssignNamed(AccessCodes& codes, Which which, std::string_view value,
                 const std::string& source) {
    switch (which) {
        case Which::ProgMode:
            AssignCode(codes.ProgModeCode, value, source, true);
            break;
        case Which::Id1:
            AssignCode(codes.IdCode1, value, source, false);
            break;
        case Which::Id2:
            AssignCode(codes.IdCode2, value, source, false);
            break;
        case Which::IdTest:
            AssignTestCode(codes.IdTestCode, value, source);
            break;
    }
}

// The bytes of a file that holds codes: wiped when they go.
class SecretBytes {
  public:
    // Runs on exceptions too, so a value refused halfway through a file does not leave the buffer
    // unwiped.
    ~SecretBytes() { WipeSecret(bytes_.data(), bytes_.size()); }
    std::vector<char>& bytes() { return bytes_; }
    // The view points into the vector: it must not outlive this object or a change of its size.
    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

  private:
    std::vector<char> bytes_;
};

// Takes off one line end at most, "\n" before "\r" so that "\r\n" goes whole. A second newline or
// a trailing space stays and counts as part of the value.
std::string_view WithoutLineEnd(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// A name shown in a message only when it is a plain name: a line without
// its "=" could be a code.
bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    return true;
}

// For names and for spotting blank or comment lines; values are not trimmed, as their spaces
// count.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Without a credentials folder this layer changes nothing. The table has no row for the test code,
// which therefore comes from the codes file, the environment or the demo default.
void ReadCredentials(AccessCodes& codes) {
    const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
    if (directory == nullptr || *directory == '\0') return;
    const std::pair<const char*, Which> credentials[] = {
        {kProgModeCodeCredential, Which::ProgMode},
        {kIdCode1Credential, Which::Id1},
        {kIdCode2Credential, Which::Id2},
    };
    for (const auto& [name, which] : credentials) {
        const std::string shown = std::string("credential ") + name;
        // Declared inside the loop, so each credential's bytes are wiped before the next one is
        // read.
        SecretBytes bytes;
        // systemd makes the folder and its files the service's alone.
        if (!ReadSecretFile(QFile::decodeName(directory) + QLatin1Char('/') + QLatin1String(name),
                            shown, false, true, bytes.bytes()))
            continue;
        AssignNamed(codes, which, WithoutLineEnd(bytes.view()), shown);
    }
}

void ReadCodesFile(AccessCodes& codes, const QString& file) {
    const std::string shown = "codes file " + PrintableText(file).toStdString();
    SecretBytes bytes;
    ReadSecretFile(file, shown, true, false, bytes.bytes());
    bool seen[std::size(kCodeNames)] = {};
    std::string_view rest = bytes.view();
    // The count goes up in the loop header, so skipped blank and comment lines are counted and a
    // message gives the line number an editor shows.
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its newline: find then gives npos, substr takes all that is left,
        // and rest becomes empty, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trimmed(line).empty() || Trimmed(line).front() == '#') continue;
        const std::string where = shown + ", line " + std::to_string(lineNumber);
        // The first "=" splits the line, so an ID code may itself contain one.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw AccessCodeError(where + " is no NAME=value line");
        // Spaces around the name are dropped, those after "=" are not: "NVQ_PROG_MODE_CODE =
        // 123456789" has a known name but a value of ten characters, and is refused.
        const std::string_view name = Trimmed(line.substr(0, equals));
        const auto known =
            std::find_if(std::begin(kCodeNames), std::end(kCodeNames),
                         [name](const CodeName& code) { return name == code.variable; });
        if (known == std::end(kCodeNames)) {
            throw AccessCodeError(
                where + ": " +
                (PlainName(name) ? "unknown name " + std::string(name)
                                 : std::string("unknown name")) +
                ": the file holds NVQ_PROG_MODE_CODE=, NVQ_ID_CODE1=, NVQ_ID_CODE2= and "
                "NVQ_ID_TEST_CODE= lines");
        }
        const size_t index = static_cast<size_t>(known - std::begin(kCodeNames));
        // Refused even when both lines give the same value, rather than letting the last one win.
        if (seen[index])
            throw AccessCodeError(where + ": " + known->variable + " is given a second time");
        seen[index] = true;
        // The value is everything after "=": an ID code may hold spaces.
        AssignNamed(codes, known->which, line.substr(equals + 1), where + ": " + known->variable);
    }
}

void ReadEnvironment(AccessCodes& codes) {
    for (const CodeName& code : kCodeNames) {
        const char* value = std::getenv(code.variable);
        // Null means unset and keeps the code from the layers below; a variable set to nothing is
        // not null and reaches the check for empty values.
        if (value != nullptr) AssignNamed(codes, code.which, value, code.variable);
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

AccessCodes AccessCodes::FromEnvironment() { return FromSources(QString()); }

AccessCodes AccessCodes::FromSources(const QString& codesFile) {
    // Comes before any source is read, so that no installed code is in memory earlier.
    KeepSecretsOutOfCoreDumps();
    // If a later source throws, unwinding destroys this object and its destructor wipes what was
    // already assigned.
    AccessCodes codes = Demo();
    ReadCredentials(codes);
    // A file named by the caller replaces the variable's file; the two are never merged.
    const QString file = codesFile.isEmpty() ? qEnvironmentVariable("NVQ_CODES_FILE") : codesFile;
    if (!file.isEmpty()) ReadCodesFile(codes, file);
    ReadEnvironment(codes);
    return codes;
}
