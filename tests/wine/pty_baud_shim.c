// SPDX-License-Identifier: MIT
// Test rig only, never shipped: preloaded into wine so that a COM port mapped
// to a pseudo-terminal takes every line setting of the protocol.
//
// wine sets a baud rate that termios has no constant for (20000, 100000,
// 250000) the old Linux way: B38400 plus a custom divisor through
// TIOCSSERIAL, which a pseudo-terminal refuses, so the line stays at 38400.
// Here TIOCGSERIAL/TIOCSSERIAL are played for each descriptor, and the
// settings go to the kernel with TCSETS2 and BOTHER (any baud), which a
// pseudo-terminal takes. Reads give wine the termios constants it knows: a
// custom rate reads as B38400, as it would on a real port set that way (wine
// then reports 38400 for it, which tavrin takes for such a rate). A
// pseudo-terminal also drops PARENB whatever is asked, where a serial port
// holds it: reads give back the PARENB last set, so that tavrin's read-back of
// the line state sees the parity a serial port would have.
#define _GNU_SOURCE
#include <asm/termbits.h>
#include <dlfcn.h>
#include <linux/serial.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>

#undef tcsetattr
#undef tcgetattr

// 500000 divides into each of the odd rates: divisors 25, 5 and 2.
#define BAUD_BASE 500000
#define MAX_FD 1024

static int custom_divisor[MAX_FD];
static int custom_flags[MAX_FD];
static int parity_enabled[MAX_FD];

static int (*real_ioctl)(int, unsigned long, ...);

static int call_ioctl(int fd, unsigned long request, void* arg) {
    if (!real_ioctl) real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return real_ioctl(fd, request, arg);
}

static int is_tty(int fd) {
    struct termios2 t;
    return fd >= 0 && fd < MAX_FD && call_ioctl(fd, TCGETS2, &t) == 0;
}

// glibc's struct termios as tcgetattr/tcsetattr see it.
struct glibc_termios {
    unsigned int c_iflag, c_oflag, c_cflag, c_lflag;
    unsigned char c_line;
    unsigned char c_cc[32];
    unsigned int c_ispeed, c_ospeed;
};

static unsigned int speed_of(unsigned int cflag) {
    switch (cflag & CBAUD) {
        case B50: return 50; case B75: return 75; case B110: return 110; case B134: return 134;
        case B150: return 150; case B200: return 200; case B300: return 300; case B600: return 600;
        case B1200: return 1200; case B1800: return 1800; case B2400: return 2400; case B4800: return 4800;
        case B9600: return 9600; case B19200: return 19200; case B38400: return 38400; case B57600: return 57600;
        case B115200: return 115200; case B230400: return 230400; case B460800: return 460800;
        default: return 0;
    }
}

int tcsetattr(int fd, int actions, const void* p) {
    const struct glibc_termios* in = p;
    if (!is_tty(fd)) {
        int (*real)(int, int, const void*) = (int (*)(int, int, const void*))dlsym(RTLD_NEXT, "tcsetattr");
        return real(fd, actions, p);
    }
    struct termios2 t;
    memset(&t, 0, sizeof t);
    t.c_iflag = in->c_iflag;
    t.c_oflag = in->c_oflag;
    t.c_cflag = in->c_cflag;
    t.c_lflag = in->c_lflag;
    t.c_line = in->c_line;
    memcpy(t.c_cc, in->c_cc, sizeof t.c_cc < sizeof in->c_cc ? sizeof t.c_cc : sizeof in->c_cc);
    unsigned int speed = speed_of(in->c_cflag);
    if ((in->c_cflag & CBAUD) == B38400 && (custom_flags[fd] & ASYNC_SPD_MASK) == ASYNC_SPD_CUST && custom_divisor[fd] > 0)
        speed = BAUD_BASE / custom_divisor[fd];
    parity_enabled[fd] = (in->c_cflag & PARENB) != 0;
    t.c_cflag = (t.c_cflag & ~CBAUD) | BOTHER;
    t.c_ispeed = t.c_ospeed = speed;
    const unsigned long request = actions == 1 ? TCSETSW2 : actions == 2 ? TCSETSF2 : TCSETS2;
    return call_ioctl(fd, request, &t);
}

int tcgetattr(int fd, void* p) {
    struct glibc_termios* out = p;
    struct termios2 t;
    if (!is_tty(fd) || call_ioctl(fd, TCGETS2, &t) != 0) {
        int (*real)(int, void*) = (int (*)(int, void*))dlsym(RTLD_NEXT, "tcgetattr");
        return real(fd, p);
    }
    memset(out, 0, sizeof *out);
    out->c_iflag = t.c_iflag;
    out->c_oflag = t.c_oflag;
    out->c_lflag = t.c_lflag;
    out->c_line = t.c_line;
    memcpy(out->c_cc, t.c_cc, sizeof t.c_cc);
    // Back in the constants wine knows: a custom speed reads as B38400 plus
    // the divisor TIOCGSERIAL shows.
    unsigned int base = 0;
    switch (t.c_ospeed) {
        case 9600: base = B9600; break; case 19200: base = B19200; break; case 38400: base = B38400; break;
        case 57600: base = B57600; break; case 115200: base = B115200; break; case 230400: base = B230400; break;
        default: base = B38400; break;
    }
    out->c_cflag = (t.c_cflag & ~CBAUD) | base | (parity_enabled[fd] ? PARENB : 0);
    out->c_ispeed = out->c_ospeed = base;
    return 0;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if ((request == TIOCGSERIAL || request == TIOCSSERIAL) && is_tty(fd)) {
        struct serial_struct* s = arg;
        if (request == TIOCGSERIAL) {
            memset(s, 0, sizeof *s);
            s->baud_base = BAUD_BASE;
            s->custom_divisor = custom_divisor[fd];
            s->flags = custom_flags[fd];
        } else {
            custom_divisor[fd] = s->custom_divisor;
            custom_flags[fd] = s->flags;
        }
        return 0;
    }
    return call_ioctl(fd, request, arg);
}
