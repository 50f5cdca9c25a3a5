#pragma once
// The one dialog that shows every message of the program, on a green (success) or red (failure)
// gradient. The main dialog reuses one instance for all messages.
#include <windows.h>

#include <string>

#include "platform/modal_dialog.h"
#include "tool/icon_hover_button.h"
#include "tool/results_text.h"
#include "tool/settings_engine.h"

namespace tool {

class DisplayResultsDlg : public platform::ModalDialog, public ResultSink {
 public:
  DisplayResultsDlg();

  ResultState m_nState = ResultState::Success;
  std::string m_strMessage;

  // ResultSink: sets the state and the message and runs the dialog over `owner` (SetOwner).
  void Show(ResultState state, const std::string& message) override;

  // Fills `client` of `dc` with the state's colours, one row at a time; nothing when empty.
  static void PaintGradient(HDC dc, const RECT& client, ResultState state);

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

 private:
  // The font and the button's icon are made anew each time the dialog runs.
  void ReleaseResources();

  IconHoverButton okButton_;
  HFONT font_ = nullptr;
  UINT codePage_ = 0;
};

}  // namespace tool
