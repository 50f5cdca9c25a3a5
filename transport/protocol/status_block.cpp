/*
 * Counts the first byte of each four-byte group, walking back from the end; for count 10 the
 * groups start at bytes 6 and 2, so bytes 0 and 1 are not counted.
 */
#include "transport/protocol/status_block.h"

namespace escpos {

DrawerVote DrawerMajorityOfGroups(const uint8_t* bytes, size_t count) {
  if (bytes == nullptr || count < 4) return DrawerVote::None;
  DrawerTally tally;
  for (size_t end = count; end >= 4; end -= 4) tally.Count(bytes[end - 4]);
  return tally.Vote();
}

}  // namespace escpos
