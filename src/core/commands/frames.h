#pragma once
// The frame builders: each returns the bytes of one device command for the
// target's model. They send nothing, arm nothing and touch no state; the
// device operations (Commands) send what they build.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/ports.h"
#include "intake/receipt_file.h"
#include "link/frame.h"

namespace kestora::frames {

// Receipt commands.
WorkArea Prijava(const FrameTarget& t, const racun& header);
WorkArea ProdajaArt(const FrameTarget& t, const racun& line);  // the printer's void line: PonistiArt
WorkArea PonistiArt(const FrameTarget& t, const racun& line);
WorkArea Placanje(const FrameTarget& t, const racun& line);
std::optional<WorkArea> KrajRacuna(const FrameTarget& t);  // none where the payment closes the receipt
WorkArea StornirajRacun(const FrameTarget& t);
WorkArea PrijavaOperatera(const FrameTarget& t);

// Article-memory commands.
WorkArea UpisArtikla(const FrameTarget& t, int number, const std::string& name, const std::string& barcode, int taxGroup,
                     double price);
WorkArea CitanjeArtikla(const FrameTarget& t, int number);
WorkArea CitajSledeci();
WorkArea IsprazniStampac(const FrameTarget& t, int first, int last);
WorkArea IsprazniTotal(const FrameTarget& t);
// Model 2's article mode, written alone as text.
Bytes ArticleModeOn();
Bytes ArticleModeOff();
Bytes ArticleModeContinue();
// Model 3's sign-on for article work: sequence byte 1, the time of now.
WorkArea PrijavaArtikli(const FrameTarget& t, const LocalDateTime& now);

// Service commands.
std::optional<WorkArea> OtvoriFioku(const FrameTarget& t);  // none on models 2 and 3
WorkArea FreeTextBegin(const FrameTarget& t);
WorkArea FreeTextPrint(const FrameTarget& t, const std::string& text);
WorkArea FreeTextEnd(const FrameTarget& t);
WorkArea LcdShow(const FrameTarget& t, const std::string& text, int line);
// kind and the two parameters, each already four bytes.
WorkArea Izvestaj(const FrameTarget& t, int kind, const std::array<std::uint8_t, 4>& from,
                  const std::array<std::uint8_t, 4>& to);
WorkArea GetStatus(const FrameTarget& t);
WorkArea DatumVreme();
WorkArea IzlazPrinter(const FrameTarget& t);

}  // namespace kestora::frames
