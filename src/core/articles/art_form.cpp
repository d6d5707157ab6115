/*
 * Connects the articles window's controls to their work: saving and reloading the local table
 * through ArticleFile, exporting and importing the article text file, and starting device
 * operations through the ArticleOperations pointer. A device operation runs between
 * operationStarted, which turns off the action buttons and the grid and shows the bar, counted,
 * which moves the bar, and enableActionButtons, which gives everything back. Closing goes through
 * FormClose, which sets ArtAbort, posts the grid's pending edit and saves the table.
 */
#include "articles/art_form.h"

#include "articles/article_text_file.h"
#include "base/text.h"

#include <algorithm>

namespace kestora {

std::vector<Control*> ArtForm::actionButtons() {
    // FormActivate relies on this list holding BtnSync, since it skips that one and enables it
    // apart.
    return {&BtnPromeni, &BtnPonisti, &BtnWrite, &BtnKasaRead, &BtnKasaWrite,
            &BtnKWriteAll, &BtnKEmpty, &BtnFileWrite, &BtnFileRead, &BtnSync};
}

// Matches by address, so only this window's own members are found. Any other control gives an
// empty function, which a caller must test before calling it.
std::function<void()> ArtForm::clickOf(const Control* b) {
    if (b == &BtnPromeni) return [this] { BtnPromeniClick(); };
    if (b == &BtnPonisti) return [this] { BtnPonistiClick(); };
    if (b == &BtnWrite) return [this] { BtnWriteClick(); };
    if (b == &BtnKasaRead) return [this] { BtnKasaReadClick(); };
    if (b == &BtnKasaWrite) return [this] { BtnKasaWriteClick(); };
    if (b == &BtnKWriteAll) return [this] { BtnKWriteAllClick(); };
    if (b == &BtnKEmpty) return [this] { BtnKEmptyClick(); };
    if (b == &BtnSync) return [this] { BtnSyncClick(); };
    if (b == &BtnFileWrite) return [this] { BtnFileWriteClick(); };
    if (b == &BtnFileRead) return [this] { BtnFileReadClick(); };
    return nullptr;
}

// Unlike FormActivate, this turns BtnSync on whatever the device's reports setting is.
void ArtForm::enableActionButtons() {
    for (Control* b : actionButtons()) b->enabled = true;
    grid.editable = true;
    ProgressBar1.visible = false;
}

void ArtForm::disableActionButtons() {
    for (Control* b : actionButtons()) b->enabled = false;
    grid.editable = false;
}

// The buttons and the grid go off before the bar is shown, so no second operation or edit can
// start while this one runs.
void ArtForm::operationStarted(int maximum) {
    disableActionButtons();
    ProgressBar1.maximum = maximum;
    ProgressBar1.value = 0;
    ProgressBar1.visible = true;
}

// The label shows the true count and the bar is capped. With maximum 250 and n 300, LblCount reads
// 300 and the bar stays full at 250; with maximum 0 the bar stays at 0.
void ArtForm::counted(int n) {
    LblCount.caption = std::to_string(n);
    ProgressBar1.value = std::min(n, ProgressBar1.maximum);
}

void ArtForm::setCaptions() {
    window.caption = "Artikli";
    BtnPromeni.caption = "OK";
    BtnPonisti.caption = "Otkaz";
    BtnWrite.caption = "Upis";
    BtnKasaRead.caption = "Citanje iz kase";
    BtnKasaWrite.caption = "Upis iz grida";
    BtnFileWrite.caption = "Upis u fajl";
    BtnFileRead.caption = "Citanje iz fajla";
    BtnKWriteAll.caption = "Upis svih artikala";
    BtnKEmpty.caption = "Isprazni kasu";
}

// ArtAbort is cleared first, so loops stopped by an earlier close may run again. Nine buttons
// always come on, BtnSync only when the device reports, and the operations object, when set, is
// told last.
void ArtForm::FormActivate() {
    ArtAbort = false;
    for (Control* b : actionButtons())
        if (b != &BtnSync) b->enabled = true;
    if (settings_.device().reports) BtnSync.enabled = true;
    grid.editable = true;
    ProgressBar1.visible = false;
    if (operations) operations->activated();
}

// ArtAbort goes up before the save so a running article loop stops. post moves a half-edited or
// touched new row into the table before save writes it.
void ArtForm::FormClose() {
    ArtAbort = true;
    window.showing = false;
    grid.post();
    articles_.save();
}

void ArtForm::BtnWriteClick() {
    grid.post();
    articles_.save();
}

// view_ is a reference to a pointer, so the view that is current at closing time is the one told.
void ArtForm::close() {
    FormClose();
    view_->closeWindow(WindowId::Articles);
}

void ArtForm::BtnPromeniClick() { close(); }

// The table as it was last saved; without a file nothing happens, and a
// file that cannot be read leaves the window open with the table as it is.
void ArtForm::BtnPonistiClick() {
    // The error_code overload makes a path that cannot be checked count as missing instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::exists(articles_.file, ec)) return;
    try {
        articles_.load();
    } catch (const PlatformError&) {
        return;
    }
    close();  // the reload dropped the grid's edits with the old rows
}

}  // namespace kestora

namespace kestora {

bool ArtForm::fiveDigitNumbers() const {
    const Family f = settings_.device().family;
    return f == Family::P || f == Family::B;
}

// The name length as the configuration window's box holds it now.
int ArtForm::nameLength() const { return parseInt(settings_.EdtDuzina.text).value_or(settings_.NameLength); }

// An empty name means the choice was cancelled. Posting first makes the row being edited part of
// the export.
void ArtForm::BtnFileWriteClick() {
    const std::string file = op_.chooseFile(true, BtnFileWrite.caption, articleTextFileName(settings_.IbfmText));
    if (file.empty()) return;
    grid.post();
    exportArticleText(articles_.table, file, fiveDigitNumbers(), nameLength());
    op_.notice("Порука", "Завршен упис података..", ButtonSet::OkOnly);
}

// The imported rows are not saved here; BtnWrite or closing the window saves them.
void ArtForm::BtnFileReadClick() {
    const std::string file = op_.chooseFile(false, BtnFileRead.caption, articleTextFileName(settings_.IbfmText));
    if (file.empty()) return;
    grid.post();
    importArticleText(articles_.table, file, fiveDigitNumbers(), nameLength());
}

}  // namespace kestora
