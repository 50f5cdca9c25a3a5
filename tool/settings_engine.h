#pragma once
// The export and the import, apart from any window: they take their options, the program's
// folder, a clock, the machine (SystemServices) and a sink for the one message they show.
#include <functional>
#include <string>

#include "tool/results_text.h"
#include "tool/settings_layout.h"
#include "tool/system_services.h"

namespace tool {

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  virtual void Show(ResultState state, const std::string& message) = 0;
};

using Clock = std::function<LocalTime()>;
LocalTime SystemLocalTime();

// Saves the chosen class keys, the index file and the package's files into a new dated folder
// of `toolFolder` and shows the outcome. True on success; *exportFolder names the folder used.
bool ExportSettings(const ExportOptions& options, const std::string& toolFolder, const Clock& clock,
                    SystemServices& system, ResultSink& sink, std::string* exportFolder = nullptr);

struct ImportRequest {
  bool printer = false;          // the index file selects the printer class
  bool drawer = false;           // ... the drawer class
  bool registerUtility = false;  // box 1003
  // The index's digest records (ParseDigestRecord); empty: an older export, no record.
  std::string printerDigest, drawerDigest;
  // The records cannot come from an export (one is no digest, or one selected class has a digest
  // and another has none): nothing is restored.
  bool digestsRefused = false;
};

// Restores the selected class keys from the hive files of `toolFolder` (both or neither) and
// registers the libraries and controls found there; ImportFromFolder runs it under the import
// lock, after an ended run's copies aside are put back. Shows each failure; returns 0 or an ImportResult. The
// caller shows the success text.
int ImportSettings(const ImportRequest& request, const std::string& toolFolder,
                   SystemServices& system, ResultSink& sink);

// The whole import from the program's folder, one at a time on the machine (kAnotherImportRunning
// while another runs): what an ended run left aside put back, the index file `iniName`, the hive
// files it selects, then ImportSettings. Shows the success text only when `showSuccess`.
int ImportFromFolder(const std::string& toolFolder, const std::string& iniName,
                     bool registerUtility, bool showSuccess, SystemServices& system,
                     ResultSink& sink);

}  // namespace tool
