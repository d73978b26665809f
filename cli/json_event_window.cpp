// SPDX-License-Identifier: MIT
#include "cli/json_event_window.h"

#include <algorithm>
#include <cmath>

#include "cli/json_text.h"
#include "run/progress_bar_model.h"
#include "run/start_record.h"
#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// Keys in the order the README gives them: the event and its port first.
using json = nlohmann::ordered_json;

// Milliseconds are plenty, and keep the lines short.
double seconds(double s) { return std::round(std::max(0.0, s) * 1000) / 1000; }

// Keeps the key in the event with null for an empty text, so a reader finds the same keys whether
// or not there was something to say.
json textOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

}  // namespace

JsonEventWindow::JsonEventWindow(ConsoleDisplay& display, Clock& clock, std::string label, std::string portName)
    : PortView(std::move(portName)), display_(display), clock_(clock), label_(std::move(label)) {}

// Builds one event with its kind and port first. The keys of `fields` follow in their own order,
// because ordered_json keeps insertion order.
void JsonEventWindow::emit(const char* kind, json fields, bool latestOnly) {
    json event = {{"event", kind}, {"port", label_}};
    // The label is the name escaped; a name that is not UTF-8 keeps its bytes.
    PutHexOfText(event, "port", portName());
    // A key in `fields` that is already in the event would overwrite it, so callers must not reuse
    // `event` or `port`.
    event.update(fields);
    // The dump escapes line breaks inside strings, so with -1 one event is exactly one line.
    const std::string line = JsonText(event, -1);
    if (latestOnly) {
        display_.latestLine(label_, line);
    } else {
        display_.line(line);
    }
}

void JsonEventWindow::imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan) {
    std::lock_guard lock(mutex_);
    const bool loaded = load.status == LoadStatus::Loaded;
    json event = {{"device", portName()}};
    PutHexOfText(event, "device", portName());
    event["image"] = image;
    PutHexOfText(event, "image", image);
    // The nulls fix the keys and their places before the image is looked at: a refused image's
    // event still carries all five, and the assignments below only replace values.
    event.update(json{{"product", nullptr},
                      {"product_hex", nullptr},
                      {"sequence", nullptr},
                      {"total_bytes", nullptr},
                      {"estimated_seconds", nullptr}});
    if (loaded) {
        following_ = true;
        event["product"] = DecodedProductText(load.product);  // GB18030 where it is not UTF-8
        event["product_hex"] = HexBytes(load.product);
        event["sequence"] = DownloadPathName(plan.path);
        event["total_bytes"] = ImageBytesSent(plan);
        event["estimated_seconds"] = seconds(plan.estimatedSeconds);
    }
    // Elapsed times count from here, and so does the wait for the first time-driven progress
    // event.
    started_ = lastProgress_ = clock_.now();
    emit("start", std::move(event));
}

// The caller holds mutex_. Block events move lastProgress_ too, so refreshes only fill the gaps
// between blocks.
void JsonEventWindow::emitProgress(const RunProgress& progress, Clock::TimePoint now) {
    if (!following_) return;
    lastProgress_ = now;
    // An unknown remaining time goes out as 0, not null.
    emit("progress",
         {{"sent_bytes", progress.imageSent},
          {"total_bytes", progress.imageTotal},
          {"elapsed_seconds", seconds(std::chrono::duration<double>(now - started_).count())},
          {"remaining_seconds", seconds(progress.secondsLeft.value_or(0))},
          {"percent", progress.percent()},
          {"phase", progressPhaseName(progress.phase)}},
         true);
}

void JsonEventWindow::statusText(const std::string& text) {
    std::lock_guard lock(mutex_);
    // A repeated status sends nothing. lastStatus_ starts empty, so an empty first status is
    // dropped as well.
    if (text == lastStatus_) return;
    lastStatus_ = text;
    emit("status", {{"text", text}});
}

void JsonEventWindow::progress(const RunProgress& progress) {
    std::lock_guard lock(mutex_);
    const Clock::TimePoint now = clock_.now();
    switch (progress.cause) {
        case ProgressCause::Bytes: break;
        // Refreshes come every kRefreshPeriod: the one that would leave more
        // than kProgressEvery since the last event sends one.
        case ProgressCause::Time:
            // The limit is 1000 - 250 = 750 ms. A refresh 700 ms after the last event is skipped,
            // as the next is due at 950; one at 760 ms sends, as the next would come at 1010.
            if (now - lastProgress_ < kProgressEvery - kRefreshPeriod) return;
            break;
        case ProgressCause::End:
            // A run that stopped short sends no closing progress; its `end` event tells how it
            // went.
            if (progress.fraction < 1) return;
            break;
    }
    emitProgress(progress, now);
}

// Takes no lock, as it touches nothing that mutex_ guards.
void JsonEventWindow::report(const std::string& text) { display_.message(text); }

void JsonEventWindow::finished(const RunEnd& end) {
    std::lock_guard lock(mutex_);
    json event = {{"outcome", OutcomeName(end.outcome)}, {"message", end.message}, {"reason", textOrNull(end.reason)}};
    // Added before the update below, so that `reason_hex` stands right after `reason`.
    PutHexOfText(event, "reason", end.reason);
    event.update(json{{"reason_code", textOrNull(end.reasonCode)}, {"exit_code", end.exitCode}});
    emit("end", std::move(event));
    following_ = false;  // nothing more to follow
}

}  // namespace tavrin::cli
