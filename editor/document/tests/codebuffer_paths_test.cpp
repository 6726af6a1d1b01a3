// The text buffer's loading and re-shaping against the plain way of doing
// the same: the text decoded cell by cell with VkCodeReadFromText into a
// block grown by half the byte count at a time, and every word shaped into a
// block of its own and spliced in.  Random and mutated Tessin texts of every
// kind of character and escape, cut-off and bad bytes, Mongolian words of
// every script and long texts of words met many times, with and without
// ligatures, with the Mongolian library bound and not: cells, counts,
// results, capacities and the bytes behind the count must be equal byte for
// byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "testing/BufferText.h"
#include "testing/CellBlock.h"
#include "kesmo/CodeBuffer.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "testing/TessinTextMaker.h"
#include "zentor/VkCode.h"
#include "zentor/VkFind.h"
#include "zentor/VkTessin.h"
#include "zentor/VkVary.h"

namespace {

using Bytes = std::string;
using testsupport::TextMaker;

class PathBuffer : public CCodeBuffer {
 public:
  int Capacity() const { return m_nCapacity; }
  // Every byte of the block, from the first cell to the capacity.
  Bytes BlockBytes() const {
    if (!m_pCodes) return "(none)";
    return Bytes(reinterpret_cast<const char*>(m_pCodes), static_cast<size_t>(m_nCapacity) * sizeof(tagVkCode));
  }
};

// Re-shaping word by word: each word shaped into a block of its own, the
// block's cells spliced in for the word's.
int VaryCodeRangeWordByWord(CCodeBuffer& buffer, int start, int length) {
  if (start < 0 || start > buffer.GetCount() || length <= 0 || buffer.GetCount() == 0) return 0;
  int end = length < buffer.GetCount() - start ? length : buffer.GetCount() - start;
  int i = 0, total = 0;
  while (i < end) {
    const tagVkCode* at = buffer.GetAt(start + i);
    if (!VkCodeIsKindVary(*at)) {
      ++i;
      continue;
    }
    const int w = VkCodeFindWordEnd(at, end - i, 0);
    CGlobalBlock shaped;
    int shapedCount = 0;
    const int change = VkCodeVaryCodeText(at, w, shaped.Out(), shapedCount, &buffer);
    CGlobalLock<const tagVkCode> cells(shaped.Get());
    // Nothing usable came back (the library is not bound): the word stays.
    if (shapedCount != w + change || (shapedCount > 0 && !cells.Get())) {
      i += w;
      continue;
    }
    buffer.SpliceCodes(start + i, w, cells.Get(), shapedCount);
    i += shapedCount;
    end += shapedCount - w;
    total += shapedCount - w;
  }
  return total;
}

// Loading cell by cell into a buffer without a block, then shaping the
// whole text word by word.
void LoadCellByCell(PathBuffer& buffer, const Bytes& bytes) {
  const int read = static_cast<int>(bytes.size());
  int n = 0;
  for (int pos = 0; pos < read;) {
    ASSERT_EQ(buffer.SetBufferSize(n + 1, read / 2, 0), 1);
    int consumed = 1;
    tagVkCode& cell = *buffer.GetAt(n);
    VkCodeReadFromText(buffer.GetTextKind(), bytes.data(), read, pos, cell, consumed, &g_ExtFontTable);
    if (cell.Type != VKCODE_NONE) buffer.SetCount(++n);
    pos += consumed > 0 ? consumed : 1;
  }
  // An empty cell read last is no part of the text: taken in and dropped
  // again, it is zeroed.
  if (n < buffer.Capacity()) {
    buffer.SetCount(n + 1);
    buffer.SetCount(n);
  }
  VaryCodeRangeWordByWord(buffer, 0, n);
}

// A document's text: pieces of every kind, Mongolian words, spaces and line
// breaks, mutated now and then.
Bytes DocumentText(TextMaker& maker, int pieces) {
  Bytes t;
  for (int i = 0; i < pieces; ++i) {
    switch (maker.Below(6)) {
      case 0:
      case 1: t += maker.MongolianWord(); break;
      case 2: t += maker.Below(4) ? " " : "\r\n"; break;
      default: t += maker.Piece(); break;
    }
  }
  return maker.Mutated(t);
}

// A long text of a few words met many times, so that a re-shaping meets
// the same cells again (and the same letters with other attributes).
Bytes RepeatedWords(TextMaker& maker) {
  std::vector<Bytes> words;
  for (int i = 0; i < 6; ++i) words.push_back(maker.MongolianWord());
  Bytes t;
  for (int i = 0; i < 800; ++i) t += words[static_cast<size_t>(maker.Below(6))] + (maker.Below(8) ? " " : "\r\n");
  return t;
}

// The shaping parameters of a round: ligatures off and on, the default font
// and fonts with ligature rules of their own.
void SetShaping(CCodeBuffer& buffer, int round) {
  static const int kFonts[] = {0, 12, 1, 5};
  buffer.SetMngFontLigature(round % 2);
  buffer.SetMngFontID(kFonts[(round / 2) % 4]);
}

void ExpectSame(const PathBuffer& plain, const PathBuffer& fast, int round) {
  ASSERT_EQ(plain.GetCount(), fast.GetCount()) << "round " << round;
  ASSERT_EQ(plain.Capacity(), fast.Capacity()) << "round " << round;
  ASSERT_EQ(plain.BlockBytes(), fast.BlockBytes()) << "round " << round;
  ASSERT_EQ(plain.GetByteOffset(plain.GetCount()), fast.GetByteOffset(fast.GetCount())) << "round " << round;
}

class CodeBufferPaths : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, VkCodeIsLibraryReady()) << "the Mongolian library is bound at load"; }
  // Every test leaves the built library bound.
  void TearDown() override { EXPECT_EQ(1, VkCodeBindMongolianLibrary(nullptr)); }
};

