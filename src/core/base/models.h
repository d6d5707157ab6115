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

// One row of the table. Every row names the model, its family, its frame
// bytes, its receipt codes and its capacity; of the capabilities a row names
// only those the model has: what a row leaves out is off (false, 0).
struct ModelInfo {
    int model = 0;                 // 1..5, as stored in the configuration
    std::string_view name = "";    // item text of CBModel
    Family family = Family::A;
    bool printer = false;          // the fiscal printer (serial or TCP)
    bool tcpAllowed = false;
    bool roundingAllowed = false;
    bool reports = false;          // reports button and articles window's BtnSync
    bool startsWithStatus = false; // Start sends a status request
    bool drawerCommand = false;    // "OF.sys" accepted
    bool printerCommands = false;  // display, free text and report command files
    int capacity = 0;              // article-memory size; receipts stop at this many local records
    int capacityWarning = 0;       // warn when the local table holds more than this
    bool writesUnknownArticles = false;
    bool asksLeavePrinterMode = false;  // closing offers to leave the fiscal-printer mode
    std::uint8_t deviceType = 0;   // frame byte 1
    std::uint8_t headerByte2 = 0;  // frame byte 2
    // Receipt frames are kept for resending; without a copy the awaited
    // line's frame is built again.
    bool storesReceiptCopy = false;
    // The receipt ends with its closing payment and the device announces
    // the end with its own answer (0x1C) carrying the receipt number.
    bool closesWithPayment = false;
    std::uint8_t saleCode = 0, voidCode = 0, paymentCode = 0;  // receipt line commands
    bool signsOnFirst = false;     // model 3: the header goes out before the article check
    int skippedArticle = 0;        // an article number the device reserves (0: none)
};

// Row i is model i + 1 (modelInfo relies on it). The fields follow the
// struct's order, as designated initialisers must.
inline constexpr std::array kModels{
    ModelInfo{.model = 1, .name = "Vireo", .family = Family::A,
              .roundingAllowed = true, .drawerCommand = true,
              .capacity = 4000, .capacityWarning = 3990, .writesUnknownArticles = true,
              .deviceType = 1, .headerByte2 = 0x11, .closesWithPayment = true,
              .saleCode = 0x0B, .voidCode = 0x0C, .paymentCode = 0x15,
              .skippedArticle = 704},
    ModelInfo{.model = 2, .name = "Ostra", .family = Family::C2,
              .capacity = 3000, .capacityWarning = 2990,
              .deviceType = 2, .headerByte2 = 0x11, .storesReceiptCopy = true,
              .saleCode = 0x03, .voidCode = 0x04, .paymentCode = 0x09},
    ModelInfo{.model = 3, .name = "Ostra(Novi)", .family = Family::C3,
              .capacity = 3000, .capacityWarning = 2990, .writesUnknownArticles = true,
              .deviceType = 2, .headerByte2 = 0x11, .storesReceiptCopy = true,
              .saleCode = 0x03, .voidCode = 0x04, .paymentCode = 0x09,
              .signsOnFirst = true},
    ModelInfo{.model = 4, .name = "Orvo Tavor", .family = Family::P,
              .printer = true, .tcpAllowed = true, .reports = true, .startsWithStatus = true,
              .drawerCommand = true, .printerCommands = true,
              .capacity = 60000, .capacityWarning = 59990, .writesUnknownArticles = true,
              .deviceType = 4, .headerByte2 = 0x01, .storesReceiptCopy = true,
              .saleCode = 0x03, .voidCode = 0x04, .paymentCode = 0x09},
    ModelInfo{.model = 5, .name = "Belvia", .family = Family::B,
              .drawerCommand = true,
              .capacity = 12000, .capacityWarning = 11990, .writesUnknownArticles = true,
              .asksLeavePrinterMode = true,
              .deviceType = 1, .headerByte2 = 0x11, .closesWithPayment = true,
              .saleCode = 0x05, .voidCode = 0x06, .paymentCode = 0x13},
};

static_assert(
    [] {
        for (std::size_t i = 0; i < kModels.size(); ++i)
            if (kModels[i].model != static_cast<int>(i) + 1) return false;
        return true;
    }(),
    "kModels: row i must be model i + 1");

inline constexpr bool validModel(int model) { return model >= 1 && model <= static_cast<int>(kModels.size()); }

// Capabilities of a model number; an unknown number gets a row with every
// optional capability off, so no branch can index out of the table.
inline const ModelInfo& modelInfo(int model) {
    static constexpr ModelInfo none{.model = 0, .name = "", .family = Family::A,
                                    .capacity = 0, .capacityWarning = 0,
                                    .deviceType = 1, .headerByte2 = 0x11, .closesWithPayment = true,
                                    .saleCode = 0x0B, .voidCode = 0x0C, .paymentCode = 0x15};
    return validModel(model) ? kModels[static_cast<std::size_t>(model - 1)] : none;
}

}  // namespace kestora
