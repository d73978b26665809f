#include "cli/device_report.h"

#include <cstdio>
#include <filesystem>

#include "cli/exit_codes.h"
#include "device/transcript.h"
#include "protocol/packets.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::ostream& errors) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file.flush()) {
        errors << ShownText(path.string()) << ": cannot be written\n";
        return false;
    }
    return true;
}

}  // namespace

int ReportDeviceVerdict(const device::DeviceVerdict& verdict, const device::ExpectedFirmware* expected,
                        std::ostream& out) {
    std::vector<std::string> mismatches;
    if (expected) mismatches = device::CompareWithExpected(verdict, *expected);
    out << device::DescribeVerdict(verdict, expected ? &mismatches : nullptr) << std::flush;
    return verdict.allValid() && mismatches.empty() ? kExitOk : kExitDeviceRefused;
}

bool WriteReceivedFirmware(const device::DeviceVerdict& verdict, const std::string& dir, std::ostream& errors) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        errors << ShownText(dir) << ": " << ec.message() << "\n";
        return false;
    }
    bool ok = true;
    if (verdict.bootLength) ok = writeFile(std::filesystem::path(dir) / "boot.bin", verdict.boot, errors) && ok;
    for (std::size_t i = 0; i < verdict.sections.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "section-%zu-0x%08X.bin", i + 1, verdict.sections[i].address);
        ok = writeFile(std::filesystem::path(dir) / name, verdict.sections[i].bytes, errors) && ok;
    }
    return ok;
}

std::unique_ptr<TranscriptWriter> TranscriptWriter::Create(const std::string& path) {
    auto writer = std::make_unique<TranscriptWriter>();
    writer->file_.open(path, std::ios::trunc);
    if (!writer->file_) return nullptr;
    return writer;
}

void TranscriptWriter::write(const device::PacketRecord& record) {
    std::lock_guard lock(mutex_);
    if (!started_) {
        origin_ = record.at;
        started_ = true;
    }
    file_ << device::TranscriptLine(record, origin_) << '\n' << std::flush;
}

}  // namespace tavrin::cli
