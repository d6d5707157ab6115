// kestora: the bridge between the point-of-sale application and the fiscal
// device. Windows by default; --headless for a terminal operator; --demo
// against the built-in device simulator, without hardware.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <sys/prctl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/instance_lock.h"
#include "app/uputstvo.h"
#include "base/models.h"
#include "demo.h"
#include "gui_front_end.h"
#include "headless_front_end.h"
#include "http_server.h"
#include "read_articles.h"
#include "metrics_file.h"
#include "support_bundle.h"
#include "systemd_notify.h"
#include "screenshots.h"

namespace {

// Filled in by main from the command line. workdir starts as the folder the program was started
// in, and the later of --workdir and --user-folder wins.
struct Options {
    bool headless = false;
    std::filesystem::path workdir = std::filesystem::current_path();
    std::string screenshots;
    bool demo = false;
    int model = 0;  // --model given with --demo; 0: model 1
    std::string http;  // --http ADDR:PORT for this run
    std::string bundle;  // --support-bundle FILE.tar.gz
    bool readArticles = false;
};

// Global so that run() can read the --http override without having it passed in.
Options options;

void usage(std::ostream& out) {
    out << "usage: kestora [--headless] [--no-set-clock] [--workdir DIR] [--http ADDR:PORT]\n"
           "       kestora --demo [--model N] [--headless] [--workdir DIR]\n"
           "       kestora --support-bundle FILE.tar.gz [--workdir DIR]\n"
           "       kestora --read-articles [--workdir DIR]\n"
           "       kestora --screenshots DIR [--workdir DIR]\n"
           "  --headless        no windows: dialogs on standard output, answers and console\n"
           "                    commands on standard input (a service closes it)\n"
           "  --workdir DIR     the working folder: Konfiguracija.dat, artikli.dat, kestora.log\n"
           "                    (default: the current folder)\n"
           "  --user-folder     the working folder ~/.local/share/kestora, made when missing\n"
           "                    (the desktop entry's)\n"
           "  --no-set-clock    print the printer's clock as [sat] YYYY-MM-DD HH:MM:SS\n"
           "                    instead of setting the computer's\n"
           "  --http ADDR:PORT  the HTTP server's address for this run (port 0: any free port)\n"
           "  --demo            against the built-in device simulator in DIR/kestora-demo\n"
           "  --model N         the simulated device: 1 Vireo, 2 Ostra, 3 Ostra(Novi), 4 Orvo Tavor, 5 Belvia\n"
           "  --support-bundle  what support needs in one file (the token blanked), then exit\n"
           "  --screenshots DIR the six windows as PNG files, then exit\n"
           "  --read-articles   read the device's article memory into artikli.dat (a service's\n"
           "                    first run), then exit\n"
           "  --help, --version\n";
}

// The working folder of a person's own bridge (the desktop entry's):
// $XDG_DATA_HOME/kestora, or ~/.local/share/kestora; made when missing.
std::filesystem::path userFolder() {
    // An empty XDG_DATA_HOME or HOME counts as unset, and with neither set the current folder is
    // the base. A failure to create the folder is ignored here; main then finds no folder and
    // stops with code 2.
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = data && *data ? std::filesystem::path(data)
                                       : home && *home ? std::filesystem::path(home) / ".local" / "share"
                                                       : std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::create_directories(base / "kestora", ec);
    return base / "kestora";
}

// A command line the program cannot run: what is wrong, then the usage.
int refuse(const std::string& why) {
    // Exit code 2 marks a command line that cannot be run.
    std::cerr << "kestora: " << why << "\n";
    usage(std::cerr);
    return 2;
}

bool hasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Windows need a display; without one the demo runs headless.
bool displayAvailable() { return hasEnv("DISPLAY") || hasEnv("WAYLAND_DISPLAY") || hasEnv("QT_QPA_PLATFORM"); }

// One bridge per working folder and per folder it works in. False (the
// reason said on standard error, and in a window when there are windows)
// when another bridge holds one of them.
bool lockFolders(kestora::InstanceLock& lock, const std::filesystem::path& workdir, bool windows, int argc,
                 char** argv) {
    // The working folder is always locked. The four folders from the configuration are added only
    // when it parses. Folders are tried in order, and the first refusal ends the check.
    std::vector<std::pair<std::filesystem::path, std::string>> folders{{workdir, "working folder"}};
    try {
        const kestora::ConfigRecord c = kestora::ConfigFile(workdir / kestora::kConfigFileName).load();
        folders.insert(folders.end(), {{c.Bon, "receipt folder"},
                                       {c.Komanda, "command folder"},
                                       {c.Greska, "error folder"},
                                       {c.Arhiva, "archive folder"}});
    } catch (const std::exception&) {
        // An unreadable configuration is reported by the bridge itself.
    }
    std::string why;
    for (const auto& [folder, what] : folders) {
        if (lock.take(folder, what, why)) continue;
        std::cerr << "kestora: " << why << "; this one does not start\n";
        // A QApplication is made only for this message box, because none exists yet at this point;
        // it is destroyed on return.
        if (windows) {
            QApplication app(argc, argv);
            QMessageBox::critical(nullptr, "Kestora", QString::fromStdString(why + "."));
        }
        return false;
    }
    return true;
}

// The front end's event loop, with the simulated device behind it in the demo.
template <class FrontEnd>
int run(const std::filesystem::path& workdir, kestora::gui::DemoDevice* device) {
    // In the demo the simulated device provides the ports; otherwise the default LinkPorts are
    // used. The device is attached before start.
    FrontEnd fe(workdir, device ? device->ports() : kestora::gui::LinkPorts{});
    if (device) device->attach(fe.runtime());
    fe.start();
    // Ready once activation (queued first by start) has run.
    kestora::gui::SystemdNotify systemd(fe.app());
    // Posted after start, so the event loop reaches it only after the activation that start
    // queued.
    QTimer::singleShot(0, &systemd, [&systemd] { systemd.ready(); });
    std::unique_ptr<kestora::http::Server> server;
    std::string why;
    // A server is built only when options returns a value. A refusal with a reason goes to the
    // operator, while a plain "turned off" says nothing.
    if (const auto o = kestora::http::options(workdir, options.http, why))
        server = std::make_unique<kestora::http::Server>(fe.app(), workdir, *o);
    else if (!why.empty())
        fe.app().op.notifyOnly(why);
    // No server to scrape: the metrics go to a file when one is named.
    std::unique_ptr<kestora::http::MetricsFile> metrics;
    const std::filesystem::path metricsFile = kestora::http::MetricsFile::configured(workdir);
    // The file is used when there is no server, or when the server failed to listen and reports
    // port 0.
    if ((!server || server->port() == 0) && !metricsFile.empty())
        metrics = std::make_unique<kestora::http::MetricsFile>(fe.app(), metricsFile);
    // The front end's event loop runs until it quits. metrics and server, declared after fe, are
    // destroyed before it on return.
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Timers wake on time: the kernel's default slack of 50 us is the
    // program's to give up.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Options& o = options;
    // Arguments are read left to right. --help and --version exit at once, so anything after them
    // goes unchecked. An option that takes a value and comes last is refused.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = a == "--workdir" || a == "--screenshots" || a == "--http" || a == "--support-bundle" ||
                            a == "--model";
        if (valued && i + 1 >= argc) return refuse(a + " needs a value");
        if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        }
        if (a == "--version") {
            const std::string caption = kestora::kProductCaption;
            std::cout << "kestora " << caption.substr(caption.rfind('v') + 1) << "\n";
            return 0;
        }
        if (a == "--headless") o.headless = true;
        else if (a == "--no-set-clock") kestora::gui::PosixSystemClock::printOnly = true;
        else if (a == "--workdir") o.workdir = argv[++i];
        else if (a == "--screenshots") o.screenshots = argv[++i];
        else if (a == "--demo") o.demo = true;
        else if (a == "--read-articles") o.readArticles = o.headless = true;
        else if (a == "--user-folder") o.workdir = userFolder();
        else if (a == "--http") o.http = argv[++i];
        else if (a == "--support-bundle") o.bundle = argv[++i];
        else if (a == "--model") {
            const std::string n = argv[++i];
            // A value longer than one character becomes -1. A single character becomes its
            // distance from '0', so "3" gives 3, and validModel decides the rest.
            o.model = n.size() == 1 ? n[0] - '0' : -1;
            if (!kestora::validModel(o.model)) return refuse("--model takes 1 to 5, not " + n);
        } else return refuse("unknown option " + a);
    }
    // Checked after all arguments, so the order of --model and --demo does not matter.
    if (o.model != 0 && !o.demo) return refuse("--model is for --demo");
    // Windows need a display: say so instead of Qt's abort.
    if (!o.headless && !o.demo && o.bundle.empty() && !displayAvailable())
        return refuse("no display (DISPLAY and WAYLAND_DISPLAY are not set): run it from a desktop session, or with "
                      "--headless");
    std::error_code ec;
    // The error-code form counts a path that cannot be examined as missing instead of throwing.
    if (!std::filesystem::is_directory(o.workdir, ec)) {
        std::cerr << "kestora: working folder " << o.workdir << " does not exist\n";
        return 2;
    }

    // Needs no lock and no Qt application, so it runs while a bridge is working and reads that
    // bridge's status.
    if (!o.bundle.empty()) return kestora::http::writeSupportBundle(o.workdir, o.bundle);

    if (o.demo) {
        // Without --model the demo uses model 1.
        const int model = o.model ? o.model : 1;
        std::filesystem::path folder;
        try {
            // The folder it returns becomes the working folder; locks are taken on it, not on
            // --workdir.
            folder = kestora::gui::prepareDemoFolder(o.workdir, model);
        } catch (const std::exception& e) {
            std::cerr << "kestora: the demo folder could not be set up: " << e.what() << "\n";
            return 1;
        }
        // Without a display the demo falls back to headless instead of refusing.
        const bool headless = o.headless || !displayAvailable();
        kestora::InstanceLock lock;
        // Exit code 3 means another bridge holds one of the folders.
        if (!lockFolders(lock, folder, !headless, argc, argv)) return 3;
        std::cerr << "kestora: demo with a simulated " << kestora::modelInfo(model).name << " (model " << model
                  << ") in " << folder.string() << "\n"
                  << "kestora: drop more receipts (*.bon) into " << (folder / "Bon").string()
                  << "; what the device prints goes to " << (folder / kestora::gui::kDemoJournalFile).string() << "\n";
        if (headless) {
            // Declared first, so the application outlives the device and the front end made after
            // it.
            QCoreApplication app(argc, argv);
            kestora::gui::DemoDevice device(model, folder);
            return run<kestora::headless::HeadlessFrontEnd>(folder, &device);
        }
        QApplication app(argc, argv);
        QApplication::setApplicationName("Kestora");
        kestora::gui::DemoDevice device(model, folder);
        return run<kestora::gui::GuiFrontEnd>(folder, &device);
    }

    kestora::InstanceLock lock;
    // Screenshots take no lock, so they can be made while a bridge runs on the same folder. The
    // refusal is shown in a window only when windows are possible.
    if (o.screenshots.empty() && !lockFolders(lock, o.workdir, !o.headless && displayAvailable(), argc, argv)) return 3;
    // Reached only after the folders are locked, like a normal run.
    if (o.readArticles) {
        QCoreApplication app(argc, argv);
        return kestora::headless::readArticles(o.workdir);
    }
    if (o.headless) {
        QCoreApplication app(argc, argv);
        return run<kestora::headless::HeadlessFrontEnd>(o.workdir, nullptr);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestora");
    if (!o.screenshots.empty()) {
        kestora::gui::GuiFrontEnd fe(o.workdir);
        const int n = kestora::gui::writeScreenshots(fe, QString::fromStdString(o.screenshots));
        std::cout << n << " screenshots written to " << o.screenshots << "\n";
        // Exactly six windows are expected; any other count exits with 1.
        return n == 6 ? 0 : 1;
    }
    // The default: windows on a display, without the simulator.
    return run<kestora::gui::GuiFrontEnd>(o.workdir, nullptr);
}
