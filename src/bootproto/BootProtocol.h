#pragma once

#include "bootproto/BootConnection.h"
#include "bootproto/BootExchange.h"
#include "bootproto/BootFinish.h"
#include "bootproto/BootFlashCommands.h"
#include "bootproto/BootIdCheck.h"
#include "bootproto/BootInquiries.h"

// The boot-mode protocol as the controller owns it: the exchange layer and
// the routines built on it, all over the controller's live line, log,
// settings, CPU information and access codes. The references must outlive
// this object.
class BootProtocol {
  public:
    BootProtocol(SerialLink& link, Log& log, OPTION_DATA& option, const CpuInfo& cpu,
                 const AccessCodes& codes, BootFinish::ImageCrc imageCrc);

    BootProtocol(const BootProtocol&) = delete;
    BootProtocol& operator=(const BootProtocol&) = delete;

    BootExchange exchange;
    BootInquiries inquiries;
    BootConnection connection;
    BootIdCheck idCheck;
    BootFlashCommands flash;
    BootFinish finish;
};
