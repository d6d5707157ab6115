#pragma once
// The articles window (TfrmArt): its controls, and ArtAbort, which tells
// the article loops that the window has closed.
#include <functional>
#include <vector>

#include "base/controls.h"
#include "base/ports.h"
#include "base/settings.h"

namespace kestora {

class ArtForm {
public:
    ArtForm(const Settings& settings, ViewPort*& view) : settings_(settings), view_(view) {}

    WindowState window{"", 0, 0, false};
    Control BtnPromeni{"BtnPromeni"};
    Control BtnPonisti{"BtnPonisti"};
    Control BtnWrite{"BtnWrite"};
    Control BtnKasaRead{"BtnKasaRead"};
    Control BtnKasaWrite{"BtnKasaWrite"};
    Control BtnKWriteAll{"BtnKWriteAll"};
    Control BtnKEmpty{"BtnKEmpty"};
    Control BtnFileWrite{"BtnFileWrite"};
    Control BtnFileRead{"BtnFileRead"};
    Control BtnSync{"BtnSync", "Sinhronizacija"};
    Control LblCount{"LblCount"};

    // 1 once the window has closed: the article loops stop.
    int ArtAbort = 0;
    // Activation also clears the article loops' mode flags.
    std::function<void()> onActivate;

    // The ten action buttons, BtnPromeni to BtnSync.
    std::vector<Control*> actionButtons();
    void enableActionButtons();
    void setCaptions();

    void FormActivate();
    void FormClose();
    void BtnPromeniClick();

private:
    const Settings& settings_;
    ViewPort*& view_;
};

}  // namespace kestora
