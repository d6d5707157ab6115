// The receipt file checks on any bytes: any name length, both check modes.
#include <cstdint>
#include <string>

#include "intake/receipt_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int nameLength = data[0] % 48;
    const bool exact = data[0] & 0x80;
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    kestora::ReceiptTable table{};
    (void)kestora::checkReceipt(kestora::textFileLines(content), content.empty(), nameLength, exact, table);
    return 0;
}
