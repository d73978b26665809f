// SPDX-License-Identifier: MIT
#pragma once
// The window's identifiers: the About command, the texts the code shows,
// the icon, and the name each dialog and control carries as its objectName
// (the identifier's name in the dialog template), so tests and accessibility
// tools find it by the same name the code uses.

namespace tavrin::ids {

// Command of the About entry.
inline constexpr int IDM_ABOUTBOX = 0x0010;

// Strings.
inline constexpr const char* kAboutMenuText = "&About tavrin...";          // IDS_ABOUTBOX
inline constexpr const char* kImageFilterText = "Firmware images (*.zpr)|*.zpr|All files (*)|*.*|";  // IDS_IMAGE_FILTER

// The window icon.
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
inline constexpr const char* kNameBarWord = "IDC_BAR_WORD";
inline constexpr const char* kNameProduct = "IDC_PRODUCT";
inline constexpr const char* kNameSerialLabel = "IDC_SERIAL_LABEL";
inline constexpr const char* kNameSerial = "IDC_SERIAL";
inline constexpr const char* kNameVerdictHeading = "IDC_VERDICT_HEADING";
inline constexpr const char* kNameVerdict = "IDC_VERDICT";
inline constexpr const char* kNameImageIdentity = "IDC_IMAGE_IDENTITY";
inline constexpr const char* kNameAboutAction = "IDM_ABOUTBOX";
inline constexpr const char* kNameMainDialog = "IDD_MAIN";
inline constexpr const char* kNameAboutDialog = "IDD_ABOUTBOX";
inline constexpr const char* kNameAboutText = "IDC_ABOUT_TEXT";

}  // namespace tavrin::ids
