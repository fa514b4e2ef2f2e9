// Feeds arbitrary bytes from the line to every R/W command and maintenance
// procedure, in chunks as the port would deliver them, with a clock that
// moves only with the polls. ASan and UBSan watch the buffers; the output
// buffers are sized exactly, so one byte too many is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/AccessCodes.h"
#include "core/Log.h"
#include "rwproto/RwCommands.h"
#include "rwproto/RwMaintenance.h"
#include "serial/CheckTimeOut.h"
#include "serial/SerialLink.h"
#include "support/FeedLine.h"
#include "support/MemoLines.h"

namespace {

class LineFeed {
  public:
    LineFeed(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t take() { return pos_ < size_ ? data_[pos_++] : 0; }
    // One receive event: a chunk of 0 to 31 bytes.
    void deliver(SerialLink& link) {
        const size_t want = take() & 0x1F;
        const size_t count = std::min(want, size_ - pos_);
        link.ReceiveBytes(data_ + pos_, count);
        pos_ += count;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t tick = 0;
    SetTickSource([] { return tick; });

    MemoLines memo;
    Log log{&memo};
    log.flags() = {1, 1, 1};
    LineFeed feed(data, size);
    SerialLink* fed = nullptr;
    FeedLine line([&](uint32_t ms) {
        tick += ms;
        feed.deliver(*fed);
    });
    SerialLink link{log, line};
    fed = &link;
    const AccessCodes codes = AccessCodes::Demo();
    RwCommands rw{link, log, codes};
    RwMaintenance maintenance{rw, log};

    const uint8_t which = feed.take();
    const uint8_t a = feed.take();
    const uint8_t b = feed.take();
    switch (which % 9) {
        case 0:
            rw.GetRomVersion(true);
            break;
        case 1:
            rw.GetModelName(true);
            break;
        case 2:
            rw.SetProgMode();
            break;
        case 3:
            rw.TxOnOffCmd(a & 1);
            break;
        case 4: {
            std::vector<uint8_t> answer(b);
            uint32_t expected = a;
            const uint8_t request[] = {0x84, 0x00};
            rw.PassThroughCmd('O', request, answer, expected);
            break;
        }
        case 5:
            rw.EepromInitCmd(a & 1);
            break;
        case 6: {
            std::vector<uint8_t> out(size_t{a} * 2);
            rw.ReadEepromBlock(b, 1, a, out);
            break;
        }
        case 7:
            maintenance.SetPowerRef();
            break;
        default:
            maintenance.SetFactoryInit(a & 1);
            break;
    }
    SetTickSource({});
    return 0;
}
