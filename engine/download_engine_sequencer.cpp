// SPDX-License-Identifier: MIT
// DownloadEngine: the sequencer, one step of the step table at a time.
#include <algorithm>
#include <string>

#include "engine/download_engine.h"
#include "image/block_walk.h"
#include "engine/message_texts.h"
#include "engine/step_image_bytes.h"
#include "protocol/download_states.h"
#include "protocol/download_steps.h"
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
        stateRecord_.m_bRunning = true;
        opened = OpenPortLocked(stateRecord_.m_strPort, setting);
        if (!opened) stateRecord_.m_bRunning = false;
    }
    if (opened) return PortWork::Done;
    EndDownload(Outcome::OpenFailed, text::kOpenFail);
    return PortWork::Ended;
}

DownloadEngine::PortWork DownloadEngine::Send(const std::uint8_t* bytes, std::size_t count, bool end) {
    std::size_t written = 0;
    {
        std::lock_guard lock(portMutex_);
        if (stopping_) return PortWork::Stopped;
        written = port_.isOpen() ? port_.write(bytes, count) : 0;
        stepEnd_ = clock_.now();
        stepWrote_ = true;
        if (end && written == count) endSent_ = true;
    }
    if (written == count) return PortWork::Done;
    // A write that Cancel cut short is the cancel, not a failing port.
    if (stopping_) return PortWork::Stopped;
    {
        // A write into a line that has hung up fails for that reason, whatever the system's word for it.
        std::lock_guard lock(errorMutex_);
        lastPortError_ = port_.hungUp() ? DeviceGone() : port_.writeFailure();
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
        EndWithFileError("the image holds bytes its check did not cover");
        return ImageBytes::Ended;
    }
    // Bytes read ahead were held to the same fingerprint when they were read.
    if (prepared_.ready && prepared_.span == *span) {
        prepared_.ready = false;
        std::copy_n(prepared_.bytes.data(), span->count, out);
        unreadableSince_.reset();
        return ImageBytes::Read;
    }
    std::string why;
    switch (ReadImageBytes(stateRecord_.m_strImagePath, *span, out, &why)) {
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
            why += " (tried for " + std::to_string(kImageRetryLimit.count()) + " s)";
            break;
        }
        case ImageRead::Short:
        case ImageRead::Changed: break;
    }
    EndWithFileError(why);
    return ImageBytes::Ended;
}

void DownloadEngine::DownloadStep() {
    const StepRow* row = FindStep(stateRecord_.m_nState);
    if (!row) {
        EndWithFileError("the download reached a state no download takes (" + std::to_string(stateRecord_.m_nState) + ")");
        return;
    }
    switch (row->advance) {
        case StepAdvance::Once:
        case StepAdvance::WithNextAtOnce: StepOnce(*row); return;
        case StepAdvance::EachBlockInPlace: StepBlockInPlace(*row); return;
        case StepAdvance::EachBlockCountingUp: StepBlockCountingUp(*row); return;
        case StepAdvance::Completes: return;  // the worker completes the download instead
    }
}

