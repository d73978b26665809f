#include "serial/comm_state_windows.h"

namespace tavrin {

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

}  // namespace tavrin
