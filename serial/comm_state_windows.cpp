// SPDX-License-Identifier: MIT
#include "serial/comm_state_windows.h"

#include <algorithm>
#include <iterator>

#include "serial/line_mismatch.h"

namespace tavrin {
namespace {

// wine reports every rate Windows has no CBR_ constant for as 38400, whatever
// it set (real drivers refuse such a rate in SetCommState instead), so that
// report says nothing about the rate.
constexpr DWORD kWineCustomRateReport = 38400;
constexpr DWORD kStandardRates[] = {CBR_110,   CBR_300,   CBR_600,    CBR_1200,   CBR_2400,
                                    CBR_4800,  CBR_9600,  CBR_14400,  CBR_19200,  CBR_38400,
                                    CBR_56000, CBR_57600, CBR_115200, CBR_128000, CBR_256000};

bool IsStandardRate(DWORD baud) { return std::find(std::begin(kStandardRates), std::end(kStandardRates), baud) != std::end(kStandardRates); }

Parity ParityOf(BYTE parity) {
    if (parity == ODDPARITY) return Parity::Odd;
    return parity == EVENPARITY ? Parity::Even : Parity::None;
}

}  // namespace

DCB CommStateForLineSetting(const DCB& current, const LineSetting& setting) {
    DCB state = current;
    state.DCBlength = sizeof(DCB);
    state.BaudRate = setting.baud;
    state.ByteSize = 8;
    state.Parity = setting.parity == Parity::Odd ? ODDPARITY : setting.parity == Parity::Even ? EVENPARITY : NOPARITY;
    state.StopBits = setting.stopBits() == 2 ? TWOSTOPBITS : ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = TRUE;
    state.fOutxCtsFlow = FALSE;
    state.fOutxDsrFlow = FALSE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fNull = FALSE;
    state.fRtsControl = RTS_CONTROL_DISABLE;
    state.XonLim = 1;
    state.XoffLim = 1;
    state.XonChar = 0x11;
    state.XoffChar = 0x13;
    return state;
}

std::string CommStateMismatch(const DCB& wanted, const DCB& applied) {
    LineMismatches mismatches;
    if (!(applied.BaudRate == kWineCustomRateReport && !IsStandardRate(wanted.BaudRate))) {
        mismatches.baud(wanted.BaudRate, applied.BaudRate);
    }
    if (applied.ByteSize != wanted.ByteSize) mismatches.dataBits();
    if (applied.Parity != wanted.Parity) mismatches.parity(ParityOf(wanted.Parity));
    if (applied.StopBits != wanted.StopBits) mismatches.stopBits(wanted.StopBits == TWOSTOPBITS ? 2 : 1);
    if (!applied.fBinary) mismatches.add("the port did not take binary mode");
    // Flow control would hold bytes back, or eat 0x11/0x13 of a block.
    if (applied.fOutxCtsFlow || applied.fOutxDsrFlow) mismatches.flowControl("CTS/DSR");
    if (applied.fOutX || applied.fInX) mismatches.flowControl("XON/XOFF");
    if (applied.fRtsControl == RTS_CONTROL_HANDSHAKE || applied.fRtsControl == RTS_CONTROL_TOGGLE) {
        mismatches.flowControl("RTS");
    }
    // Not compared: the RTS line itself (held off where the port has one; a
    // line without modem lines reports it as it likes), parity checking and
    // NUL discarding, which act on received bytes nobody reads, and the
    // XON/XOFF limits and characters, which do nothing while XON/XOFF is off.
    return mismatches.text();
}

}  // namespace tavrin
