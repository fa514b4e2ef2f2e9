#pragma once

#include <QString>
#include <cstdint>

// The line errors the port component reports, as a set.
enum ComError : uint32_t {
    kComErrFrame = 1u << 0,
    kComErrParity = 1u << 1,
    kComErrOverrun = 1u << 2,
    kComErrBreak = 1u << 3,
    kComErrIO = 1u << 4,
    kComErrMode = 1u << 5,
    kComErrRxOver = 1u << 6,
    kComErrTxFull = 1u << 7,
};
using ComErrors = uint32_t;

// "<ComError:Frame,IO>", or "<Ok>" for the empty set.
QString ComErrorsText(ComErrors errors);
