#pragma once
// The articles window (TfrmArt): its controls, ArtAbort (the window has
// closed: the article loops stop), saving and reloading the table, and the
// buttons that start the device's article operations.
#include <functional>
#include <vector>

#include "articles/article_file.h"
#include "articles/article_grid.h"
#include "base/controls.h"
#include "base/operator.h"
#include "base/ports.h"
#include "base/settings.h"

namespace kestora {

// The device operations the window's buttons start; the article-memory
// conversation carries them out.
class ArticleOperations {
public:
    virtual ~ArticleOperations() = default;
    virtual void activated() = 0;  // the window opens: mode flags cleared, the printer's login
    virtual void read() = 0;
    virtual void write(bool all) = 0;
    virtual void empty() = 0;
    virtual void clock() = 0;
};

class ArtForm {
public:
    // The table is articles.table, passed apart so that the window can be
    // made before the file that holds it.
    ArtForm(const Settings& settings, ViewPort*& view, ArticleFile& articles, ArticleTable& table, Operator& op)
        : grid(table, op), settings_(settings), view_(view), articles_(articles), op_(op) {}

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
    // Beside LblCount while a device operation runs.
    Progress ProgressBar1{"ProgressBar1"};
    ArticleGrid grid;

    // 1 once the window has closed: the article loops stop.
    bool ArtAbort = false;
    ArticleOperations* operations = nullptr;

    // The ten action buttons, BtnPromeni to BtnSync.
    std::vector<Control*> actionButtons();
    // What a click on each of them does.
    std::function<void()> clickOf(const Control* button);
    // A device operation starts: the buttons and the grid are off, the bar
    // counts up to maximum (0: no known end).
    void operationStarted(int maximum);
    // The operation's counter: LblCount and the bar.
    void counted(int n);
    // The operation ended: buttons and grid back, the bar gone.
    void enableActionButtons();
    void disableActionButtons();
    void setCaptions();

    void FormActivate();
    // However the window closes: the loops stop and the table is saved.
    void FormClose();
    void BtnPromeniClick();
    void BtnPonistiClick();
    void BtnWriteClick();
    void BtnKasaReadClick() { start([this] { operations->read(); }); }
    void BtnKasaWriteClick() { start([this] { operations->write(false); }); }
    void BtnKWriteAllClick() { start([this] { operations->write(true); }); }
    void BtnKEmptyClick() { start([this] { operations->empty(); }); }
    void BtnSyncClick() { start([this] { operations->clock(); }); }
    // The article text file: export and import.
    void BtnFileWriteClick();
    void BtnFileReadClick();

private:
    template <class F>
    void start(F f) {
        grid.post();
        if (operations) f();
    }
    void close();
    // The printer and model 5 number articles with five places.
    bool fiveDigitNumbers() const;
    int nameLength() const;
    const Settings& settings_;
    ViewPort*& view_;
    ArticleFile& articles_;
    Operator& op_;
};

}  // namespace kestora