TEST_F(CodeBufferPaths, LoadingGivesTheCellsOfDecodingCellByCell) {
  TextMaker maker(44);
  for (int round = 0; round < 2000; ++round) {
    Bytes text = DocumentText(maker, 1 + maker.Below(60));
    // Now and then a long text, whose block grows more than once.
    if (round % 250 == 0) text += DocumentText(maker, 20000);
    if (round % 250 == 1) text += RepeatedWords(maker);
    PathBuffer plain, fast;
    SetShaping(plain, round);
    SetShaping(fast, round);
    LoadCellByCell(plain, text);
    Load(fast, text);
    ExpectSame(plain, fast, round);
    ASSERT_EQ(Save(plain), Save(fast)) << "round " << round;
  }
}

// The cells of a text read whole, and then each of its words shaped on its
// own, into a block of its own, in the order they stand.
std::vector<tagVkCode> ShapedWordByWord(const CCodeBuffer& shaping, const Bytes& bytes) {
  HGLOBAL block = nullptr;
  int n = 0;
  VkCodeTextRevConvert(shaping.GetTextKind(), bytes.data(), static_cast<int>(bytes.size()), block, n,
                       &g_ExtFontTable);
  std::vector<tagVkCode> read = testsupport::TakeCells(block, n), out;
  for (int i = 0; i < n;) {
    if (!VkCodeIsKindVary(read[static_cast<size_t>(i)])) {
      out.push_back(read[static_cast<size_t>(i++)]);
      continue;
    }
    const int w = VkCodeFindWordEnd(read.data() + i, n - i, 0);
    CGlobalBlock shaped;
    int count = 0;
    const int change = VkCodeVaryCodeText(read.data() + i, w, shaped.Out(), count, &shaping);
    CGlobalLock<const tagVkCode> cells(shaped.Get());
    if (count == w + change && count > 0 && cells.Get())
      out.insert(out.end(), cells.Get(), cells.Get() + count);
    else if (count != w + change)
      out.insert(out.end(), read.begin() + i, read.begin() + i + w);
    i += w;
  }
  return out;
}

