// SPDX-License-Identifier: MIT
// Test rig only, never shipped: prints the version resource of each program
// named, as Explorer's Properties (Details) shows it, one field a line:
//   FILE<TAB>FIELD<TAB>VALUE
// for FileVersion, ProductVersion, FileDescription, CompanyName,
// LegalCopyright, OriginalFilename and ProductName, and the fixed part's
// file version as "fixed". Exits 1 when a program has no version resource.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static void put_utf8(const wchar_t* text) {
    char utf8[1024];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) <= 0) utf8[0] = 0;
    fputs(utf8, stdout);
}

int wmain(int argc, wchar_t** argv) {
    static const wchar_t* const fields[] = {L"FileVersion",    L"ProductVersion",   L"FileDescription", L"CompanyName",
                                            L"LegalCopyright", L"OriginalFilename", L"ProductName"};
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(argv[i], &ignored);
        void* info = size ? malloc(size) : NULL;
        if (!info || !GetFileVersionInfoW(argv[i], 0, size, info)) {
            put_utf8(argv[i]);
            fputs("\tnone\t\n", stdout);
            status = 1;
            free(info);
            continue;
        }
        VS_FIXEDFILEINFO* fixed = NULL;
        UINT length = 0;
        if (VerQueryValueW(info, L"\\", (void**)&fixed, &length) && fixed) {
            put_utf8(argv[i]);
            printf("\tfixed\t%u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS), (unsigned)LOWORD(fixed->dwFileVersionMS),
                   (unsigned)HIWORD(fixed->dwFileVersionLS), (unsigned)LOWORD(fixed->dwFileVersionLS));
        }
        for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f) {
            wchar_t path[128];
            swprintf(path, 128, L"\\StringFileInfo\\040904B0\\%ls", fields[f]);
            wchar_t* value = NULL;
            put_utf8(argv[i]);
            fputs("\t", stdout);
            put_utf8(fields[f]);
            fputs("\t", stdout);
            if (VerQueryValueW(info, path, (void**)&value, &length) && value) put_utf8(value);
            fputs("\n", stdout);
        }
        free(info);
    }
    return status;
}
