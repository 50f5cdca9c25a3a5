#include "output/translator_barcode_link.h"

#include <cstdint>

namespace escpos {

InlineBarcodeBuilder InlineBarcodeBuilderFor(const BarcodeSettings& settings) {
  return [settings](const InlineBarcodeRequest& request) {
    // The inline form fits 4096 bytes: its data are at most 1023 bytes.
    std::uint8_t area[4096];
    const int count =
        MakePrintBarCode(request.data.c_str(), request.symbology, request.height, request.width,
                         request.alignment, request.textPosition, settings, area, sizeof area);
    if (count <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(area), static_cast<std::size_t>(count));
  };
}

}  // namespace escpos