// The benchmarks' corpus (tens of thousands of distinct words of every
// letter, selector and joiner among Chinese and Latin lines) and its real
// words over again, loaded with every shaping: each word as it is shaped on
// its own.
TEST_F(CodeBufferPaths, LoadingTheCorpusGivesEachWordShapedOnItsOwn) {
  const Bytes texts[] = {benchcorpus::CorpusText(1 << 20), benchcorpus::RealWordsText(256 << 10)};
  for (const Bytes& text : texts) {
    for (int round = 0; round < 8; ++round) {
      PathBuffer fast;
      SetShaping(fast, round);
      Load(fast, text);
      const std::vector<tagVkCode> plain = ShapedWordByWord(fast, text);
      ASSERT_EQ(static_cast<size_t>(fast.GetCount()), plain.size()) << "round " << round;
      for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(0, std::memcmp(&plain[i], fast.GetAt(static_cast<int>(i)), sizeof(tagVkCode)))
            << "round " << round << " cell " << i;
    }
  }
}

// The text read again into a buffer that holds one already, and an empty
// file, leave the same text as into a fresh buffer.
TEST_F(CodeBufferPaths, LoadingOverAnOldTextGivesTheSameCells) {
  TextMaker maker(45);
  PathBuffer fast;
  for (int round = 0; round < 200; ++round) {
    const Bytes text = round % 10 == 0 ? Bytes() : DocumentText(maker, 1 + maker.Below(60));
    CMemFile file;
    if (!text.empty()) file.Write(text.data(), static_cast<UINT>(text.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    fast.ReadText(ar);  // without the emptying that Serialize does first
    PathBuffer plain;
    LoadCellByCell(plain, text);
    ASSERT_EQ(plain.GetCount(), fast.GetCount()) << "round " << round;
    for (int i = 0; i < fast.GetCount(); ++i)
      ASSERT_EQ(0, std::memcmp(plain.GetAt(i), fast.GetAt(i), sizeof(tagVkCode))) << "round " << round << " cell " << i;
    if (fast.GetCount() > 0) {
      const Bytes spare = fast.BlockBytes().substr(static_cast<size_t>(fast.GetCount()) * sizeof(tagVkCode));
      ASSERT_EQ(spare.find_first_not_of('\0'), Bytes::npos) << "round " << round;
    }
  }
}

// Ranges of every start and length, cells with attributes, shaped and
// unshaped words, the library bound and not.
TEST_F(CodeBufferPaths, ReshapingARangeGivesTheCellsOfShapingWordByWord) {
  TextMaker maker(46);
  for (int round = 0; round < 1500; ++round) {
    const Bytes text = round % 20 == 0 ? RepeatedWords(maker) : DocumentText(maker, 1 + maker.Below(40));
    // Unshaped cells as the reader gives them, with attributes.
    HGLOBAL block = nullptr;
    int count = 0;
    ASSERT_EQ(1, VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), block, count,
                                      &g_ExtFontTable));
    CGlobalBlock owner(block);
    std::vector<tagVkCode> cells(static_cast<size_t>(count));
    if (count > 0) std::memcpy(static_cast<void*>(cells.data()), GlobalLock(block), cells.size() * sizeof(tagVkCode));
    for (tagVkCode& c : cells) c.Attribute = static_cast<WORD>(maker.Below(3) ? 0 : maker.Below(4));

    PathBuffer plain, fast;
    for (PathBuffer* b : {&plain, &fast}) {
      b->ResetContent();
      SetShaping(*b, round);
      b->SpliceCodes(0, 0, cells.data(), count);
    }
    // Half the rounds take the text shaped once already.
    if (round % 2) {
      VaryCodeRangeWordByWord(plain, 0, count);
      fast.VaryCodeRange(0, count);
    }
    const bool unbound = round % 7 == 3;
    if (unbound) {
      ASSERT_EQ(0, VkCodeBindMongolianLibrary("/nonexistent/libQuorvik.so"));
    }
    for (int k = 0; k < 4; ++k) {
      const int start = maker.Below(plain.GetCount() + 3) - 1;
      const int length = maker.Below(plain.GetCount() + 3) - 1;
      const int plainResult = VaryCodeRangeWordByWord(plain, start, length);
      const int fastResult = fast.VaryCodeRange(start, length);
      ASSERT_EQ(plainResult, fastResult) << "round " << round << " range " << start << " " << length;
      ExpectSame(plain, fast, round);
    }
    if (unbound) {
      ASSERT_EQ(1, VkCodeBindMongolianLibrary(nullptr));
    }
  }
}

}  // namespace
