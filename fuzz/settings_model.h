// A second reading of the printer's registry values, written from the table of values that
// docs/configuration.md gives for each deliverable (order, type, value when missing, range),
// independent of the reader's own rules. Given the raw answers a key gave to the reader, in the
// order it asked, it says what the reader had to make of them. Shared by the settings fuzz
// target and the fuzzed registry test under Wine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/printer_settings.h"

namespace settings_model {

// One answer of the key: the value asked for, and its type and bytes if it was there.
struct RawRead {
  std::string name;
  bool dword = false;  // asked for as a number (else as a text)
  bool present = false;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// Compares what ReadSettings answered (`result`, `failed`, `info`) for `kind` with what the
// model makes of `reads`; also that the reader asked for exactly these values in this order.
// Empty when they agree, else what differs first.
std::string Compare(opos_runtime::TransportKind kind, const std::vector<RawRead>& reads,
                    long result, const std::string& failed, const printer_core::CommInfo& info);

}  // namespace settings_model
