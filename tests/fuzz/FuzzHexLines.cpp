// libFuzzer target: ParseHexLines over arbitrary Intel HEX text.
#include "fuzz/ImageFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return image_fuzz::Run(image_fuzz::Format::Hex, data, size);
}
