#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include "core/AccessCodes.h"
#include "core/Log.h"
#include "rwproto/RwCommands.h"
#include "rwproto/ScriptedRw.h"
#include "serial/SerialLink.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"
#include "support/PtyPair.h"

// Bytes of a string literal, embedded NULs included.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

// Bytes typed as a hex byte list ("02 00 4F ...").
inline QByteArray HexBytes(const char* list) { return QByteArray::fromHex(QByteArray(list)); }

// The real link and commands over a kernel pty, opened as COM7 at the R/W's
// 57,600 bit/s; a scripted R/W plays the device.
class RwLineFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(link.OpenPort(PtyLine(pty.slavePath(), 57600)), 1); }

    void ShowEverything() { log.flags() = {1, 1, 1}; }

    PtyPair pty;
    ScriptedRw device{pty};
    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    AccessCodes codes = AccessCodes::Demo();
    RwCommands rw{link, log, codes};
};