void DownloadEngine::StepOnce(const StepRow& row) {
    StateRecord& r = stateRecord_;
    const ImageHeader& h = r.m_header;
    std::uint8_t packet[kPacketBufferSize];
    PacketFields fields;

    // A step that cannot read the image keeps its state, so its retry
    // reopens the port again first.
    if (row.reopenAt && Reopen(*row.reopenAt) != PortWork::Done) return;
    if (row.statusBefore) Status(row.statusBefore);
    if (row.reads != StepReads::Nothing) {
        // A single step reads no more than the product type.
        std::optional<CheckedSpan> span = ImageBytesOfStep(row, r, fingerprints_.get());
        if (span && span->count > fields.productType.size()) span.reset();
        if (ReadImage(span, fields.productType.data()) != ImageBytes::Read) return;
    }
    switch (row.packet) {
        case StepPacket::BootSize: fields.value = h.section(0).length; break;  // the boot entry
        case StepPacket::SignatureBlock:
            // The devices expect the third product-type byte in the eighth
            // place: it is what the signature packet left there.
            fields.eighth = h.productType()[2];
            break;
        case StepPacket::Size:
            fields.value = h.payloadLength();
            if (r.m_bHasBoot) fields.value -= r.m_nBootLength;
            r.m_nSection = std::int32_t(FirstBlockCursor(h).section);
            r.m_nDownloadTotal = fields.value;
            break;
        default: break;
    }
    if (row.packet != StepPacket::None && Send(packet, BuildStepPacket(row.packet, fields, packet)) != PortWork::Done)
        return;
    if (row.statusAfter) Status(row.statusAfter);
    r.m_nState = row.next;
    switch (row.packet) {
        case StepPacket::BootIdentify: r.m_nSentInSection = 0; break;
        case StepPacket::BootSize:
            r.m_nSentInSection = 0;
            r.m_nBootLength = fields.value;
            // The bar follows the boot blocks; the Size step sets the main range.
            r.m_nTotalSent = 0;
            ProgressRange(ProgressPhase::Boot, fields.value);
            Progress(0);
            break;
        case StepPacket::Size:
            r.m_nSectionCount = h.sectionCount();
            r.m_nSentInSection = 0;
            r.m_nTotalSent = 0;
            ProgressRange(ProgressPhase::Main, fields.value);
            Progress(0);
            break;
        default: break;
    }
    if (row.advance == StepAdvance::WithNextAtOnce) DownloadStep();
}

void DownloadEngine::StepBlockInPlace(const StepRow& row) {
    StateRecord& r = stateRecord_;
    std::uint8_t packet[kPacketBufferSize];
    Status(row.statusBefore);
    const BlockStep step = NextBlockOf(r, row.reads);
    if (step.kind != BlockStepKind::Block) {
        if (Send(packet, BuildStepPacket(row.closing, {}, packet)) != PortWork::Done) return;
        Status(row.statusAfter);
        r.m_nState = row.next;
        return;
    }
    SendBlock(row, step);
}

void DownloadEngine::StepBlockCountingUp(const StepRow& row) {
    StateRecord& r = stateRecord_;
    std::uint8_t packet[kPacketBufferSize];
    const std::uint32_t count = r.m_nSectionCount;
    const std::int32_t section = r.m_nSection;

    // The status names the section current when the step began; the boot
    // section is entry 0 and is not counted.
    const bool boot = r.m_bHasBoot;
    Status(std::string(row.statusBefore) + " " + std::to_string(boot ? section : section + 1) + "/" +
           std::to_string(boot ? count - 1 : count));
    r.m_nState = r.m_nState + 1;

    const BlockStep step = NextBlockOf(r, row.reads);
    if (step.section != std::uint32_t(section)) {
        // The move to the next section is kept before anything is read, so a
        // step retried for an unreadable image goes on from there.
        r.m_nSection = std::int32_t(step.section);
        r.m_nSentInSection = 0;
    }
    if (step.kind == BlockStepKind::End) {
        r.m_nState = row.next;
        if (Send(packet, BuildStepPacket(row.closing, {}, packet), row.closing == StepPacket::End) != PortWork::Done)
            return;
        Status(row.statusAfter);
        return;
    }
    if (step.kind == BlockStepKind::OffTable) {
        EndWithFileError("the image's sections run past the table in its header");
        return;
    }
    if (r.m_nState > row.last) {
        EndWithFileError("the image has more blocks than one download can send (" +
                         std::to_string(state::kMaxBlockSteps) + " steps)");
        return;
    }

    SendBlock(row, step);
}

void DownloadEngine::SendBlock(const StepRow& row, const BlockStep& step) {
    StateRecord& r = stateRecord_;
    std::uint8_t packet[kPacketBufferSize];
    std::uint8_t data[kMaxBlockData];
    if (ReadImage(SpanOf(step), data) != ImageBytes::Read) return;
    PacketFields fields;
    fields.address = step.address;
    fields.data = data;
    fields.count = std::uint16_t(step.count);
    if (Send(packet, BuildStepPacket(row.packet, fields, packet)) != PortWork::Done) return;
    r.m_nSentInSection = step.next.sent;
    r.m_nTotalSent += step.count;
    Progress(r.m_nTotalSent);
}

}  // namespace tavrin
