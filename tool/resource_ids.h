#pragma once
// Resource and control numbers of the program (shared by the resource script and the code).
#define IDD_ABOUTBOX 100
#define IDD_MIGRANO_DIALOG 102
#define IDD_DISPLAY_RESULTS 134

#define IDS_OLE_INIT_FAILED 100
#define IDS_ABOUTBOX 101

#define IDR_MAINFRAME 128
#define IDI_EXPORT 130
#define IDI_IMPORT 131
#define IDI_EXIT 132
#define IDI_RESULT_OK 135

#define IDC_EXPORT_INFO 1000
#define IDC_COPY_INF 1001
#define IDC_COPY_SETUP 1002
#define IDC_COPY_UTILITY 1003
#define IDC_EXPORT_OPOS 1004
#define IDC_IMPORT_OPOS 1005
#define IDC_POSPRINTER 1006
#define IDC_CASHDRAWER 1007
#define IDC_RESULT_TEXT 1008

#define IDM_ABOUTBOX 0x0010

// The language every template of the program is stored in (English, United States).
#define MIGRANO_LANGUAGE 0x0409
