/*
 * QuietShop owns one of each null port below, gathers their addresses into a Ports value and
 * builds the App on them in a temporary working folder that workingFolder fills with the four
 * subfolders and a configuration file. The constructor then runs Form1's activation through
 * app->entry, so the bridge is already activated when a benchmark first touches it. Nothing here
 * reaches hardware, the network or a person; the only real effects are the files App writes inside
 * the folder.
 */
#pragma once
// Ports for the benchmarks: they accept everything and show nothing, and
// the clock is virtual (its pauses only move it on).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/app.h"

namespace kestora::bench {

// now() always returns the same moment, so only elapsedMs and pausedMs show the passing of time;
// both grow by every pause.
struct VirtualClock : Clock {
    LocalDateTime now() override { return {2026, 12, 10, 10, 0, 0, 0}; }
    void pause(int ms) override {
        elapsedMs += ms;
        pausedMs += ms;
    }
    long long elapsedMs = 0;
    long long pausedMs = 0;
};
// between always returns the lower bound, so each random choice takes its lowest option and runs
// repeat exactly.
struct FixedRandom : Random {
    void seed() override {}
    int between(int lo, int) override { return lo; }
};
// Any port name opens; isOpen follows open and close, and written bytes are dropped.
struct NullSerial : SerialPort {
    void open(const std::string&) override { open_ = true; }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    void write(const Bytes&) override {}
    bool open_ = false;
};
// connected is always false, so a TCP link never shows as up.
struct NullTcp : TcpClient {
    void connectTo(const std::string&, int, int) override {}
    bool connected() const override { return false; }
    void disconnect() override {}
    void write(const Bytes&) override {}
};
struct NullSystemClock : SystemClock {
    void setLocal(const LocalDateTime&) override {}
};
// Every dialog gets answer 0 and every yes/no question gets no.
struct SilentOperator : OperatorPort {
    DialogAnswer showDialog(const DialogView&) override { return 0; }
    void closeDialog() override {}
    void showInstructions(const std::string&, const std::vector<std::string>&) override {}
    bool askYesNo(const std::string&, const std::string&, const std::string&, const std::string&) override { return false; }
    void showError(const std::string&) override {}
};
struct NullView : ViewPort {
    void sync() override {}
    void showModal(WindowId) override {}
    void closeWindow(WindowId) override {}
    bool hideToTray() override { return false; }
    void restoreFromTray() override {}
    void quit() override {}
};


// A temporary working folder with the four folders and a configuration for
// the model on COM1.
inline std::filesystem::path workingFolder(int model, const std::string& extraConfig = "") {
    namespace fs = std::filesystem;
    // mkdtemp replaces the trailing XXXXXX in the buffer itself and creates the folder, which is
    // why it needs the string's writable data.
    std::string tmpl = (fs::temp_directory_path() / "kestora-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    const fs::path dir = tmpl;
    for (const char* f : {"Bon", "UKasu", "IzKase", "Arhiva"}) fs::create_directories(dir / f);
    // extraConfig follows the fixed keys, so its lines belong to the same [Konfiguracija] section.
    std::ofstream(dir / kConfigFileName)
        << "[Konfiguracija]\nBon=" << (dir / "Bon").string() << "\nKomanda=" << (dir / "UKasu").string()
        << "\nGreska=" << (dir / "IzKase").string() << "\nArhiva=" << (dir / "Arhiva").string()
        << "\nDuzina=33\nPort=1\nModel=" << model << "\nIBFM=123456\nKonekcija=0\nIP=\nZaokruzi=0\nTray=0\nIsprazniBonFolder=0\n"
        << extraConfig;
    return dir;
}

// The whole bridge on ports that accept everything, activated on the model in
// a temporary working folder (removed at the end).
struct QuietShop {
    explicit QuietShop(int model = 1, const std::string& extraConfig = "") : dir(workingFolder(model, extraConfig)) {
        // The pointers refer to this object's own members, so Ports must be filled before App is
        // constructed with it.
        ports = {&clock, &random, &serial, &tcp, &systemClock, &op, &view};
        app = std::make_unique<App>(ports, dir);
        app->entry([this] { app->Form1.FormActivate(); });
    }
    // The App is destroyed before its folder is removed; the error_code form keeps a failed
    // removal from throwing out of the destructor.
    ~QuietShop() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A copy would share the original App and its pointers to the original's ports.
    QuietShop(const QuietShop&) = delete;
    QuietShop& operator=(const QuietShop&) = delete;

    std::filesystem::path dir;
    VirtualClock clock;
    FixedRandom random;
    NullSerial serial;
    NullTcp tcp;
    NullSystemClock systemClock;
    SilentOperator op;
    NullView view;
    Ports ports;
    std::unique_ptr<App> app;
};

}  // namespace kestora::bench
