// SPDX-License-Identifier: MIT
// Identifiers of the Windows window's dialogs, controls, strings and icon,
// for the resource script and the code alike (hence macros).
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_MAIN 102
#define IDD_QUESTION 103

#define IDS_ABOUTBOX 101
#define IDS_IMAGE_FILTER 102

#define IDR_MAINFRAME 136
#define IDR_PROGRAM_FONT 137

#define IDM_ABOUTBOX 0x0010

#define IDC_TEST 3
#define IDC_DOWNLOAD 1001
#define IDC_PORT 1002
#define IDC_IMAGE_PATH 1003
#define IDC_OPEN 1004
#define IDC_PROGRESS 1005
#define IDC_PRODUCT 1009
#define IDC_SERIAL 1010
#define IDC_VERDICT 1011
#define IDC_VERDICT_HEADING 1012
#define IDC_SERIAL_LABEL 1013
#define IDC_IMAGE_IDENTITY 1020
#define IDC_BAR_WORD 1030
#define IDC_QUESTION_TEXT 1040
#define IDC_QUESTION_DETAIL 1041

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
