#pragma once
// Cells from Tessin text and the Tessin escapes of Mongolian characters, for
// the tests and benchmarks of the text buffer, the document and the view.
// Users link the code model (Zentor).
#include <string>
#include <vector>

#include "platform/memory.h"
#include "testing/CellBlock.h"
#include "zentor/VkTessin.h"

// The cells of a Tessin text of the documents' kind.
inline std::vector<tagVkCode> TessinCells(const std::string& text) {
  HGLOBAL block = nullptr;
  int count = 0;
  VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), block, count, nullptr);
  return testsupport::TakeCells(block, count);
}

// The Tessin escape of a Mongolian character U+1800 + `inner` of a script
// (traditional by default), with the variation selector `fvs` (0x0B-0x0D)
// folded into it, or 0.
inline std::string MongolianEscape(int inner, int fvs = 0, int script = VKSCRIPT_TRADITIONAL) {
  const int u = 0x1800 + inner;
  std::string e = "\x0E\xFC\x01\xFF";
  e += static_cast<char>(script + 1);
  e += '\x21';
  e += static_cast<char>(fvs + 0x20);
  e += static_cast<char>(u >> 8);
  e += static_cast<char>((u & 0xFF) + 0x20);
  e += '\x0F';
  return e;
}
