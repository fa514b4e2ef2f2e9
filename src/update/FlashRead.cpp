/*
 * Runs one memory read of the user area and keeps its bytes, failure reason and failed address for
 * the caller after the reader itself is gone.
 */
#include "update/FlashRead.h"

#include "bootproto/BootMemoryRead.h"
#include "controller/TFlashWrRXCont.h"
#include "update/UpdateView.h"

namespace {
constexpr int kFullGauge = 100;
}

FlashRead::FlashRead(TFlashWrRXCont& cont, UpdateView& view) : cont_(cont), view_(view) {}

bool FlashRead::Read(uint32_t start, uint32_t length) {
    view_.SetGauge(0);
    BootMemoryRead read(cont_.boot.exchange, cont_.boot.flash);
    const bool ok = read.Read(
        BootMemoryRead::kUserArea, start, length, data_, [this](uint32_t done, uint32_t total) {
            // Widened to 64 bits because done * 100 would overflow 32 bits from 42,949,673 bytes
            // on.
            view_.SetGauge(static_cast<int>(uint64_t{done} * kFullGauge / total));
        });
    failure_ = read.failure();
    failedAddress_ = read.failedAddress();
    return ok;
}
