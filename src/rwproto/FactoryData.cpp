#include "rwproto/FactoryData.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

bool IsTakenByFactoryInit(size_t offset) {
    return std::any_of(kFactoryTakenBytes.begin(), kFactoryTakenBytes.end(),
                       [offset](const EepromByteRange& range) {
                           return offset >= range.first && offset - range.first < range.count;
                       });
}

}  // namespace

std::optional<EepromImage> ReadFactoryData(RwCommands& commands) {
    EepromImage factoryData{};
    if (commands.ReadEepromBlock(kFactoryDataBlock, kEepromFirstWord, kEepromWords, factoryData) ==
        0) {
        return std::nullopt;
    }
    return factoryData;
}

QString FactoryDataFingerprint(const EepromImage& factoryData) {
    QByteArray deviceBytes;
    deviceBytes.reserve(static_cast<qsizetype>(factoryData.size()));
    for (size_t i = 0; i < factoryData.size(); ++i) {
        if (!IsTakenByFactoryInit(i)) deviceBytes.append(static_cast<char>(factoryData[i]));
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(deviceBytes, QCryptographicHash::Sha256).toHex());
}
