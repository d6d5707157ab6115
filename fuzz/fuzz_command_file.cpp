// The command files on any bytes: the first byte chooses the file (any of
// the table, on the printer or model 1), the rest is its content; the
// watcher takes it and its conversation starts against a device that
// never answers, then every conversation is set back.
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_shop.h"

namespace {
const char* const kNames[] = {"OF.sys", "IK.sys", "PD1.sys", "PD2.sys", "PD0.sys", "FT.sys", "DI.sys",
                              "PS.sys", "PI.sys", "AI.sys", "AIB.sys", "OI.sys", "KI.sys", "XX.sys"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestora::fuzz::Shop printer(4), vireo(1);
    if (size < 1) return 0;
    kestora::fuzz::Shop& shop = data[0] & 0x80 ? vireo : printer;
    const std::string name = kNames[(data[0] & 0x7F) % (sizeof kNames / sizeof *kNames)];
    std::ofstream(shop.dir / "UKasu" / name, std::ios::binary)
        << std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    shop.on([](kestora::App& a) {
        a.Form1.Timer.setEnabled(true);
        a.intake.TimerTimer();  // seen
        a.intake.TimerTimer();  // settled: taken
    });
    shop.on([](kestora::App& a) {
        a.resetConversations();
        a.Form1.Timer.setEnabled(true);
    });
    std::error_code ec;
    std::filesystem::remove(shop.dir / "UKasu" / name, ec);
    return 0;
}
