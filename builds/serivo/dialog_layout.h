#pragma once
// The CheckHealth dialogs of Serivo.dll: resource numbers, language and the few layout values
// that differ between deliverables. Plain macros because the resource compiler reads them too;
// the numbers and the language must agree with build_traits.h (checked at compile time).
#define DIALOG_CLOSE_ID 1003
#define DIALOG_CHECK_ID 1004
#define DIALOG_LANGUAGE_PRIMARY 0x12 /* Korean */
#define DIALOG_LANGUAGE_SUB 0x01
#define DIALOG_CLOSE_SIZE 7
#define DIALOG_CHECK_TEXT_ID 1002
#define DIALOG_CHECK_TEXT_X 7
#define DIALOG_CHECK_TEXT_WIDTH 161
#define DIALOG_CHECK_START_X 61
#define DIALOG_CHECK_CLOSE_X 114
