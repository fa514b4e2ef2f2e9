#include "image/TextLines.h"

#include <utility>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

TextLines::TextLines(QByteArray text) : text_(std::move(text)) {
    const char* p = text_.constData();
    const char* const end = p + text_.size();
    while (p < end) {
        const char* start = p;
        while (p < end && *p != kCr && *p != kLf) ++p;
        lines_.emplace_back(start, static_cast<size_t>(p - start));
        if (p == end) break;
        // CR LF is one break; a lone CR or a lone LF is one break too.
        if (*p++ == kCr && p < end && *p == kLf) ++p;
    }
}
