/*
 * Erases the user area and programs it from the ROM image, with commands sent through
 * cont_.boot.flash one block or unit at a time. The erase pass has to come before the write pass,
 * which skips blank units and so relies on the flash already holding 0xFF there. A pass stops at
 * the first command that fails and keeps the reason in failure_. A later success does not clear
 * that reason, so it means something only after a pass returned 0.
 */
#include "update/FlashPasses.h"

#include <algorithm>

#include "controller/TFlashWrRXCont.h"

FlashPasses::FlashPasses(TFlashWrRXCont& cont, Gauge gauge)
    : cont_(cont), gauge_(std::move(gauge)) {}

int FlashPasses::IsDataBlock(const uint8_t* data, size_t count) {
    return std::any_of(data, data + count, [](uint8_t b) { return b != RomImage::kBlank; }) ? 1 : 0;
}

int FlashPasses::Failed() {
    failure_ = cont_.boot.exchange.lastReason();
    return 0;
}

int FlashPasses::EraseUserArea() {
    gauge_(0);
    // A blank area returns here before erasure is selected, so no closing erasure is due and the
    // gauge stays at 0.
    if (cont_.boot.flash.BlankCheckUser()) {
        cont_.AddLog(QStringLiteral("User ROM : BLANK"), 0);
        return 1;
    }
    cont_.AddLog(QStringLiteral("User ROM : NO BLANK"), 0);
    if (!cont_.boot.flash.SelectErase()) {
        Failed();
        cont_.AddLog(QStringLiteral("NG: 消去選択"), 0);
        return 0;
    }
    const int ok = cont_.Option.fCPUType == kCpuRX231 ? EraseByAddress() : EraseByBlockNumber();
    cont_.AddLog(ok ? QStringLiteral("OK: 消去") : QStringLiteral("NG: 消去"), 0);
    return ok;
}

int FlashPasses::EraseByAddress() {
    // Every 2 KiB block of the user area but the eight of the kept top.
    const uint32_t span = cont_.Cpu.UserAreaEnd - cont_.Cpu.UserAreaStart;
    // The end address is inclusive, hence the + 1: for 0xFFFC0000 to 0xFFFFFFFF, span / 2048 is
    // 127, the area has 128 blocks and 120 are left to erase.
    const int count =
        static_cast<int>(span / kEraseBlockBytes + 1 - kKeptTopBytes / kEraseBlockBytes);
    // Fixed rather than derived from Cpu: it is the block just under a kept top that starts at
    // 0xFFFFC000. In the example above, the 120th block down from here is 0xFFFC0000, the area's
    // start.
    uint32_t address = kHighestErasedBlock;
    int ok = 1;
    for (int i = 0; i < count; ++i) {
        if (!cont_.boot.flash.EraseBlockAt(address)) {
            ok = Failed();
            cont_.AddLog(QString::number(i) + QStringLiteral("Erase 失敗 : 0x") +
                             QStringLiteral("%1")
                                 .arg(static_cast<uint32_t>(i), 8, 16, QLatin1Char('0'))
                                 .toUpper(),
                         0);
            break;
        }
        address -= kEraseBlockBytes;
        gauge_((i + 1) * 100 / count);
    }
    // The user area's end address closes the erasure, whatever happened.
    cont_.boot.flash.EraseBlockAt(cont_.Cpu.UserAreaEnd);
    return ok;
}

int FlashPasses::EraseByBlockNumber() {
    constexpr int count = kLastErasedBlock - kFirstErasedBlock + 1;
    int ok = 1;
    for (int block = kFirstErasedBlock; block <= kLastErasedBlock; ++block) {
        if (!cont_.boot.flash.EraseBlock(static_cast<uint8_t>(block))) {
            ok = Failed();
            cont_.AddLog(QString::number(block) + QStringLiteral("Erase 失敗"), 0);
            break;
        }
        cont_.AddLog(QString::number(block) + QStringLiteral("Erase 成功"), 0);
        gauge_((block - kFirstErasedBlock + 1) * 100 / count);
    }
    // Sent after a failed block too; Failed() has already taken the reason, so this exchange
    // cannot replace it.
    cont_.boot.flash.EraseBlock(kEndBlock);
    return ok;
}

int FlashPasses::WriteUserArea(const AddressLabel& addressLabel) {
    gauge_(0);
    if (!cont_.boot.flash.SelectUserProg()) {
        Failed();
        cont_.AddLog(QStringLiteral("NG: ユーザ領域書き込み選択"), 0);
        return 0;
    }
    // For an area of 0x40000 bytes this gives (0x40000 - 0x4000) / 256 = 960 units.
    const uint32_t count =
        (cont_.Cpu.UserAreaEnd - cont_.Cpu.UserAreaStart + 1 - kKeptTopBytes) / kProgramUnit;
    uint32_t address = cont_.Cpu.UserAreaStart;
    // Image offset 0 belongs to UserAreaStart; from here the two advance together.
    cont_.image.Seek(0);
    int ok = 1;
    for (uint32_t i = 0; i < count; ++i) {
        if (addressLabel)
            addressLabel(QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper());
        // Read even when the unit turns out blank, since the read is what moves the image on to
        // match the next address.
        cont_.image.ReadBuffer(ProgBuf.data(), ProgBuf.size());
        // Erased flash already holds the units of all 0xFF.
        if (IsDataBlock(ProgBuf.data(), ProgBuf.size()) &&
            !cont_.boot.flash.Program256(address, ProgBuf)) {
            ok = Failed();
            cont_.AddLog(QStringLiteral("Write 失敗"), 0);
            break;
        }
        address += kProgramUnit;
        gauge_(static_cast<int>((i + 1) * 100 / count));
    }
    // Unlike the erase passes, a failed write sends no closing frame.
    if (ok) cont_.boot.flash.Program256(kEndAddress);
    cont_.AddLog(ok ? QStringLiteral("OK: Prog") : QStringLiteral("NG: Prog"), 0);
    return ok;
}
