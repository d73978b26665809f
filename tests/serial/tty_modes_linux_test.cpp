// SPDX-License-Identifier: MIT
// The termios2 value the port asks the driver for. A pseudo-terminal drops
// PARENB, so parity is checked here on the value itself.

#include <gtest/gtest.h>
#include <termios.h>

#include <functional>

#include "protocol/protocol_settings.h"
#include "serial/tty_modes.h"

namespace tavrin {
namespace {

// What a freshly plugged-in adapter typically starts with: a cooked line at
// 9600 7O2 with hardware flow control, plus bits the port must leave alone.
TtyModes CookedDriverDefaults() {
    // Nearly every flag here is the opposite of what the tests below expect, so a flag that
    // ModesForLineSetting forgot to clear shows up as a failure.
    TtyModes m;
    m.inputFlags = ICRNL | IXON | IXOFF | IXANY | IMAXBEL | BRKINT | ISTRIP | INLCR | IGNCR | PARMRK | IGNPAR;
    m.outputFlags = OPOST | ONLCR;
    // The code for 9600 stands in the CBAUD bits and again 16 bits higher, where the input speed
    // has its own field. The CBAUD check below holds only if the old code is cleared before the
    // custom baud flag goes in.
    m.controlFlags = B9600 | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL | (B9600 << 16);
    m.localFlags = ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN | ECHOCTL;
    // VMIN and VTIME start nonzero so that the zeros expected later prove they were written; VINTR
    // is there to prove it was left alone.
    m.controlChars[VMIN] = 1;
    m.controlChars[VTIME] = 5;
    m.controlChars[VINTR] = 3;
    m.inputSpeed = m.outputSpeed = 9600;
    return m;
}

// The flag bits one line setting must produce. Eight data bits are not a column because the test
// expects them for each row.
struct Expected {
    LineSetting setting;
    bool parityEnabled;
    bool odd;
    bool twoStopBits;
};

// Shared by the conversion test and the pseudo-terminal test, so a new row must hold for both.
const Expected kSettings[] = {
    {S100E, true, false, false},
    {S115O, true, true, false},
    {S20O, true, true, false},
    {S250O, true, true, false},
    {S250N, false, false, true},
    // 140000 baud takes one stop bit whatever the parity.
    {{140000, Parity::None}, false, false, false},
    {{140000, Parity::Odd}, true, true, false},
};

// The starting value has seven data bits, odd parity and two stop bits, so S100E passes only if
// PARODD and CSTOPB are cleared, and S250N only if PARENB and PARODD are.
TEST(ModesForLineSetting, CharacterFrameAndBaud) {
    for (const Expected& e : kSettings) {
        SCOPED_TRACE(std::to_string(e.setting.baud) + " " + parityName(e.setting.parity));
        const TtyModes m = ModesForLineSetting(CookedDriverDefaults(), e.setting);
        // CSIZE is a field of several bits, not a flag, so the whole field is compared. CS8 is a
        // signed constant, hence the cast.
        EXPECT_EQ(m.controlFlags & CSIZE, static_cast<std::uint32_t>(CS8));
        EXPECT_EQ((m.controlFlags & PARENB) != 0, e.parityEnabled);
        EXPECT_EQ((m.controlFlags & PARODD) != 0, e.odd);
        EXPECT_EQ((m.controlFlags & CSTOPB) != 0, e.twoStopBits);
        // The baud goes in the speed fields, not as one of the fixed B-codes.
        EXPECT_EQ(m.controlFlags & CBAUD, kCustomBaudFlag);
        EXPECT_EQ(m.outputSpeed, e.setting.baud);
        EXPECT_EQ(m.inputSpeed, e.setting.baud);
        // The round trip: reading the value back must give the setting it was made from, 140000
        // baud without parity included.
        EXPECT_EQ(LineSettingOfModes(m), e.setting);
    }
}

TEST(ModesForLineSetting, RawLineWithoutFlowControl) {
    const TtyModes before = CookedDriverDefaults();
    const TtyModes m = ModesForLineSetting(before, S115O);

    // ONLCR needs no check of its own, since it has no effect once OPOST is off.
    EXPECT_EQ(m.outputFlags & OPOST, 0u) << "a 0x0A would leave as 0x0D 0x0A";
    // ICANON would hold input back until a line ends, the echo flags would send received bytes
    // back, and ISIG would turn a received 0x03, the VINTR character here, into a signal.
    EXPECT_EQ(m.localFlags & (ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN), 0u);
    // Each of these alters binary input: ICRNL turns 0x0D into 0x0A, IGNCR drops 0x0D, ISTRIP cuts
    // the eighth bit, and PARMRK inserts marker bytes.
    EXPECT_EQ(m.inputFlags & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT), 0u);
    // With IXON a received 0x13 would stop the output instead of arriving as data.
    EXPECT_EQ(m.inputFlags & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(m.controlFlags & CRTSCTS, 0u);
    EXPECT_NE(m.inputFlags & INPCK, 0u) << "parity checking";
    // Neither flag is in the starting value, so both must have been added: CREAD turns the
    // receiver on, CLOCAL ignores the modem lines.
    EXPECT_EQ(m.controlFlags & (CLOCAL | CREAD), static_cast<std::uint32_t>(CLOCAL | CREAD));
    // With both at zero a read returns at once with whatever has arrived, even nothing.
    EXPECT_EQ(m.controlChars[VMIN], 0);
    EXPECT_EQ(m.controlChars[VTIME], 0);

    // What the port has no say in stays as the driver had it.
    EXPECT_NE(m.controlFlags & HUPCL, 0u);
    // Together with INPCK this makes the driver drop a byte whose parity is wrong.
    EXPECT_NE(m.inputFlags & IGNPAR, 0u);
    EXPECT_EQ(m.controlChars[VINTR], 3);
}

// Without PARENB the parity has to follow from the two flags that are left: PARODD means odd,
// CSTOPB alone means none, and neither means even. S250N is told by its second stop bit.
TEST(LineSettingOfModes, TellsParityOnAPseudoTerminal) {
    // A pty keeps PARODD and CSTOPB but clears PARENB.
    for (const Expected& e : kSettings) {
        TtyModes m = ModesForLineSetting(CookedDriverDefaults(), e.setting);
        m.controlFlags &= ~static_cast<std::uint32_t>(PARENB);
        if (e.setting.baud == 140000 && e.setting.parity == Parity::None) continue;  // indistinguishable from even
        EXPECT_EQ(LineSettingOfModes(m, true), e.setting) << e.setting.baud << " " << parityName(e.setting.parity);
    }
}

// Each case takes a valid value and spoils one part, so the refusal can come only from that part.
TEST(LineSettingOfModes, RefusesSettingsThisProgramNeverUses) {
    const TtyModes s115o = ModesForLineSetting(CookedDriverDefaults(), S115O);
    const TtyModes s250n = ModesForLineSetting(CookedDriverDefaults(), S250N);
    struct Case {
        const char* what;
        TtyModes modes;
        bool onPty;
    };
    Case cases[] = {
        {"seven data bits", s115o, false},
        {"odd parity with two stop bits", s115o, false},
        {"no parity with one stop bit", s250n, false},
        {"no baud", s115o, false},
    };
    // The field is cleared first because the bits of CS7 are contained in those of CS8, and adding
    // them alone would change nothing.
    cases[0].modes.controlFlags = (cases[0].modes.controlFlags & ~static_cast<std::uint32_t>(CSIZE)) | CS7;
    cases[1].modes.controlFlags |= CSTOPB;
    // No parity with one stop bit belongs to 140000 baud alone; at 250000 it must be refused.
    cases[2].modes.controlFlags &= ~static_cast<std::uint32_t>(CSTOPB);
    // The input speed still says 115200, so a zero output speed is enough for a refusal.
    cases[3].modes.outputSpeed = 0;
    for (const Case& c : cases) EXPECT_EQ(LineSettingOfModes(c.modes, c.onPty), std::nullopt) << c.what;
}

// The line read back after setting it, with one part differing at a time.
TEST(LineSettingMismatch, NamesEachPartTheDriverDidNotTake) {
    using Change = std::function<void(TtyModes&)>;
    // The pointer to a member lets one helper serve the input, output and control flags. The
    // returned function copies its values, as it runs after the helper has returned.
    auto clear = [](std::uint32_t TtyModes::*field, std::uint32_t bits) -> Change {
        return [=](TtyModes& m) { m.*field &= ~bits; };
    };
    auto set = [](std::uint32_t TtyModes::*field, std::uint32_t bits) -> Change {
        return [=](TtyModes& m) { m.*field |= bits; };
    };
    // Only the output speed changes, so the baud messages below must come from that field.
    auto speed = [](std::uint32_t baud) -> Change { return [=](TtyModes& m) { m.outputSpeed = baud; }; };
    const LineKind line = LineKind::SerialLine;
    const LineKind pty = LineKind::PseudoTerminal;
    struct Case {
        const char* what;
        LineSetting setting;
        LineKind kind;
        Change change;
        std::string mismatch;
    };
    // An empty text means the line is accepted. The baud may be off by about 3 %: for 100000 baud,
    // 102900 passes and 103100 does not.
    const Case cases[] = {
        {"as asked", S115O, line, [](TtyModes&) {}, ""},
        {"baud 2.9 % off", S100E, line, speed(102900), ""},
        {"baud 3.1 % off", S100E, line, speed(103100), "the driver cannot set 100000 baud (it chose 103100)"},
        {"baud far off", S250O, line, speed(38400), "the driver cannot set 250000 baud (it chose 38400)"},
        {"seven data bits", S115O, line, [](TtyModes& m) { m.controlFlags = (m.controlFlags & ~CSIZE) | CS7; },
         "the port did not take 8 data bits"},
        {"parity dropped", S115O, line, clear(&TtyModes::controlFlags, PARENB), "the port did not take odd parity"},
        {"odd became even", S115O, line, clear(&TtyModes::controlFlags, PARODD), "the port did not take odd parity"},
        {"even became odd", S100E, line, set(&TtyModes::controlFlags, PARODD), "the port did not take even parity"},
        {"even became mark or space", S100E, line, set(&TtyModes::controlFlags, CMSPAR),
         "the port did not take even parity"},
        {"parity where none was asked", S250N, line, set(&TtyModes::controlFlags, PARENB),
         "the port did not take no parity"},
        {"pty: PARENB cleared, as every pty does", S115O, pty, clear(&TtyModes::controlFlags, PARENB), ""},
        {"pty: PARODD not taken", S115O, pty, clear(&TtyModes::controlFlags, PARENB | PARODD),
         "the port did not take odd parity"},
        {"pty: PARODD where even was asked", S100E, pty, [](TtyModes& m) { m.controlFlags = (m.controlFlags & ~PARENB) | PARODD; },
         "the port did not take even parity"},
        {"second stop bit dropped", S250N, line, clear(&TtyModes::controlFlags, CSTOPB), "the port did not take 2 stop bits"},
        {"second stop bit kept", S115O, line, set(&TtyModes::controlFlags, CSTOPB), "the port did not take 1 stop bit"},
        {"pty: second stop bit dropped", S250N, pty, clear(&TtyModes::controlFlags, CSTOPB),
         "the port did not take 2 stop bits"},
        {"XON kept", S115O, line, set(&TtyModes::inputFlags, IXON), "the port kept XON/XOFF flow control"},
        {"XOFF kept", S115O, line, set(&TtyModes::inputFlags, IXOFF), "the port kept XON/XOFF flow control"},
        {"RTS/CTS kept", S115O, line, set(&TtyModes::controlFlags, CRTSCTS), "the port kept RTS/CTS flow control"},
        {"output processing kept", S115O, line, set(&TtyModes::outputFlags, OPOST), "the port kept output processing (OPOST)"},
        {"receiver off", S115O, line, clear(&TtyModes::controlFlags, CREAD), "the port did not turn its receiver on (CREAD)"},
        {"modem lines heeded", S115O, line, clear(&TtyModes::controlFlags, CLOCAL),
         "the port did not take CLOCAL (modem lines ignored)"},
        {"two parts at once", S115O, line,
         [](TtyModes& m) {
             // The expected text puts parity before flow control, joined by a semicolon, so the
             // order of the parts matters as well.
             m.controlFlags &= ~PARODD;
             m.inputFlags |= IXON;
         },
         "the port did not take odd parity; the port kept XON/XOFF flow control"},
    };
    for (const Case& c : cases) {
        const TtyModes wanted = ModesForLineSetting(CookedDriverDefaults(), c.setting);
        // Starting from a copy of the wanted value means that whatever is reported was caused by
        // the change alone.
        TtyModes applied = wanted;
        c.change(applied);
        EXPECT_EQ(LineSettingMismatch(wanted, applied, c.kind), c.mismatch) << c.what;
    }
}

}  // namespace
}  // namespace tavrin
