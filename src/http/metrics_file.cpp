/*
 * Finds the metrics file named in the configuration and keeps rewriting it with metricsText. The
 * first write comes as soon as the event loop runs, and later writes come every 15 s. A failed
 * write is reported once, and reported again only after a write has succeeded in between.
 */
#include "metrics_file.h"

#include "app/app.h"
#include "base/config.h"
#include "base/durable_file.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "remote/metrics_text.h"

namespace kestora::http {

namespace fs = std::filesystem;

// Returns an empty path when MetricsFajl is missing or blank. A relative name hangs off the
// working folder: metrics/k.prom becomes workdir/metrics/k.prom.
fs::path MetricsFile::configured(const fs::path& workdir) {
    const std::string name = trim(IniFile::load(workdir / kConfigFileName).get(kConfigSection, "MetricsFajl").value_or(""));
    if (name.empty()) return {};
    const fs::path p = name;
    return p.is_absolute() ? p : workdir / p;
}

MetricsFile::MetricsFile(App& app, fs::path file, QObject* parent) : QObject(parent), app_(app), file_(std::move(file)) {
    connect(&timer_, &QTimer::timeout, this, [this] { write(); });
    timer_.start(15000);
    // Writes once right away instead of waiting 15 s for the first tick.
    QTimer::singleShot(0, this, [this] { write(); });
}

void MetricsFile::write() {
    std::error_code ec;
    if (durable::writeFile(file_, metricsText(app_), ec)) {
        said_ = false;
        return;
    }
    // said_ is cleared only by a successful write, so a run of failures gives one notice.
    if (said_) return;  // said once, until it works again
    said_ = true;
    app_.op.notifyOnly("the metrics file " + file_.string() + " could not be written: " + ec.message());
}

}  // namespace kestora::http
