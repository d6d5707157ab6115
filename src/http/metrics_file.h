#pragma once
// With the HTTP server off, the metrics go to a file for node_exporter's
// textfile collector (MetricsFajl in Konfiguracija.dat), rewritten every
// 15 s under a fresh name and renamed, so the collector never reads half.
#include <QObject>
#include <QTimer>
#include <filesystem>

namespace kestora {

class App;

namespace http {

class MetricsFile : public QObject {
public:
    // The file MetricsFajl names (relative to the working folder), or empty.
    static std::filesystem::path configured(const std::filesystem::path& workdir);
    MetricsFile(App& app, std::filesystem::path file, QObject* parent = nullptr);
    void write();

private:
    App& app_;
    std::filesystem::path file_;
    QTimer timer_;
    bool said_ = false;
};

}  // namespace http
}  // namespace kestora
