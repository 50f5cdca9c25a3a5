// Translator throughput on a long, realistic receipt (30 KB of print data with styles, sizes
// and alignment changes on every line): MB/s of print data, by wall and by CPU time.
//
//   translator_bench          prints one JSON object
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "output/translator.h"

int main() {
  std::string receipt = "\x1B|cA\x1B|2CTHE SHOP\n\x1B|cA12 Market Street\n\x1B|2lF";
  for (int item = 0; receipt.size() < 30000; ++item)
    receipt += "\x1B|bCItem " + std::to_string(item) + "\x1B|!bC  2 x 3.25        6.50\n";
  receipt += "\x1B|rA\x1B|2vCTOTAL  1234.50\n\x1B|4lF\x1B|fP";

  const escpos::TranslationSettings settings;
  size_t produced = 0;
  const BenchTime t = timeCalls(
      [&] {
        escpos::TranslatorState state;
        produced = escpos::TranslateEscapeSequences(receipt, settings, state, nullptr).bytes.size();
      },
      20, 15, 20);
  const double mb = receipt.size() / (1024.0 * 1024.0);
  std::printf(
      "{\"measure\": \"translator\", \"wall_ms\": %.4f, \"cpu_ms\": %.4f, \"input_bytes\": %zu, "
      "\"output_bytes\": %zu, \"mb_per_s_wall\": %.1f, \"mb_per_s_cpu\": %.1f}\n",
      t.wallMs, t.cpuMs, receipt.size(), produced, mb / (t.wallMs / 1000), mb / (t.cpuMs / 1000));
  return 0;
}
