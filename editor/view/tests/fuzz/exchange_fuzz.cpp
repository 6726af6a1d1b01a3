// Fuzz target of the text exchange walks.  The input is read three ways: as
// Tessin text (to UTF-16, plain and with quadruples, and to the legacy
// Mongolian form), as a legacy Mongolian text (to Tessin text), and as
// UTF-16 units, little-endian (through the writer).  No walk may read
// outside its input (each input is a block of exactly its size), a UTF-16
// result holds one unit for each character read and no 0 unit before its
// end, and the writer's pieces are never empty nor longer than its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kesmo/TextExchange.h"
#include "platform/codepage.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "exchange_fuzz: %s\n", what);
    std::abort();
  }
}

// The units TessinToUnicode is to give for a text: 4 or 1 for a Mongolian
// escape, 1 for a Corlin escape, one for each code-page character of the
// bytes of anything else.
size_t expectedUnits(const std::string& text, bool plain) {
  size_t units = 0;
  CVkExtFontTable fonts;
  const int n = static_cast<int>(text.size());
  for (int pos = 0; pos < n;) {
    tagVkCode cell{};
    int consumed = 0;
    VkCodeReadFromText(VKTEXT_DEFAULT, text.data(), n, pos, cell, consumed, &fonts);
    check(consumed >= 1 && consumed <= n - pos, "a read outside the text");
    if (cell.Type == VKCODE_MONGOLIAN && consumed == 10) {
      units += plain ? 1 : 4;
    } else if (cell.Type == VKCODE_CORLIN && consumed == 8) {
      units += 1;
    } else {
      for (int i = 0; i < consumed;) {
        i += IsDBCSLeadByte(static_cast<BYTE>(text[static_cast<size_t>(pos + i)])) && consumed - i >= 2 ? 2 : 1;
        ++units;
      }
    }
    pos += consumed;
  }
  return units;
}

void checkUnicode(const std::string& text) {
  for (BOOL plain : {FALSE, TRUE}) {
    std::unique_ptr<WCHAR[]> u = TessinToUnicode(text, plain);
    if (text.empty()) {
      check(!u, "an empty text gave units");
      continue;
    }
    check(u != nullptr, "no units for a text");
    size_t count = 0;
    while (u[count]) ++count;
    check(count == expectedUnits(text, plain), "a 0 unit, or a unit too many or too few");
    // The units go through the writer again.
    size_t total = 0;
    UnicodeToTessin(u.get(), [&total](const char* p, size_t n) {
      check(p && n > 0 && n <= kUnicodeWriteBuffer, "a piece empty or too long");
      total += n;
    });
    check(total * 2 <= count * 5, "more bytes than the units give");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!VkCodeBindMongolianLibrary(QUORVIK_PATH)) {
    std::fprintf(stderr, "exchange_fuzz: cannot bind %s\n", QUORVIK_PATH);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkUnicode(text);

  const std::string mng = TessinToMngText(text);
  check(mng.size() <= text.size(), "the legacy form is longer than the text");

  // As a legacy Mongolian text, in a block of exactly its bytes and a 0.
  std::vector<char> legacy(data, data + size);
  legacy.push_back(0);
  const std::string tessin = MngTextToTessin(legacy.data());
  check(tessin.size() <= size + size / 9, "legacy escapes grew by more than a byte each");
  checkUnicode(tessin);

  // As UTF-16 units, in a block of exactly the units and a 0.
  std::vector<WCHAR> units(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) units[i / 2] = static_cast<WCHAR>(data[i] | data[i + 1] << 8);
  const std::string written = UnicodeToTessin(units.data());
  checkUnicode(written);
  return 0;
}
