// SPDX-License-Identifier: MIT
#include "device/packet_kind.h"

namespace tavrin::device {

// Returns string literals, so the caller has nothing to free and may keep the pointer.
// DescribeVerdict puts these names in its lines for rejected packets.
const char* packetKindName(PacketKind kind) {
    switch (kind) {
        case PacketKind::Erase: return "erase";
        case PacketKind::BootIdentify: return "boot_identify";
        case PacketKind::BootSize: return "boot_size";
        case PacketKind::BootBlock: return "boot_block";
        case PacketKind::Reset: return "reset";
        case PacketKind::Break: return "break";
        case PacketKind::NullFrame: return "null_frame";
        case PacketKind::EntryFrame: return "entry_frame";
        case PacketKind::SignatureAndProduct: return "signature_and_product";
        case PacketKind::SignatureBlock: return "signature_block";
        case PacketKind::Identify: return "identify";
        case PacketKind::Size: return "size";
        case PacketKind::Start: return "start";
        case PacketKind::DataBlock: return "data_block";
        case PacketKind::End: return "end";
        case PacketKind::TestCode: return "test_code";
        // Unknown shares the final return with any value outside the enum. With no default label,
        // a compiler that checks enum switches can point out a kind added without a name.
        case PacketKind::Unknown: break;
    }
    return "unknown";
}

bool hasCrc16(PacketKind kind) {
    // A kind not listed here counts as having no CRC, so a new packet kind that ends in one must
    // be added by hand; the default hides the omission.
    switch (kind) {
        case PacketKind::BootIdentify:
        case PacketKind::BootSize:
        case PacketKind::BootBlock:
        case PacketKind::Identify:
        case PacketKind::Size:
        case PacketKind::DataBlock:
            return true;
        default:
            return false;
    }
}

}  // namespace tavrin::device
