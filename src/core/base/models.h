#pragma once
// The five device models and what differs between them. Every model rule
// that is a capability or a value is answered here, from one table; code
// asks the table, not the model number.
#include <array>
#include <cstdint>
#include <string_view>

namespace kestora {

// A = model 1, B = model 5, C2 and C3 = models 2 and 3, P = the printer.
enum class Family { A, B, C2, C3, P };

struct ModelInfo {
    int model;                 // 1..5, as stored in the configuration
    std::string_view name;     // item text of CBModel
    Family family;
    bool printer;              // the fiscal printer (serial or TCP)
    bool tcpAllowed;
    bool roundingAllowed;
    bool reports;              // reports button and articles window's BtnSync
    bool startsWithStatus;     // Start sends a status request
    bool drawerCommand;        // "OF.sys" accepted
    bool printerCommands;      // display, free text and report command files
    int capacity;              // article-memory size; receipts stop at this many local records
    int capacityWarning;       // warn when the local table holds more than this
    bool writesUnknownArticles;
    bool asksLeavePrinterMode; // closing offers to leave the fiscal-printer mode
    std::uint8_t deviceType;   // frame byte 1
    std::uint8_t headerByte2;  // frame byte 2
    // Receipt frames are kept for resending; without a copy the awaited
    // line's frame is built again.
    bool storesReceiptCopy;
    // The receipt ends with its closing payment and the device announces
    // the end with its own answer (0x1C) carrying the receipt number.
    bool closesWithPayment;
    std::uint8_t saleCode, voidCode, paymentCode;  // receipt line commands
    bool signsOnFirst;         // model 3: the header goes out before the article check
    int skippedArticle;        // an article number the device reserves (0: none)
};

inline constexpr std::array<ModelInfo, 5> kModels{{
    {1, "Vireo",       Family::A,  false, false, true,  false, false, true,  false, 4000,  3990,  true,  false,
     1, 0x11, false, true,  0x0B, 0x0C, 0x15, false, 704},
    {2, "Ostra",       Family::C2, false, false, false, false, false, false, false, 3000,  2990,  false, false,
     2, 0x11, true,  false, 0x03, 0x04, 0x09, false, 0},
    {3, "Ostra(Novi)", Family::C3, false, false, false, false, false, false, false, 3000,  2990,  true,  false,
     2, 0x11, true,  false, 0x03, 0x04, 0x09, true,  0},
    {4, "Orvo Tavor",  Family::P,  true,  true,  false, true,  true,  true,  true,  60000, 59990, true,  false,
     4, 0x01, true,  false, 0x03, 0x04, 0x09, false, 0},
    {5, "Belvia",      Family::B,  false, false, false, false, false, true,  false, 12000, 11990, true,  true,
     1, 0x11, false, true,  0x05, 0x06, 0x13, false, 0},
}};

inline constexpr bool validModel(int model) { return model >= 1 && model <= 5; }

// Capabilities of a model number; an unknown number gets a row with every
// optional capability off, so no branch can index out of the table.
inline const ModelInfo& modelInfo(int model) {
    static constexpr ModelInfo none{0, "", Family::A, false, false, false, false, false, false, false, 0, 0, false, false,
                                    1, 0x11, false, true, 0x0B, 0x0C, 0x15, false, 0};
    return validModel(model) ? kModels[static_cast<std::size_t>(model - 1)] : none;
}

}  // namespace kestora
