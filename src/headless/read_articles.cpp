#include "read_articles.h"

#include <QCoreApplication>
#include <QTimer>
#include <iostream>

#include "headless_front_end.h"

namespace kestora::headless {

int readArticles(const std::filesystem::path& workdir) {
    HeadlessFrontEnd fe(workdir);
    App& app = fe.app();
    fe.start();
    // Once activation's exchange with the device is over: intake stopped
    // (the window opens only then), the articles window, its read once it
    // shows, its close once the read is done.
    enum { Starting, Opening, Reading, Closing } phase = Starting;
    int code = 1, ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &fe, [&] {
        ++ticks;
        const bool open = app.frmArt.window.showing;
        if (phase == Starting && ticks > 3 && !app.sender.serviceAwaited()) {
            if (app.Form1.Running) fe.feed("click BtnStart1");
            fe.feed("click BitBtn1");
            phase = Opening;
            ticks = 0;
        } else if (phase == Opening && open) {
            fe.feed("click BtnKasaRead");
            phase = Reading;
            ticks = 0;
        } else if (phase == Reading && ticks > 2 && !app.articleMemory.state.ArtReadMode && app.frmArt.BtnKasaRead.enabled) {
            fe.feed("close TfrmArt");
            phase = Closing;
        } else if (phase == Closing && !open) {
            const std::size_t n = app.setArtikli.count();
            std::cerr << "kestora: " << n << " articles in " << (workdir / "artikli.dat").string() << "\n";
            code = n > 0 ? 0 : 1;
            fe.quit();
        } else if (phase <= Opening && ticks > 600) {
            // No window in a minute: no device, or activation stopped.
            std::cerr << "kestora: the articles window did not open (is the device connected? see kestora.log)\n";
            fe.quit();
        }
    });
    watch.start(100);
    QCoreApplication::exec();
    return code;
}

}  // namespace kestora::headless
