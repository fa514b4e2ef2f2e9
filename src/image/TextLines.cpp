#include "image/TextLines.h"

#include <cstring>
#include <utility>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The first CR or LF in [p, end), or end. Firmware files mostly end their
// lines in LF or CR LF: find the LF with memchr, then look for an earlier CR
// in the (short) line before it.
const char* FindBreak(const char* p, const char* end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, kLf, static_cast<size_t>(end - p)));
    const char* limit = lf != nullptr ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, kCr, static_cast<size_t>(limit - p)));
    return cr != nullptr ? cr : limit;
}

}  // namespace

TextLines::TextLines(QByteArray text) : text_(std::move(text)) {
    const char* p = text_.constData();
    const char* const end = p + text_.size();
    while (p < end) {
        const char* start = p;
        p = FindBreak(p, end);
        lines_.emplace_back(start, static_cast<size_t>(p - start));
        if (p == end) break;
        // CR LF is one break; a lone CR or a lone LF is one break too.
        if (*p++ == kCr && p < end && *p == kLf) ++p;
    }
}
