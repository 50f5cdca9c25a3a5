#include "transport/parallel/parallel_status.h"

namespace parallel {

bool PowerWatch::AfterWrite(bool written, Flags& f) {
  if (written) {
    failures_ = 0;
    return false;
  }
  // A printer reported off counts again only once it has answered: the writes it missed while
  // off are not the first of a new run, or its first miss after its return would report it off.
  if (!f.answered) {
    failures_ = 0;
    return false;
  }
  if (++failures_ < 2) return false;
  failures_ = 0;
  f.powerOff = 1;
  f.answered = 0;
  return true;
}

}  // namespace parallel
