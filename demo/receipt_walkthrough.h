#pragma once
// A shop receipt printed through the printer's OPOS methods: a stored logo, a top logo, styled
// text, an EAN-13 barcode, a QR code and a partial cut; then what the printer made of it.
#include "sim/sim_control.h"
#include "tests/support/control_object.h"

namespace demo {

// The printer is claimed and enabled; true when every method answered 0.
bool PrintReceipt(testco::ControlObject& co, escpos::sim::SimControl& sim);

}  // namespace demo
