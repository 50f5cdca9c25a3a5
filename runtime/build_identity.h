#pragma once
// The identifiers of this deliverable's record as Windows GUIDs.
#include <windows.h>

#include "build_traits.h"

namespace opos_runtime {

inline constexpr GUID ToGuid(const BuildGuid& id) {
  return GUID{id.data1,
              id.data2,
              id.data3,
              {id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5],
               id.data4[6], id.data4[7]}};
}

}  // namespace opos_runtime
