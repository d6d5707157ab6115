/*
 * Carries a command file taken by the watcher from its device command to the file's end. start
 * picks the action by the file's kind and reads parameters from the file where needed; each ending
 * either archives the file or moves it to the error folder, and usually lets intake go on.
 * CmdFileActive is set on start and cleared by the endings, so the printer's answers come to
 * printerAnswer and printerError only while it holds. On a cash register the drawer is watched
 * through DrawerWaiting, drawerAnswer and drawerSilence. Free text goes out one line per printer
 * answer from FreeTextLines.
 */
#include "conversation/command_files.h"

#include "base/date_format.h"
#include "base/text.h"
#include "conversation/endings.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {
constexpr const char* kBadParameters = "Losi parametri u fajlu!";
constexpr const char* kTooManyLines = "Fajl sa slobodnim tekstom ima vise od 256 linija!";
constexpr const char* kCommandFailed = "\rGreska prilikom izvrsavanja komande!";
}  // namespace

void CommandFiles::start(Cmd cmd) {
    CmdFileActive = true;
    switch (cmd) {
        case Cmd::OF:
            // On a cash register the drawer frame is watched for its answer; on the printer the
            // command is only sent, and the printer's answer comes back through printerAnswer.
            if (!d_.settings.device().printer) openDrawer();  // watched for its answer
            else d_.commands.OtvoriFioku();
            break;
        case Cmd::IK:
            if (startEmptying) startEmptying();
            break;
        case Cmd::PD1:
        case Cmd::PD2:
            if (const auto lines = readLines())
                d_.commands.LcdShow(lines->empty() ? std::string() : (*lines)[0], cmd == Cmd::PD1 ? 0 : 1);
            break;
        case Cmd::PD0: d_.commands.LcdShow("", 2); break;
        case Cmd::FT: freeText(); break;
        case Cmd::DI: d_.reports.order(0, "0", "0", false, false); break;
        case Cmd::PS: d_.reports.order(1, "0", "0", false, false); break;
        // Each report takes the file's first two lines as its bounds: PI two short dates, AI and
        // AIB numbers from 1 to 60000 (only AI clears totals), OI 1 to 16, KI 1 to 64.
        case Cmd::PI: reportCommand(2, 0, 0, false); break;
        case Cmd::AI: reportCommand(3, 1, 60000, true); break;
        case Cmd::AIB: reportCommand(3, 1, 60000, false); break;
        case Cmd::OI: reportCommand(4, 1, 16, false); break;
        case Cmd::KI: reportCommand(5, 1, 64, false); break;
    }
}

std::optional<std::vector<std::string>> CommandFiles::readLines() {
    const auto content = readWithRetry(fs::path(d_.settings.commandFolder()) / d_.CmdFileName, d_.pause);
    // On failure the command stops being active, and onUnreadable, when set, gets the file name so
    // intake passes over the file.
    if (!content) {
        d_.op.notice("Greska!", "Doslo je do problema sa otvaranjem fajla!", ButtonSet::Confirm);
        CmdFileActive = false;
        if (onUnreadable) onUnreadable(d_.CmdFileName);
        return std::nullopt;
    }
    return textFileLines(*content);
}

void CommandFiles::badParameters(const std::string& message) {
    CmdFileActive = false;
    d_.sender.clearBuffer();
    d_.moves.PrebaciGreska(d_.CmdFileName, 0, "\r" + message);
    d_.main.continueIntake();
}

void CommandFiles::reportCommand(int kind, int lo, int hi, bool clearTotals) {
    const auto lines = readLines();
    if (!lines) return;
    // A missing line reads as an empty string and is checked like any other.
    const std::string first = lines->size() > 0 ? (*lines)[0] : std::string();
    const std::string second = lines->size() > 1 ? (*lines)[1] : std::string();
    bool ok = true;
    // Both lines must pass. For OI with lines "3" and "17", 3 lies in 1..16 but 17 does not, so ok
    // is false and the file goes to the error folder.
    for (const std::string* l : {&first, &second}) {
        if (kind == 2) {
            ok = ok && parseShortDate(*l, d_.settings.shortDateFormat()).has_value();
        } else {
            const auto v = parseWhole(*l);
            ok = ok && v && *v >= lo && *v <= hi;
        }
    }
    if (!ok) {
        badParameters(kBadParameters);
        return;
    }
    d_.reports.order(kind, first, second, clearTotals, false);
}

void CommandFiles::freeText() {
    // Entries from an earlier text are cleared first, so each unused entry keeps lineNumber 0 and
    // stops the printing in nextFreeTextLine.
    FreeTextLines.fill(freetext{});
    const auto lines = readLines();
    if (!lines) return;
    // A cut text printed as if whole would be a failure reported as success.
    if (lines->size() > kFreeTextLines) {
        badParameters(kTooManyLines);
        return;
    }
    for (std::size_t i = 0; i < lines->size(); ++i)
        FreeTextLines[i] = {static_cast<std::int32_t>(i + 1), (*lines)[i], 0};
    // A text with lines is only opened here, and the printer's answer to the opening prints the
    // first line. An empty file is archived at once and nothing is printed.
    if (!lines->empty()) {
        d_.printerRequests.FreeTextBegin();
        return;
    }
    CmdFileActive = false;
    d_.sender.clearBuffer();
    d_.moves.Prebaci(d_.CmdFileName, 0);
    d_.main.continueIntake();
}

void CommandFiles::openDrawer() {
    // Set before sending, so a silence goes to drawerSilence and not to the service resend.
    DrawerWaiting = true;
    d_.commands.OtvoriFioku();
    d_.sender.watchReceipt();
}

