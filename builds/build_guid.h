#pragma once
// A class or interface identifier as plain data, so the per-deliverable records need no Windows
// header; Windows code converts it with ToGuid (platform/guid.h).
#include <cstdint>

struct BuildGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
