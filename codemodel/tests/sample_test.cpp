// The sample document shipped with the project reads into the cells it was
// written from and writes back byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/memory.h"
#include "test_binding.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

// Reads the sample document into cells with the built Mongolian library bound, counts the
// Mongolian, line-break and double-byte cells, then writes the cells back with the same font table
// and expects exactly the input bytes. The cell block stays locked until the written text has been
// compared, because the writer reads the codes from it. Both blocks are unlocked and freed at the
// end.
TEST(SampleDocument, ReadsAndWritesBackByteForByte) {
  BindBuiltMongolianLibrary();
  std::ifstream in(SAMPLE_DOCUMENT, std::ios::binary);
  ASSERT_TRUE(in.good()) << SAMPLE_DOCUMENT;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());

  CVkExtFontTable fonts;
  HGLOBAL cells = nullptr;
  int count = 0;
  ASSERT_EQ(VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), cells, count,
                                 &fonts),
            1);
  const auto* codes = static_cast<const tagVkCode*>(GlobalLock(cells));
  int mongolian = 0, breaks = 0, chinese = 0;
  for (int i = 0; i < count; ++i) {
    if (codes[i].Type == VKCODE_MONGOLIAN) ++mongolian;
    // A control cell with sub-type 0 is a line break. A tab is a control cell with sub-type 1, so
    // tabs are not counted here.
    if (codes[i].Type == VKCODE_CONTROL && codes[i].SubType == 0) ++breaks;
    if (codes[i].Type == VKCODE_WDBC) ++chinese;
  }
  EXPECT_EQ(mongolian, 17);  // "mongol" twice and "bicig" once
  EXPECT_EQ(breaks, 3);
  EXPECT_GT(chinese, 10);

  HGLOBAL out = nullptr;
  int length = 0;
  // The same font table goes to the writer, so that any symbol cell the reader indexed into it can
  // be named again.
  ASSERT_EQ(VkCodeTextConvert(VKTEXT_DEFAULT, codes, count, &fonts, out, length), 1);
  std::string written(static_cast<const char*>(GlobalLock(out)), static_cast<size_t>(length));
  EXPECT_EQ(written, text);
  GlobalUnlock(out);
  GlobalFree(out);
  GlobalUnlock(cells);
  GlobalFree(cells);
}
