// SPDX-License-Identifier: MIT
#include "cli/device_report.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli/output_refusal.h"
#include "console/output_file.h"
#include "engine/exit_codes.h"
#include "device/transcript.h"
#include "protocol/packets.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// Checks the name before anything is created, then hands the bytes to an OutputFile. Only a
// successful commit counts as written; each failure leaves its reason in `error`.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (const auto refusal = OutputRefusal(path, {})) {
        error = *refusal;
        return false;
    }
    std::optional<OutputFile> file = OutputFile::Create(path, error);
    if (!file) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) != bytes.size()) {
        error = "cannot write " + path;
        return false;
    }
    return file->commit(error);
}

}  // namespace

int ReportDeviceVerdict(const device::DeviceVerdict& verdict, const device::ExpectedFirmware* expected,
                        std::ostream& out) {
    // Stays empty without an expected image, so the exit code then rests on allValid() alone. The
    // null pointer passed below keeps "not compared" apart from "compared, no mismatch".
    std::vector<std::string> mismatches;
    if (expected) mismatches = device::CompareWithExpected(verdict, *expected);
    out << device::DescribeVerdict(verdict, expected ? &mismatches : nullptr) << std::flush;
    return verdict.allValid() && mismatches.empty() ? kExitOk : kExitDeviceRefused;
}

std::string VerdictText(const std::string& heading, const device::DeviceVerdict& verdict,
                        const device::ExpectedFirmware* expected, int& code) {
    std::ostringstream out;
    if (!heading.empty()) out << heading << "\n";
    code = ReportDeviceVerdict(verdict, expected, out);
    std::string text = out.str();
    // Drops one newline only, because the display adds its own to each text it prints.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool WriteReceivedFirmware(const device::DeviceVerdict& verdict, const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing directory makes create_directories return false without an error, so `ec` is
    // tested and not the result.
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    const std::filesystem::path folder(dir);
    if (verdict.bootLength && !writeFile((folder / "boot.bin").string(), verdict.boot, error)) return false;
    for (std::size_t i = 0; i < verdict.sections.size(); ++i) {
        char name[64];
        // Numbers start at 1: a first section at 0x08000000 becomes section-1-0x08000000.bin. The
        // number keeps names distinct even if two sections share an address.
        std::snprintf(name, sizeof name, "section-%zu-0x%08X.bin", i + 1, verdict.sections[i].address);
        if (!writeFile((folder / name).string(), verdict.sections[i].bytes, error)) return false;
    }
    return true;
}

std::unique_ptr<TranscriptWriter> TranscriptWriter::Create(const std::string& path,
                                                           const std::vector<std::string>& inputs, std::string& error) {
    if (const auto refusal = OutputRefusal(path, inputs)) {
        error = *refusal;
        return nullptr;
    }
    std::FILE* file = OpenGrowingFile(path, error);
    if (!file) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TranscriptWriter>(new TranscriptWriter(path, file));
}

TranscriptWriter::~TranscriptWriter() {
    if (file_) std::fclose(file_);
}

// The first record sets the origin, so its own time counts as zero. Must not be called after
// finish(), which leaves `file_` null.
void TranscriptWriter::write(const device::PacketRecord& record) {
    std::lock_guard lock(mutex_);
    if (!started_) {
        origin_ = record.at;
        started_ = true;
    }
    const std::string line = device::TranscriptLine(record, origin_) + '\n';
    // A failure is only remembered here and never cleared, so finish() reports a lost line even if
    // later writes succeed.
    if (std::fputs(line.c_str(), file_) == EOF || std::fflush(file_) != 0) failed_ = true;
}

bool TranscriptWriter::finish(std::string& error) {
    std::lock_guard lock(mutex_);
    const bool closed = std::fclose(file_) == 0;
    // fclose ends the stream even when it fails; the null keeps the destructor from closing it
    // twice.
    file_ = nullptr;
    if (failed_ || !closed) {
        error = "cannot write " + path_ + ": a write failed";
        return false;
    }
    return true;
}

}  // namespace tavrin::cli
