/*
 * Builds the boot-mode routines over one exchange layer, which must stay declared first because
 * the others are constructed from it.
 */
#include "bootproto/BootProtocol.h"

BootProtocol::BootProtocol(SerialLink& link, Log& log, OPTION_DATA& option, const CpuInfo& cpu,
                           const AccessCodes& codes, BootFinish::ImageCrc imageCrc)
    : exchange(link, log),
      inquiries(exchange),
      connection(exchange, inquiries, option, cpu),
      idCheck(exchange, option, codes),
      flash(exchange),
      finish(exchange, std::move(imageCrc)) {}
