// Received bytes on any model: the input is cut into chunks (a length byte,
// then that many bytes) handed to the link as the serial port would; a
// length byte of 0 is the watchdog's tick instead.
#include <cstdint>

#include "fuzz_shop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestora::fuzz::Shop shops[] = {kestora::fuzz::Shop(1), kestora::fuzz::Shop(2), kestora::fuzz::Shop(3),
                                          kestora::fuzz::Shop(4), kestora::fuzz::Shop(5)};
    if (size < 1) return 0;
    kestora::fuzz::Shop& shop = shops[data[0] % 5];
    std::size_t at = 1;
    while (at < size) {
        const std::size_t n = data[at++];
        if (n == 0) {
            shop.on([](kestora::App& a) { a.dispatcher.TimerKasaTimer(); });
            continue;
        }
        const std::size_t take = std::min(n, size - at);
        const kestora::Bytes chunk(data + at, data + at + take);
        at += take;
        shop.on([&](kestora::App& a) { a.link.receivedSerialChunk(chunk); });
    }
    shop.on([](kestora::App& a) {
        a.sender.clearBuffer();
        a.resetConversations();
    });
    return 0;
}
