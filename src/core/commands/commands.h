#pragma once
// The device operations: each builds one frame (frames.h) and sends it by
// its discipline through the sender, with the buffer handling and pause its
// command has. Outcomes arrive later as answers.
#include <functional>
#include <string>

#include "base/operator.h"
#include "base/settings.h"
#include "commands/frames.h"
#include "link/sender.h"

namespace kestora {

class Commands {
public:
    Commands(Sender& sender, const Settings& settings, Operator& op, Clock& clock, SystemClock& systemClock)
        : sender_(sender), settings_(settings), op_(op), clock_(clock), systemClock_(systemClock) {}

    // The article loops' counter: model 2 reads the article after it,
    // whatever number it is asked for.
    const int* articleStep = nullptr;
    // Model 2 refused an article's data: the articles window's buttons come back.
    std::function<void()> onArticleDataError;

    // Receipt commands.
    void Prijava(const racun& header);
    void ProdajaArt(const racun& line);
    void PonistiArt(const racun& line);
    void Placanje(const racun& line);
    void KrajRacuna();
    void StornirajRacun();
    void PrijavaOperatera();

    // Article-memory commands.
    void UpisArtikla(int number, const std::string& name, const std::string& barcode, int taxGroup, double price);
    void CitanjeArtikla(int number);
    void CitajSledeci();
    void IsprazniStampac(int first, int last);
    void IsprazniTotal();
    // Model 2 article mode: on (no watchdog), off, continue; written alone as text.
    void ArticleModeOn() { sender_.sendServiceText(frames::ArticleModeOn(), "ARTICLE MODE ON"); }
    void ArticleModeOff() { sender_.sendServiceText(frames::ArticleModeOff(), "ARTICLE MODE OFF"); }
    void ArticleModeContinue() { sender_.sendServiceText(frames::ArticleModeContinue(), "ARTICLE MODE CONTINUE"); }
    // Model 3: the articles window's sign-on, sequence byte 1.
    void PrijavaArtikli();

    // Service commands.
    void OtvoriFioku();
    void FreeTextBegin();
    void FreeTextPrint(const std::string& text);
    void FreeTextEnd();
    void LcdShow(const std::string& text, int line);
    void Izvestaj(int kind, const std::string& from, const std::string& to);
    void GetStatus();
    void DatumVreme();
    void IzlazPrinter();
    void PodesiVreme(int year, int month, int day, int hour, int minute, int second);

private:
    Sender& sender_;
    const Settings& settings_;
    Operator& op_;
    Clock& clock_;
    SystemClock& systemClock_;
};

}  // namespace kestora
