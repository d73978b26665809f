// SPDX-License-Identifier: MIT
#include "cli/json_event_window.h"

#include <algorithm>
#include <cmath>

#include "cli/json_text.h"
#include "engine/time_left.h"
#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// Keys in the order the README gives them: the event and its port first.
using json = nlohmann::ordered_json;

// Milliseconds are plenty, and keep the lines short.
double seconds(double s) { return std::round(std::max(0.0, s) * 1000) / 1000; }

// What the download sends of the image: the boot section, then every
// section's bytes. The bar's range (the Size packet's value) counts the
// section table too, and so never quite fills.
std::uint64_t imageBytes(const DownloadPlan& plan) { return std::uint64_t(plan.bootLength) + plan.dataBytes; }

json textOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

}  // namespace

JsonEventWindow::JsonEventWindow(ConsoleDisplay& display, Clock& clock, std::string label, std::string portName)
    : PortView(std::move(portName)), display_(display), clock_(clock), label_(std::move(label)), bar_(clock) {}

void JsonEventWindow::emit(const char* kind, json fields, bool latestOnly) {
    json event = {{"event", kind}, {"port", label_}};
    // The label is the name escaped; a name that is not UTF-8 keeps its bytes.
    PutHexOfText(event, "port", portName());
    event.update(fields);
    const std::string line = JsonText(event, -1);
    if (latestOnly) {
        display_.latestLine(label_, line);
    } else {
        display_.line(line);
    }
}

void JsonEventWindow::imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan,
                                   const DownloadEngine& engine) {
    std::lock_guard lock(mutex_);
    const bool loaded = load.status == LoadStatus::Loaded;
    json event = {{"device", portName()}};
    PutHexOfText(event, "device", portName());
    event["image"] = image;
    PutHexOfText(event, "image", image);
    event.update(json{{"product", nullptr},
                      {"product_hex", nullptr},
                      {"sequence", nullptr},
                      {"total_bytes", nullptr},
                      {"estimated_seconds", nullptr}});
    if (loaded) {
        plan_ = plan;
        engine_ = &engine;
        bar_.beginStart(plan);
        bar_.follow(plan, engine);
        event["product"] = DecodedProductText(load.product);  // GB18030 where it is not UTF-8
        event["product_hex"] = HexBytes(load.product);
        event["sequence"] = DownloadPathName(plan.path);
        event["total_bytes"] = imageBytes(plan);
        event["estimated_seconds"] = seconds(plan.estimatedSeconds);
    }
    started_ = lastProgress_ = clock_.now();
    emit("start", std::move(event));
}

void JsonEventWindow::emitProgress(Clock::TimePoint now) {
    if (!engine_) return;
    const std::uint64_t total = imageBytes(plan_);
    const bool pastBoot = plan_.path != DownloadPath::Boot || bar_.phase() == ProgressPhase::Main;
    const std::uint64_t sent = std::min<std::uint64_t>(total, (pastBoot ? plan_.bootLength : 0) + bar_.phaseSent());
    lastProgress_ = now;
    const int percent = bar_.percent();  // first: it brings the time left up to now
    emit("progress",
         {{"sent_bytes", sent},
          {"total_bytes", total},
          {"elapsed_seconds", seconds(std::chrono::duration<double>(now - started_).count())},
          {"remaining_seconds", seconds(bar_.secondsLeft())},
          {"percent", percent},
          {"phase", progressPhaseName(bar_.phase())}},
         true);
}

void JsonEventWindow::refresh() {
    std::lock_guard lock(mutex_);
    // Refreshes come every kRefreshPeriod: the one that would leave more than
    // kProgressEvery since the last event sends one.
    const Clock::TimePoint now = clock_.now();
    if (now - lastProgress_ >= kProgressEvery - kRefreshPeriod) emitProgress(now);
}

void JsonEventWindow::statusText(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (text == lastStatus_) return;
    lastStatus_ = text;
    emit("status", {{"text", text}});
}

void JsonEventWindow::progress(const ProgressReport& report) {
    std::lock_guard lock(mutex_);
    bar_.report(report);
    emitProgress(clock_.now());
}

void JsonEventWindow::report(const std::string& text) { display_.message(text); }

void JsonEventWindow::finished(const RunEnd& end) {
    std::lock_guard lock(mutex_);
    // A complete download's last progress event is its only one at 100 %.
    const bool complete = end.outcome == Outcome::Complete;
    bar_.end(complete);
    if (complete) emitProgress(clock_.now());
    json event = {{"outcome", OutcomeName(end.outcome)}, {"message", end.message}, {"reason", textOrNull(end.reason)}};
    PutHexOfText(event, "reason", end.reason);
    event.update(json{{"reason_code", textOrNull(end.reasonCode)}, {"exit_code", end.exitCode}});
    emit("end", std::move(event));
    engine_ = nullptr;  // nothing more to follow
}

}  // namespace tavrin::cli
