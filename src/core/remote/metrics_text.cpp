/*
 * Renders the bridge's health in the Prometheus text exposition format. Exposition::family writes
 * each metric's HELP and TYPE header, followed by its samples. Every value is read from the App at
 * call time: its Metrics counters, the device link state, the operator's waiting question, the
 * contents of the input folders and whether the intake timer runs. Each call is therefore a fresh
 * snapshot, and nothing is kept between calls.
 */
#include "remote/metrics_text.h"

#include <cstdio>
#include <filesystem>

#include "app/app.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

// Collects the exposition text. family must come before that family's samples, and text moves the
// buffer out, so it is read once at the end.
class Exposition {
public:
    void family(const char* name, const char* type, const char* help) {
        out_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    void sample(const std::string& name, double value, const std::string& labels = "") {
        char buf[64];
        // %.17g prints a double with enough digits to read back the same value, and whole counters
        // print without a decimal point, so 42 stays 42.
        std::snprintf(buf, sizeof buf, "%.17g", value);
        out_ += name + (labels.empty() ? "" : "{" + labels + "}") + " " + buf + "\n";
    }
    std::string text() && { return std::move(out_); }

private:
    std::string out_;
};

// A label value with \, " and line ends escaped.
std::string label(const std::string& v) {
    std::string out;
    for (const char c : v) {
        // Backslash, double quote and newline are the characters the exposition format escapes
        // inside a quoted label value; every other byte passes through.
        if (c == '\\' || c == '"') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

double filesIn(const std::string& folder, bool receipts) {
    double n = 0;
    std::error_code ec;
    // The error_code overloads end the loop on a missing or unreadable folder instead of throwing,
    // and the count so far is returned, which is 0 when the folder cannot be opened.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names starting with a dot are not counted.
        if (name.empty() || name[0] == '.') continue;
        if (receipts) {
            std::string ext = it->path().extension().string();
            // The extension is lowered, so .BON and .Bon count as receipts too; for the commands
            // folder every non-dot entry counts.
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".bon") continue;
        }
        ++n;
    }
    return n;
}

}  // namespace

std::string metricsText(const App& app) {
    const Metrics& m = app.metrics;
    Exposition e;
    e.family("kestora_up", "gauge", "1 while the bridge runs.");
    e.sample("kestora_up", 1);
    e.family("kestora_build_info", "gauge", "The program's version and the configured device model.");
    const std::string caption = kProductCaption;
    // The version is the caption's text after its last 'v'; with no 'v', rfind gives npos and npos
    // + 1 wraps to 0, so the whole caption is used.
    e.sample("kestora_build_info", 1,
             "version=\"" + label(caption.substr(caption.rfind('v') + 1)) + "\",model=\"" +
                 std::to_string(app.settings.Model) + "\"");
    e.family("kestora_device_link_up", "gauge", "1 while the link to the device is open.");
    // Any link state other than Open reads as 0.
    e.sample("kestora_device_link_up", app.link.state() == DeviceLink::State::Open ? 1 : 0);
    e.family("kestora_device_link_lost_total", "counter", "Times the link to the device was lost.");
    e.sample("kestora_device_link_lost_total", static_cast<double>(m.linkLost));
    e.family("kestora_receipts_total", "counter", "Receipts done with, by outcome.");
    e.sample("kestora_receipts_total", static_cast<double>(m.printed), "outcome=\"printed\"");
    e.sample("kestora_receipts_total", static_cast<double>(m.refused), "outcome=\"refused\"");
    e.sample("kestora_receipts_total", static_cast<double>(m.interrupted), "outcome=\"interrupted\"");
    e.family("kestora_frames_sent_total", "counter", "Frames written to the device.");
    e.sample("kestora_frames_sent_total", static_cast<double>(m.framesSent));
    e.family("kestora_resends_total", "counter", "Frames sent again after a silence.");
    e.sample("kestora_resends_total", static_cast<double>(m.resends));
    e.family("kestora_stale_answers_total", "counter", "Late answers of earlier frames, dropped.");
    e.sample("kestora_stale_answers_total", static_cast<double>(m.staleAnswers));
    e.family("kestora_watchdog_breaks_total", "counter", "Times the answer watchdog ran out waiting for the device.");
    e.sample("kestora_watchdog_breaks_total", static_cast<double>(m.watchdogBreaks));
    const auto q = app.loggedOperator.question();
    e.family("kestora_question_pending", "gauge", "1 while a question waits for the operator.");
    e.sample("kestora_question_pending", q ? 1 : 0);
    e.family("kestora_question_pending_seconds", "gauge", "How long the waiting question has waited.");
    e.sample("kestora_question_pending_seconds",
             q ? std::chrono::duration<double>(std::chrono::steady_clock::now() - q->since).count() : 0);
    e.family("kestora_files_waiting", "gauge", "Files waiting in an input folder.");
    e.sample("kestora_files_waiting", filesIn(app.settings.receiptFolder(), true), "folder=\"receipts\"");
    e.sample("kestora_files_waiting", filesIn(app.settings.commandFolder(), false), "folder=\"commands\"");
    e.family("kestora_intake_on", "gauge", "1 while the bridge takes files from its folders.");
    e.sample("kestora_intake_on", app.Form1.Timer.enabled() ? 1 : 0);
    e.family("kestora_last_receipt_timestamp_seconds", "gauge", "When the last receipt was done with (unix time).");
    e.sample("kestora_last_receipt_timestamp_seconds", m.lastReceiptAt);
    e.family("kestora_receipt_duration_seconds", "histogram", "From a receipt taken until it was done with.");
    // One bucket sample per upper bound in kBuckets, each labelled with that bound printed by %g.
    for (std::size_t i = 0; i < Metrics::kBuckets.size(); ++i) {
        char le[32];
        std::snprintf(le, sizeof le, "%g", Metrics::kBuckets[i]);
        e.sample("kestora_receipt_duration_seconds_bucket", static_cast<double>(m.buckets[i]), std::string("le=\"") + le + "\"");
    }
    // The +Inf bucket and the _count line below both take the number of recorded durations,
    // because a histogram's last bucket must equal its count.
    e.sample("kestora_receipt_duration_seconds_bucket", static_cast<double>(m.durations), "le=\"+Inf\"");
    e.sample("kestora_receipt_duration_seconds_sum", m.durationSum);
    e.sample("kestora_receipt_duration_seconds_count", static_cast<double>(m.durations));
    return std::move(e).text();
}

}  // namespace kestora
