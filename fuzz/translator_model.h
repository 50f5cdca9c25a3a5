// A model of the translator for a set of escape sequences whose bytes a table can say: print
// data is built from tokens (text, line ends, line feeds, embedded data, emphasis, underline,
// alignment, ESC|N, character size, stored bitmaps, sequences that send nothing, and unknown
// sequences that go out as text), together with the bytes each token must become.
#pragma once

#include <string>

#include "output/translator.h"

namespace translator_model {

struct ModelCase {
  std::string data;      // print data for the translator
  std::string expected;  // what it must translate into
};

// Reads `tokens` two bytes per token (kind, argument; embedded data takes more) and builds the
// print data and its translation under `settings`, starting at the beginning of a line.
ModelCase Build(const std::string& tokens, const escpos::TranslationSettings& settings);

}  // namespace translator_model
