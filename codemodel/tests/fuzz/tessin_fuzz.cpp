// Fuzz target of the Tessin text reader.  The first byte picks the text kind,
// the rest is the text.  Every position is read on its own, the whole text is
// converted to cells, and the cells are written and read again: a read must
// stay inside the text and take between one byte and what is left, and every
// cell that has a form must read back as itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "testing/CellBlock.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

const int kKinds[] = {
    VKTEXT_DEFAULT,                             // Tessin, GBK
    VKTEXT_VALID | VKTEXT_ARDEL | VKTEXT_GBK,   // Ardel, GBK
    VKTEXT_VALID | VKTEXT_ARDEL,                // Ardel, GB2312
    VKTEXT_VALID | VKTEXT_BOTH | VKTEXT_GBK,    // both, GBK
    VKTEXT_VALID | VKTEXT_GBK,                  // plain GBK
    VKTEXT_VALID | VKTEXT_TESSIN,               // Tessin, GB2312
    VKTEXT_VALID | VKTEXT_BOTH,                 // both, GB2312
    0x0041,                                     // not valid
};

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "tessin_fuzz: %s\n", what);
    std::abort();
  }
}

std::vector<tagVkCode> readAll(int kind, const char* text, int length, CVkExtFontTable& fonts) {
  HGLOBAL block = nullptr;
  int count = -1;
  check(VkCodeTextRevConvert(kind, text, length, block, count, &fonts) == 1, "whole-text read failed");
  check(count >= 0 && count <= length, "more cells than bytes");
  return testsupport::TakeCells(block, count);
}

std::vector<char> writeAll(int kind, const std::vector<tagVkCode>& cells, CVkExtFontTable& fonts) {
  if (cells.empty()) return {};
  HGLOBAL block = nullptr;
  int length = -1;
  check(VkCodeTextConvert(kind, cells.data(), static_cast<int>(cells.size()), &fonts, block, length) == 1,
        "whole-text write failed");
  const char* p = static_cast<const char*>(GlobalLock(block));
  check(p[length] == 0, "text not terminated");
  std::vector<char> text(p, p + length);
  GlobalUnlock(block);
  GlobalFree(block);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!VkCodeBindMongolianLibrary(QUORVIK_PATH)) {
    std::fprintf(stderr, "tessin_fuzz: cannot bind %s\n", QUORVIK_PATH);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const int kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
  const int length = static_cast<int>(size - 1);
  // A block of exactly the text's size, so that a read beyond it is caught.
  std::vector<char> text(data + 1, data + size);
  const char* bytes = length ? text.data() : nullptr;
  CVkExtFontTable fonts;

  for (int pos = 0; pos < length; ++pos) {
    tagVkCode cell{};
    int consumed = 0;
    int r = VkCodeReadFromText(kind, bytes, length, pos, cell, consumed, &fonts);
    check(r == 0 || r == 2, "result code");
    check(consumed >= 1 && consumed <= length - pos, "consumed outside the text");
  }

  const auto cells = readAll(kind, bytes, length, fonts);
  std::vector<tagVkCode> withForm;
  for (const auto& c : cells) {
    check(c.Type != VKCODE_NONE, "empty cell kept");
    char form[VKTEXT_MAXFORM];
    int n = -1;
    check(VkCodeWriteToText(kind, form, sizeof form, 0, c, &fonts, n) == 2, "a form does not fit its maximum");
    if (n > 0) withForm.push_back(c);
  }
  const auto again = writeAll(kind, cells, fonts);
  const auto back = readAll(kind, again.empty() ? nullptr : again.data(), static_cast<int>(again.size()), fonts);
  check(back.size() == withForm.size(), "cells lost or gained in a round trip");
  for (size_t i = 0; i < back.size(); ++i)
    check(std::memcmp(&back[i], &withForm[i], sizeof(tagVkCode)) == 0, "cell changed in a round trip");
  check(writeAll(kind, back, fonts) == again, "text changed in a round trip");
  return 0;
}
