#pragma once

#include <cstddef>
#include <stdexcept>

// A read of RomData that would run past its end (the write pass after the
// ROM size setting was enlarged). The update run reports it as a write error.
class RomDataReadError : public std::out_of_range {
  public:
    RomDataReadError(size_t position, size_t count, size_t size);

    size_t position() const { return position_; }
    size_t count() const { return count_; }

  private:
    size_t position_;
    size_t count_;
};