void CommandFiles::failed(int choice) {
    d_.moves.PrebaciGreska(d_.CmdFileName, 0, kCommandFailed);
    // Nastavi resumes intake with the next file; any other choice stops it.
    resumeOrStop(d_.main, choice);
    CmdFileActive = false;
}

void CommandFiles::drawerAnswer(const AnswerView& a) {
    d_.sender.accept();
    DrawerWaiting = false;
    const std::string name = d_.CmdFileName;
    // Any first data byte other than 0xFF counts as the drawer opened: after 300 ms the file is
    // archived and intake resumes.
    if (a.data[0] != 0xFF) {
        d_.pause(300);
        d_.moves.Prebaci(name, 0);
        d_.main.ResumeIntake();
        CmdFileActive = false;
        return;
    }
    const int choice = d_.op.choose("Greska!", kCommandError);
    d_.sender.zeroBuffer();
    if (choice == kPonovi) {
        // The watcher took the file without regard to case; so does the retry.
        if (equalsIgnoreCase(name, "OF.sys")) openDrawer();
        return;
    }
    if (choice == kNastavi || choice == kZaustavi) failed(choice);
}

// A drawer opened twice is worse than a late answer, so the frame is not
// resent; after the usual silences the operator decides.
void CommandFiles::drawerSilence() {
    // Until the usual number of silences has passed, the watchdog is only armed again and nothing
    // is sent.
    if (!waitedOut(d_.sender)) return;
    const int choice = d_.op.choose("Greska!", kBreak);
    d_.sender.clearBuffer();
    if (choice == kPonovi) {
        openDrawer();
        return;
    }
    // Any other choice returns with DrawerWaiting still set.
    if (choice != kNastavi && choice != kZaustavi) return;
    DrawerWaiting = false;
    failed(choice);
}

void CommandFiles::givenUp() {
    // Once the command has ended, a late give-up moves no file.
    if (!CmdFileActive) return;
    toErrorFolder("\rDoslo je do greske u komunikaciji!");
}

void CommandFiles::emptyingEnded(const std::string& refusal) {
    if (!CmdFileActive) return;
    if (!refusal.empty()) {
        toErrorFolder("\r" + refusal);
        return;
    }
    archive();
    finished();
}

void CommandFiles::toErrorFolder(const std::string& description) {
    CmdFileActive = false;
    d_.moves.PrebaciGreska(d_.CmdFileName, 0, description);
    d_.main.continueIntake();
}

// A free text the printer had left open is finished without a file of its
// own (none named, or the last one already moved): nothing to move then.
void CommandFiles::archive() {
    std::error_code ec;
    if (d_.CmdFileName.empty() || !fs::exists(fs::path(d_.settings.commandFolder()) / d_.CmdFileName, ec)) return;
    d_.moves.Prebaci(d_.CmdFileName, 0);
}

void CommandFiles::finished() {
    CmdFileActive = false;
    d_.main.continueIntake();
}

void CommandFiles::printerAnswer(const PrinterAnswer& a) {
    // The echoed printer command decides the step. A report archives the file but keeps
    // CmdFileActive, so the idle status answer that follows ends the command.
    switch (a.echo()) {
        case kEchoTextBegin:
            d_.sender.clearBuffer();
            FreeTextLines[0].printed = 1;
            d_.printerRequests.FreeTextPrint(FreeTextLines[0].text);
            return;
        case kEchoTextLine: nextFreeTextLine(); return;
        case kEchoTextEnd:
            CmdFileActive = false;
            d_.sender.clearBuffer();
            archive();
            // The idle answer to this status request starts the watcher again.
            d_.printerRequests.GetStatus();
            return;
        case kEchoReport:
            d_.sender.clearBuffer();
            archive();
            d_.pause(5000);
            d_.printerRequests.GetStatus();  // the command stays active until the printer is idle
            return;
        case kEchoClearTotals:
            d_.sender.clearBuffer();
            d_.printerRequests.GetStatus();
            return;
        // Any other echo ends the command at once: the file is archived, and intake goes on after
        // 500 ms.
        default:
            CmdFileActive = false;
            d_.sender.clearBuffer();
            archive();
            d_.pause(500);
            d_.main.continueIntake();
    }
}

// The first entry that is absent or not yet printed decides: a present
// one is printed 100 ms after the last, otherwise the text ends.
void CommandFiles::nextFreeTextLine() {
    // With three lines, the opening answer prints entry 0 and the next two line answers print
    // entries 1 and 2. The third line answer then finds entry 3 empty and ends the text; with all
    // 256 entries printed the loop runs out and ends it as well.
    for (freetext& entry : FreeTextLines) {
        if (entry.lineNumber != 0 && entry.printed) continue;
        if (entry.lineNumber == 0) break;
        entry.printed = 1;
        d_.pause(100);
        d_.printerRequests.FreeTextPrint(entry.text);
        return;
    }
    d_.printerRequests.FreeTextEnd();
}

void CommandFiles::freeTextRecovery(int state) {
    // The command is active again, so the printer's answer to this line or ending comes to
    // printerAnswer. State 30 gets one line holding a space; state 31 is ended at once.
    CmdFileActive = true;
    d_.sender.clearBuffer();
    if (state == kPrinterTextOpen) d_.printerRequests.FreeTextPrint(" ");
    else d_.printerRequests.FreeTextEnd();
}

void CommandFiles::printerError(const AnswerView& a) {
    CmdFileActive = false;
    // Confirming moves the file to the error folder with an empty description and lets intake go
    // on; declining stops intake.
    const bool toErrors = d_.op.confirm("Greska!", commandErrorText(a));
    d_.sender.clearBuffer();
    if (toErrors) {
        d_.moves.PrebaciGreska(d_.CmdFileName, 0, "");
        d_.main.continueIntake();
    } else {
        d_.main.StopIntake();  // the command file stays where it is
    }
}

}  // namespace kestora
