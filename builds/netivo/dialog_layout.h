#pragma once
// The CheckHealth dialogs of Netivo.dll: resource numbers, language and the few layout values
// that differ between deliverables. Plain macros because the resource compiler reads them too;
// the numbers and the language must agree with build_traits.h (checked at compile time).
#define DIALOG_CLOSE_ID 1004
#define DIALOG_CHECK_ID 1005
#define DIALOG_LANGUAGE_PRIMARY 0x09 /* English (United States) */
#define DIALOG_LANGUAGE_SUB 0x01
#define DIALOG_CLOSE_SIZE 5
#define DIALOG_CHECK_TEXT_ID -1
#define DIALOG_CHECK_TEXT_X 10
#define DIALOG_CHECK_TEXT_WIDTH 158
#define DIALOG_CHECK_START_X 62
#define DIALOG_CHECK_CLOSE_X 115
