// SPDX-License-Identifier: MIT
// Test rig only, never shipped: the eyes of the end-to-end run under wine.
// Lists every visible top-level window on the desktop it runs in, and each
// window's controls, so that a script outside wine can find where to click
// and read back what the window shows. Texts are asked for with WM_GETTEXT,
// which works across processes for every control (an edit box keeps its text
// where GetWindowText from another process cannot see it).
//
//   window_probe.exe
//   window_probe.exe device-change   (tells the windows devices changed, then exits)
//   window_probe.exe foreground      (the caption of the window in front)
//   window_probe.exe other-window S  (a window of another program, put in
//                                     front, for S seconds)
// One line per window or control, fields separated by tabs, text last:
//   W  hwnd  x  y  width  height  class  caption
//   C  parent-hwnd  id  enabled  centre-x  centre-y  class  text  [extra]
// Coordinates are the desktop's. A combo box's extra fields are two: its
// selected item, then all its items; a progress bar's are four: its
// position, the range's low and high, and its state (PBST_NORMAL 1, PBST_ERROR 2).
#define UNICODE
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE* out;

static void put_text(const wchar_t* text) {
    char utf8[2048];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    if (n <= 0) utf8[0] = 0;
    for (char* p = utf8; *p; ++p)
        if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
    fputs(utf8, out);
}

static void text_of(HWND w, wchar_t* text, int size) {
    DWORD_PTR got = 0;
    text[0] = 0;
    // A window that hangs must not hang the probe.
    if (!SendMessageTimeoutW(w, WM_GETTEXT, (WPARAM)size, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &got)) text[0] = 0;
    text[size - 1] = 0;
}

static BOOL CALLBACK child(HWND w, LPARAM parent) {
    wchar_t cls[64], text[1024];
    RECT r;
    if (!IsWindowVisible(w)) return TRUE;
    GetClassNameW(w, cls, 64);
    GetWindowRect(w, &r);
    text_of(w, text, 1024);
    fprintf(out, "C\t%p\t%d\t%d\t%ld\t%ld\t", (void*)parent, GetDlgCtrlID(w), IsWindowEnabled(w) ? 1 : 0,
            (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    put_text(cls);
    fputc('\t', out);
    put_text(text);
    if (lstrcmpiW(cls, L"ComboBox") == 0) {
        // The selected item, which is what the window takes, not what the edit field shows.
        DWORD_PTR sel = (DWORD_PTR)CB_ERR, length = 0;
        SendMessageTimeoutW(w, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
        text[0] = 0;
        if ((LRESULT)sel != CB_ERR &&
            SendMessageTimeoutW(w, CB_GETLBTEXTLEN, sel, 0, SMTO_ABORTIFHUNG, 2000, &length) && length < 1024)
            SendMessageTimeoutW(w, CB_GETLBTEXT, sel, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
        fputc('\t', out);
        put_text(text);
        // Then every item, as the drop-down would show them, " | " between.
        DWORD_PTR count = 0;
        SendMessageTimeoutW(w, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
        fputc('\t', out);
        for (DWORD_PTR i = 0; (LRESULT)count != CB_ERR && i < count; ++i) {
            text[0] = 0;
            if (SendMessageTimeoutW(w, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 2000, &length) && length < 1024)
                SendMessageTimeoutW(w, CB_GETLBTEXT, i, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
            if (i) fputs(" | ", out);
            put_text(text);
        }
    }
    if (lstrcmpiW(cls, PROGRESS_CLASSW) == 0) {
        // A bar that did not answer shows an empty range, never a made-up position.
        DWORD_PTR pos = 0, low = 0, high = 0, state = 0;
        if (!SendMessageTimeoutW(w, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &pos) ||
            !SendMessageTimeoutW(w, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 2000, &low) ||
            !SendMessageTimeoutW(w, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &high) ||
            !SendMessageTimeoutW(w, PBM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &state))
            pos = low = high = state = 0;
        fprintf(out, "\t%ld\t%ld\t%ld\t%ld", (long)(int)pos, (long)(int)low, (long)(int)high, (long)(int)state);
    }
    fputc('\n', out);
    return TRUE;
}

static BOOL CALLBACK top(HWND w, LPARAM unused) {
    wchar_t cls[64], text[512];
    RECT r;
    (void)unused;
    if (!IsWindowVisible(w)) return TRUE;
    GetClassNameW(w, cls, 64);
    GetWindowRect(w, &r);
    text_of(w, text, 512);
    fprintf(out, "W\t%p\t%ld\t%ld\t%ld\t%ld\t", (void*)w, r.left, r.top, r.right - r.left, r.bottom - r.top);
    put_text(cls);
    fputc('\t', out);
    put_text(text);
    fputc('\n', out);
    EnumChildWindows(w, child, (LPARAM)w);
    return TRUE;
}

int main(int argc, char** argv) {
    out = stdout;
    if (argc == 2 && strcmp(argv[1], "device-change") == 0) {
        // What Windows tells every top-level window when a device came or went.
        DWORD_PTR unused;
        SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0, SMTO_ABORTIFHUNG,
                            2000, &unused);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "foreground") == 0) {
        wchar_t text[512];
        text_of(GetForegroundWindow(), text, 512);
        put_text(text);
        fputc('\n', out);
        return fflush(out) == 0 ? 0 : 1;
    }
    if (argc == 3 && strcmp(argv[1], "other-window") == 0) {
        HWND w = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 NULL, NULL, GetModuleHandleW(NULL), NULL);
        SetForegroundWindow(w);
        DWORD end = GetTickCount() + 1000u * (DWORD)atoi(argv[2]);
        MSG msg;
        while ((LONG)(end - GetTickCount()) > 0) {
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(20);
        }
        DestroyWindow(w);
        return 0;
    }
    EnumWindows(top, 0);
    return fflush(out) == 0 ? 0 : 1;
}
