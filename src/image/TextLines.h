#pragma once

#include <QByteArray>
#include <string_view>
#include <vector>

// The text of a firmware file as a list of lines. CR, LF and CR LF each end
// a line; a line break at the very end adds no empty line, so a file that
// ends in a break has as many lines as breaks. The lines keep every other
// byte as it is (firmware files are plain ASCII in practice; other bytes
// simply are no hexadecimal digits). The lines point into the text this
// object holds.
class TextLines {
  public:
    explicit TextLines(QByteArray text);

    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    const std::vector<std::string_view>& lines() const { return lines_; }

  private:
    QByteArray text_;
    std::vector<std::string_view> lines_;
};
