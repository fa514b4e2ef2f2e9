#pragma once

#include <stdexcept>

// The port reported an error while the bytes were written (unplugged
// adapter, hung-up line, a write that does not complete).
class PortWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
