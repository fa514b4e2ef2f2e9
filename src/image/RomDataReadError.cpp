#include "image/RomDataReadError.h"

#include <string>

RomDataReadError::RomDataReadError(size_t position, size_t count, size_t size)
    : std::out_of_range("RomData: cannot read " + std::to_string(count) + " bytes at offset " +
                        std::to_string(position) + ", the image holds " + std::to_string(size) +
                        " bytes"),
      position_(position),
      count_(count) {}
