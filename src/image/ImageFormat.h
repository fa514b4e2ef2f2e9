#pragma once

enum class ImageFormat { IntelHex, SRecords };
