#pragma once
// The paragraph of the view's benchmarks: Latin words, Chinese characters
// and Mongolian words mixed, about 100 cells, as Tessin text.
#include <string>

#include "testing/TessinCells.h"

inline std::string MixedParagraph() {
  std::string unit = "Text editor ";
  unit += "\xD6\xD0\xCE\xC4\xB0\xA1\xA1\xA3";  // four Chinese characters
  unit += MongolianEscape(0x2E) + MongolianEscape(0x23) + MongolianEscape(0x29) + MongolianEscape(0x2D);
  unit += " ";
  std::string p;
  for (int i = 0; i < 5; ++i) p += unit;
  return p + "\r\n";
}
