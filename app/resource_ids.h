// SPDX-License-Identifier: MIT
#pragma once
// Identifiers of the window's dialogs, controls, strings and icon. Each
// control also carries its identifier's name as its objectName, so tests and
// accessibility tools find it by the same name the code uses.

namespace tavrin::ids {

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN = 102;

// Controls of the main window.
inline constexpr int IDC_STATIC = -1;     // the status line
inline constexpr int IDOK = 1;            // OK of the About box
inline constexpr int IDCANCEL = 2;        // Quit
inline constexpr int IDC_TEST = 3;
inline constexpr int IDC_DOWNLOAD = 1001;
inline constexpr int IDC_PORT = 1002;
inline constexpr int IDC_IMAGE_PATH = 1003;
inline constexpr int IDC_OPEN = 1004;
inline constexpr int IDC_PROGRESS = 1005;
inline constexpr int IDC_PRODUCT = 1009;

// Command of the About entry.
inline constexpr int IDM_ABOUTBOX = 0x0010;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_IMAGE_FILTER = 102;
inline constexpr const char* kAboutMenuText = "&About tavrin...";          // IDS_ABOUTBOX
inline constexpr const char* kImageFilterText = "Firmware images (*.zpr)|*.zpr|All files (*)|*.*|";  // IDS_IMAGE_FILTER

// The window icon.
inline constexpr int IDR_MAINFRAME = 136;
inline constexpr const char* kMainIconResource = ":/tavrin/icon.png";

// Object names: the identifiers' own names.
inline constexpr const char* kNameStatic = "IDC_STATIC";
inline constexpr const char* kNameOk = "IDOK";
inline constexpr const char* kNameQuit = "IDCANCEL";
inline constexpr const char* kNameTest = "IDC_TEST";
inline constexpr const char* kNameDownload = "IDC_DOWNLOAD";
inline constexpr const char* kNamePort = "IDC_PORT";
inline constexpr const char* kNameImagePath = "IDC_IMAGE_PATH";
inline constexpr const char* kNameOpen = "IDC_OPEN";
inline constexpr const char* kNameProgress = "IDC_PROGRESS";
inline constexpr const char* kNameProduct = "IDC_PRODUCT";
inline constexpr const char* kNameAboutAction = "IDM_ABOUTBOX";
inline constexpr const char* kNameMainDialog = "IDD_MAIN";
inline constexpr const char* kNameAboutDialog = "IDD_ABOUTBOX";
inline constexpr const char* kNameAboutText = "IDC_ABOUT_TEXT";

}  // namespace tavrin::ids
