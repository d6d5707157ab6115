// Service commands: drawer, display, free text, reports, status, clock and
// leaving the fiscal-printer mode.
#include "commands/frame_fields.h"
#include "commands/frames.h"
#include "link/encodings.h"

namespace kestora::frames {

// Printers use code 0x15 with data; other models use 0x29 only when their description has
// drawerCommand, else no frame and nothing is sent.
std::optional<WorkArea> OtvoriFioku(const FrameTarget& t) {
    if (t.device.printer) return t.command("OPEN DRAWER", 0x15, {0x64, 0x00});
    if (!t.device.drawerCommand) return std::nullopt;  // models 2 and 3 have no drawer command
    return t.command("OPEN DRAWER", 0x29);
}

WorkArea FreeTextBegin(const FrameTarget& t) { return t.command("TEXT BEGIN", 0x07); }

WorkArea FreeTextPrint(const FrameTarget& t, const std::string& text) {
    Bytes data(33, 0);
    // The first data byte stays zero; the text takes the next 32.
    RawText(text, 32, data.data() + 1);
    return t.command("TEXT LINE", 0x05, data);
}

WorkArea FreeTextEnd(const FrameTarget& t) { return t.command("TEXT END", 0x06); }

WorkArea LcdShow(const FrameTarget& t, const std::string& text, int line) {
    if (line == 2) return t.command("DISPLAY", 0x1D, {0x02});
    Bytes data(21, 0);
    data[0] = static_cast<std::uint8_t>(line);
    RawText(text, 20, data.data() + 1);
    return t.command("DISPLAY", 0x1D, data);
}

WorkArea Izvestaj(const FrameTarget& t, int kind, const std::array<std::uint8_t, 4>& from,
                  const std::array<std::uint8_t, 4>& to) {
    Bytes data(9, 0);
    data[0] = static_cast<std::uint8_t>(kind);
    place(data, 1, from);
    place(data, 5, to);
    return t.command("REPORT", 0x08, data);
}

WorkArea GetStatus(const FrameTarget& t) { return t.command("STATUS", 0x0D); }

// Needs no target: a short frame with no data.
WorkArea DatumVreme() { return buildShortFrame("DATE TIME", 0x60, {}); }

// Byte 1 carries the model number itself.
WorkArea IzlazPrinter(const FrameTarget& t) { return buildCommandFrame("LEAVE PRINTER MODE", 5, 0x11, t.ibfm, t.seq, 0x1F, {}); }

}  // namespace kestora::frames
