// SPDX-License-Identifier: MIT
// DownloadEngine: the sequencer, one state of a download per step.
#include <algorithm>
#include <string>

#include "engine/download_engine.h"
#include "image/block_walk.h"
#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"
#include "engine/message_texts.h"
#include "protocol/packets.h"

namespace tavrin {

DownloadEngine::PortWork DownloadEngine::Reopen(const LineSetting& setting) {
    bool opened = false;
    {
        std::lock_guard lock(portMutex_);
        if (stopping_) return PortWork::Stopped;
        ClosePortSessionLocked();
        // Raised before the watcher starts, so that it watches this session
        // instead of finding the flag down and ending at once.
        record_.m_bRunning = 1;
        opened = OpenPortLocked(record_.m_strPort, setting);
        if (!opened) record_.m_bRunning = 0;
    }
    if (opened) return PortWork::Done;
    EndDownload(Outcome::OpenFailed, text::kOpenFail);
    return PortWork::Ended;
}

DownloadEngine::PortWork DownloadEngine::Send(const std::uint8_t* bytes, std::size_t count) {
    std::size_t written = 0;
    {
        std::lock_guard lock(portMutex_);
        if (stopping_) return PortWork::Stopped;
        written = port_.isOpen() ? port_.write(bytes, count) : 0;
        stepEnd_ = clock_.now();
        stepWrote_ = true;
    }
    if (written == count) return PortWork::Done;
    // A write that Cancel cut short is the cancel, not a failing port.
    if (stopping_) return PortWork::Stopped;
    {
        std::lock_guard lock(errorMutex_);
        lastPortError_ = port_.writeFailure();
    }
    EndDownload(Outcome::WriteFailed, text::kWriteFail);
    return PortWork::Ended;
}

std::optional<CheckedSpan> DownloadEngine::SpanOf(const BlockStep& step) const {
    if (!fingerprints_) return std::nullopt;
    return BlockSpan(step, *fingerprints_);
}

DownloadEngine::ImageBytes DownloadEngine::ReadImage(const std::optional<CheckedSpan>& span, std::uint8_t* out) {
    if (!span) {
        EndDownload(Outcome::FileError, text::kFileError);
        return ImageBytes::Ended;
    }
    // Bytes read ahead were held to the same fingerprint when they were read.
    if (prepared_.ready && prepared_.span == *span) {
        prepared_.ready = false;
        std::copy_n(prepared_.bytes.data(), span->count, out);
        unreadableSince_.reset();
        return ImageBytes::Read;
    }
    switch (ReadImageBytes(record_.m_strImagePath, *span, out)) {
        case ImageRead::Ok:
            unreadableSince_.reset();
            return ImageBytes::Read;
        case ImageRead::CannotOpen: {
            // A short lock on the file is ridden out by retrying the step; an
            // image that stays away (deleted, no descriptors left) ends the
            // download instead of retrying for ever.
            const Clock::TimePoint now = clock_.now();
            if (!unreadableSince_) unreadableSince_ = now;
            if (now - *unreadableSince_ < kImageRetryLimit) return ImageBytes::Retry;
            break;
        }
        case ImageRead::Short:
        case ImageRead::Changed: break;
    }
    EndDownload(Outcome::FileError, text::kFileError);
    return ImageBytes::Ended;
}

void DownloadEngine::DownloadStep() {
    StateRecord& r = record_;
    const ImageHeader& h = r.m_header;
    std::uint8_t packet[kPacketBufferSize];
    std::uint8_t product[kProductTypeSize];

    switch (r.m_nState) {
        case state::kBootErase:
            if (Reopen(S115O) != PortWork::Done) return;
            if (Send(packet, BuildErase(packet)) != PortWork::Done) return;
            Status("EB01");
            r.m_nState = state::kBootIdentify;
            return;

        case state::kBootIdentify:
            Status("Product Type...");
            if (ReadImage(ProductSpan(h), product) != ImageBytes::Read) return;
            if (Send(packet, BuildBootIdentify(packet, product)) != PortWork::Done) return;
            r.m_nState = state::kBootSize;
            r.m_nSentInSection = 0;
            return;

        case state::kBootSize: {
            const std::uint32_t bootLength = h.section(0).length;  // the boot entry
            if (Send(packet, BuildBootSize(packet, bootLength)) != PortWork::Done) return;
            r.m_nState = state::kBootBlocks;
            r.m_nSentInSection = 0;
            r.m_nBootLength = bootLength;
            // The bar follows the boot blocks; the Size step sets the main range.
            r.m_nTotalSent = 0;
            ProgressRange(ProgressPhase::Boot, bootLength);
            Progress(0);
            return;
        }

        case state::kBootBlocks:
            StepBootBlocks();
            return;

        case state::kBootBreak:
            if (Reopen(S20O) != PortWork::Done) return;
            if (Send(packet, BuildBreak(packet)) != PortWork::Done) return;
            r.m_nState = state::kBootNullFrame;
            return;

        case state::kBootNullFrame:
            if (Reopen(S250O) != PortWork::Done) return;
            if (Send(packet, BuildNullFrame(packet)) != PortWork::Done) return;
            r.m_nState = state::kBootBackTo20k;
            return;

        case state::kBootBackTo20k:
            if (Reopen(S20O) != PortWork::Done) return;
            r.m_nState = state::kEntryBreak;
            StepEntryBreak();
            return;

        case state::kEntryBreak:
            StepEntryBreak();
            return;

        case state::kEntryFrame:
            if (Reopen(S250N) != PortWork::Done) return;
            if (Send(packet, BuildEntryFrame(packet)) != PortWork::Done) return;
            Status("Start 2...");
            r.m_nState = state::kSignature;
            return;

        case state::kSignature:
            // An unreadable image leaves the state at kSignature, so the retry
            // reopens the port again first.
            if (Reopen(S115O) != PortWork::Done) return;
            if (ReadImage(ProductSpan(h), product) != ImageBytes::Read) return;
            if (Send(packet, BuildSignatureAndProduct(packet, product)) != PortWork::Done) return;
            Status("PD...");
            r.m_nState = state::kSignatureBlock;
            return;

        case state::kSignatureBlock:
            // The devices expect the third product-type byte in the eighth
            // place: it is what the signature packet left there.
            if (Send(packet, BuildSignatureBlock(packet, h.productType()[2])) != PortWork::Done) return;
            r.m_nState = state::kIdentify;
            return;

        case state::kIdentify:
            if (ReadImage(ProductSpan(h), product) != ImageBytes::Read) return;
            if (Send(packet, BuildIdentify(packet, product)) != PortWork::Done) return;
            r.m_nState = state::kSize;
            return;

        case state::kSize: {
            std::uint32_t total = h.payloadLength();
            if (r.m_bHasBoot) total -= r.m_nBootLength;
            r.m_nSection = std::int32_t(FirstBlockCursor(h).section);
            r.m_nDownloadTotal = total;
            if (Send(packet, BuildSize(packet, total)) != PortWork::Done) return;
            r.m_nSectionCount = h.sectionCount();
            r.m_nSentInSection = 0;
            r.m_nTotalSent = 0;
            r.m_nState = state::kStart;
            ProgressRange(ProgressPhase::Main, total);
            Progress(0);
            return;
        }

        case state::kStart:
            if (Send(packet, BuildStart(packet)) != PortWork::Done) return;
            Status("Start...");
            r.m_nState = state::kFirstBlock;
            return;

        case state::kWaitForDevice:
            r.m_nState = state::kFinished;
            return;

        default:
            StepBlockPhase();
            return;
    }
}

void DownloadEngine::StepEntryBreak() {
    std::uint8_t packet[kPacketBufferSize];
    // Under whatever setting the port has: S100E at the start of the entry
    // path, S20O after the boot path.
    if (Send(packet, BuildBreak(packet)) != PortWork::Done) return;
    Status("Start 1...");
    record_.m_nState = state::kEntryFrame;
}

void DownloadEngine::StepBootBlocks() {
    StateRecord& r = record_;
    std::uint8_t packet[kPacketBufferSize];
    std::uint8_t data[kMaxBlockData];
    Status("Wrt BM...");
    const BlockStep step = NextBootBlock(r.m_header, r.m_nSentInSection);
    if (step.kind != BlockStepKind::Block) {
        if (Send(packet, BuildReset(packet)) != PortWork::Done) return;
        Status("BOOT START...");
        r.m_nState = state::kBootBreak;
        return;
    }
    if (ReadImage(SpanOf(step), data) != ImageBytes::Read) return;
    if (Send(packet, BuildBootBlock(packet, step.address, data, std::uint16_t(step.count))) != PortWork::Done) return;
    r.m_nSentInSection = step.next.sent;
    r.m_nTotalSent += step.count;
    Progress(r.m_nTotalSent);
}

void DownloadEngine::StepBlockPhase() {
    StateRecord& r = record_;
    std::uint8_t packet[kPacketBufferSize];
    std::uint8_t data[kMaxBlockData];
    const std::uint32_t count = r.m_nSectionCount;
    const std::int32_t section = r.m_nSection;

    // The status names the section current when the step began; the boot
    // section is entry 0 and is not counted.
    const bool boot = r.m_bHasBoot;
    Status("Downloading... " + std::to_string(boot ? section : section + 1) + "/" +
           std::to_string(boot ? count - 1 : count));
    r.m_nState = r.m_nState + 1;

    // A negative index reads as one past the table, which ends the download.
    const BlockStep step = NextBlock(r.m_header, {std::uint32_t(section), r.m_nSentInSection});
    if (step.section != std::uint32_t(section)) {
        // The move to the next section is kept before anything is read, so a
        // step retried for an unreadable image goes on from there.
        r.m_nSection = std::int32_t(step.section);
        r.m_nSentInSection = 0;
    }
    if (step.kind == BlockStepKind::End) {
        r.m_nState = state::kWaitForDevice;
        if (Send(packet, BuildEnd(packet)) != PortWork::Done) return;
        Status("Waitting for Reset...");
        return;
    }
    if (step.kind == BlockStepKind::OffTable || r.m_nState >= state::kEntryBreak) {
        // Past the table, or the state word has no room for more block steps.
        EndDownload(Outcome::FileError, text::kFileError);
        return;
    }

    if (ReadImage(SpanOf(step), data) != ImageBytes::Read) return;
    if (Send(packet, BuildDataBlock(packet, step.address, data, std::uint16_t(step.count))) != PortWork::Done) return;
    r.m_nSentInSection = step.next.sent;
    r.m_nTotalSent += step.count;
    Progress(r.m_nTotalSent);
}

}  // namespace tavrin
