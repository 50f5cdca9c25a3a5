/*
 * Defines an automation test object whose methods are bound by a name table. Each entry's
 * position, counted from one, becomes its DISPID. Several methods record their arguments in public
 * fields for the tests to inspect. The constructor hands the table and kProbeIid to
 * AutomationObject, and the destructor reports its own destruction through an optional flag.
 */
#include "tests/platform/probe_object.h"

using platform::DispatchEntry;
using platform::DispatchTo;

namespace {

// This order fixes DISPIDs 1 to 8, which the tests name as kAdd through kLook.
const DispatchEntry kProbeMap[] = {
    {"Add", DispatchTo<&Probe::Add>},           {"Join", DispatchTo<&Probe::Join>},
    {"Remember", DispatchTo<&Probe::Remember>}, {"Bump", DispatchTo<&Probe::Bump>},
    {"Attach", DispatchTo<&Probe::Attach>},     {"Nothing", DispatchTo<&Probe::Nothing>},
    {"Release", DispatchTo<&Probe::Release>},   {"Look", DispatchTo<&Probe::Look>},
};

}  // namespace

Probe::Probe(bool* destroyed)
    : platform::AutomationObject(kProbeIid, platform::MakeDispatchTable(kProbeMap)),
      destroyed_(destroyed) {}

// A null flag pointer is allowed and simply means nobody is told of the destruction.
Probe::~Probe() {
  if (destroyed_) *destroyed_ = true;
}

std::string Probe::Join(long number, const char* text) {
  lastNumber = number;
  lastText = text;
  return lastText + ":" + std::to_string(number);
}

void Probe::Remember(long a, const char* text) {
  lastNumber = a;
  lastText = text;
}

// Both pointers are dereferenced without checks. The tests expect the dispatcher to reject null
// references before this method runs.
long Probe::Bump(long add, long* value, std::string* text) {
  *value += add;
  *text = "<" + *text + ">";
  return 7;
}

long Probe::Attach(const char* a, const char* b, IDispatch* target) {
  lastText = std::string(a) + "|" + b;
  lastTarget = target;
  return target ? 1 : 0;
}

long Probe::Look(long* value, std::string* text) {
  lastNumber = *value;
  lastText = *text;
  return 0;
}
