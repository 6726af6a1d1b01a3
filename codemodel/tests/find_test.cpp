// Searching cells under each find option alone and combined, forwards and
// backwards, and the bounds of words and lines at the text's ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_binding.h"
#include "zentor/VkCode.h"
#include "zentor/VkFind.h"

namespace {

// The search functions take a cell vector's data pointer and its size as an int.
typedef std::vector<tagVkCode> Cells;

// Fills in a cell's vary code, kind and property after its type, subtype and code are set, so that
// hand-built cells carry the derived fields the search reads.
tagVkCode Finish(tagVkCode c) {
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  VkCodeSetProperty(c);
  return c;
}

// Value-initialisation zeroes every field, so no field this function does not set reaches Finish
// with an indeterminate value.
tagVkCode Make(int type, int subType, int code) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = static_cast<WORD>(code);
  return Finish(c);
}

// Single-byte text; '\n' is a line break.
Cells T(const std::string& s) {
  // Each byte becomes exactly one cell, so the string's length equals the cell count used in the
  // cases. A line break becomes a control cell with code 0.
  Cells out;
  for (char ch : s)
    out.push_back(ch == '\n' ? Make(VKCODE_CONTROL, VKSUB_LINEBREAK, 0)
                             : Make(VKCODE_ASCII, 0, static_cast<BYTE>(ch)));
  return out;
}
// A double-byte symbol cell. The cases show Wide(0xA3C1) matching single-byte 'A' unless WIDTHS is
// set.
Cells Wide(int code) { return {Make(VKCODE_WDBC, VKSUB_SYMBOL, code)}; }
// A double-byte Chinese cell. The cases show such cells never matching a different code and ending
// a whole word.
Cells Chinese(int code) { return {Make(VKCODE_WDBC, VKSUB_CHINESE, code)}; }
// A Mongolian cell with only a code. Cases such as 0x0B20 against 0x0020 differ only in the high
// byte: the search ignores it by default and compares it under KEEPFVS.
Cells Mng(int code) { return {Make(VKCODE_MONGOLIAN, 0, code)}; }
// The left side is taken by value, so it can be appended to and returned without changing the
// caller's vector.
Cells operator+(Cells a, const Cells& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Options as flags that differ from the defaults.
enum {
  NOCASE = 1,   // Case 0
  WORD = 2,     // Word 1
  WIDTHS = 4,   // SBCOrDBC 1
  NOCR = 8,     // FiltedCR 1
  KEEPFVS = 16  // FiltedFVS 0
};
// Starts from the default options and calls only the setters whose flags are set, so flags 0 gives
// exactly the defaults that DefaultsAndCopies checks.
CVkFindState Options(int flags) {
  CVkFindState o;
  if (flags & NOCASE) o.SetCase(0);
  if (flags & WORD) o.SetWord(1);
  if (flags & WIDTHS) o.SetSBCOrDBC(1);
  if (flags & NOCR) o.SetFiltedCR(1);
  if (flags & KEEPFVS) o.SetFiltedFVS(0);
  return o;
}

// Cells are classified against the stand-in Mongolian library (letters
// 0x20-0x7F, digits 0x10-0x19).
class Find : public ::testing::Test {
 protected:
  // Every case gets the stub's known letter and digit classes. If binding fails, ASSERT ends the
  // test before any search runs.
  void SetUp() override { ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL)); }
  // The built-in library is bound again, so tests that follow see the usual classification.
  void TearDown() override { BindBuiltMongolianLibrary(); }
};

// start and end bound the search. found, pos and length are the expected results, with pos and
// length 0 whenever nothing is found.
struct FindCase {
  const char* name;
  Cells text, pattern;
  int flags, start, end;
  int found, pos, length;
};

void Check(const FindCase& c, bool forward) {
  SCOPED_TRACE(c.name);
  CVkFindState o = Options(c.flags);
  // Both outputs start at -1, so a call that never writes them fails the expectations; a miss must
  // reset them to 0.
  int pos = -1, length = -1;
  // A forward match must lie wholly in [start, end). Its length counts every cell it spans,
  // skipped line breaks included. For example, "a\nb" matched by "ab" under NOCR gives pos 0 and
  // length 3.
  int found = forward ? VkCodeFindNext(VKTEXT_DEFAULT, c.text.data(), static_cast<int>(c.text.size()),
                                       c.start, c.end, c.pattern.data(),
                                       static_cast<int>(c.pattern.size()), &o, pos, length)
                      : VkCodeFindPrev(VKTEXT_DEFAULT, c.text.data(), static_cast<int>(c.text.size()),
                                       c.start, c.end, c.pattern.data(),
                                       static_cast<int>(c.pattern.size()), &o, pos, length);
  EXPECT_EQ(c.found, found);
  EXPECT_EQ(c.pos, pos);
  EXPECT_EQ(c.length, length);
}

TEST_F(Find, Next) {
  // In "aaab" a failed attempt at 0 does not skip the second 'a', so "ab" is found at 2. Under
  // NOCR, line breaks in the pattern are dropped, but a pattern of nothing but line breaks finds
  // nothing. An end beyond the count is clamped to it, and a negative start begins at 0. A
  // negative end, or a start after the end, finds nothing. Under WORD, a failed candidate inside
  // "abab" moves on to the free "ab" at 5.
  const FindCase cases[] = {
      {"plain", T("abc"), T("b"), 0, 0, 3, 1, 1, 1},
      {"gap", T("aXb"), T("ab"), 0, 0, 3, 0, 0, 0},
      {"partial match resumes", T("aaab"), T("ab"), 0, 0, 4, 1, 2, 2},
      {"overlapping start", T("aab"), T("aab"), 0, 0, 3, 1, 0, 3},
      {"line break skipped", T("a\nb"), T("ab"), NOCR, 0, 3, 1, 0, 3},
      {"line break kept", T("a\nb"), T("ab"), 0, 0, 3, 0, 0, 0},
      {"line break in pattern dropped", T("xa\nb"), T("a\nb"), NOCR, 0, 4, 1, 1, 3},
      {"line break in pattern dropped, none in text", T("ab"), T("a\nb"), NOCR, 0, 2, 1, 0, 2},
      {"line break matched", T("a\nb"), T("\n"), 0, 0, 3, 1, 1, 1},
      {"only line breaks", T("a\n\nb"), T("\n\n"), NOCR, 0, 4, 0, 0, 0},
      {"case folded, small text", T("xa"), T("A"), NOCASE, 0, 2, 1, 1, 1},
      {"case folded, capital text", T("xA"), T("A"), NOCASE, 0, 2, 1, 1, 1},
      {"case folded, small pattern", T("xA"), T("a"), NOCASE, 0, 2, 1, 1, 1},
      {"case kept", T("xa"), T("A"), 0, 0, 2, 0, 0, 0},
      {"case kept, equal", T("xA"), T("A"), 0, 0, 2, 1, 1, 1},
      {"width folded", T("x") + Wide(0xA3C1), T("A"), 0, 0, 2, 1, 1, 1},
      {"width folded in pattern", T("xA"), Wide(0xA3C1), 0, 0, 2, 1, 1, 1},
      {"widths told apart", T("x") + Wide(0xA3C1), T("A"), WIDTHS, 0, 2, 0, 0, 0},
      {"selector ignored", Mng(0x0B20), Mng(0x0020), 0, 0, 1, 1, 0, 1},
      {"selector ignored in pattern", Mng(0x0020), Mng(0x0C20), 0, 0, 1, 1, 0, 1},
      {"selector compared", Mng(0x0B20), Mng(0x0020), KEEPFVS, 0, 1, 0, 0, 0},
      {"Chinese never folded", Chinese(0xB0A1), Chinese(0xB1A1), 0, 0, 1, 0, 0, 0},
      {"whole word inside a word", T("abc"), T("ab"), WORD, 0, 3, 0, 0, 0},
      {"whole word before a space", T("ab c"), T("ab"), WORD, 0, 4, 1, 0, 2},
      {"whole word before Chinese", T("ab") + Chinese(0xB0A1), T("ab"), WORD, 0, 3, 1, 0, 2},
      {"whole word after a letter", T("xab"), T("ab"), WORD, 0, 3, 0, 0, 0},
      {"whole word after a digit", T("1ab"), T("ab"), WORD, 0, 3, 0, 0, 0},
      {"whole word, second try", T("abab ab"), T("ab"), WORD, 0, 7, 1, 5, 2},
      {"whole word at the end", T("x ab"), T("ab"), WORD, 0, 4, 1, 2, 2},
      {"whole word next to Mongolian", Mng(0x20) + T("ab") + Mng(0x21), T("ab"), WORD, 0, 4, 1,
       1, 2},
      {"whole word inside Mongolian", Mng(0x20) + Mng(0x21) + Mng(0x22), Mng(0x21), WORD, 0, 3, 0,
       0, 0},
      {"start after end", T("abab"), T("ab"), 0, 3, 1, 0, 0, 0},
      {"start limits", T("abab"), T("ab"), 0, 1, 4, 1, 2, 2},
      {"end limits", T("abab"), T("ab"), 0, 1, 3, 0, 0, 0},
      {"end beyond count", T("xab"), T("ab"), 0, 0, 99, 1, 1, 2},
      {"negative start", T("ab"), T("ab"), 0, -5, 2, 1, 0, 2},
      {"negative end", T("ab"), T("ab"), 0, 0, -1, 0, 0, 0},
      {"pattern longer than text", T("ab"), T("abc"), 0, 0, 2, 0, 0, 0},
      {"case, width and line breaks together", T("xA\n") + Wide(0xA3E2), T("ab"),
       NOCASE | NOCR, 0, 4, 1, 1, 3},
      {"case and width together, widths told apart", T("xA\n") + Wide(0xA3E2), T("ab"),
       NOCASE | NOCR | WIDTHS, 0, 4, 0, 0, 0},
      {"whole word with line breaks skipped", T("xab c a\nb"), T("ab"), WORD | NOCR, 0, 9, 1, 6,
       3},
      {"a line break after a match ends the word", T("ab\nc"), T("ab"), WORD | NOCR, 0, 4, 1, 0,
       2},
  };
  for (const FindCase& c : cases) Check(c, true);
}

// Backwards, start is the upper bound: a match must end at or before it. end is the lowest
// position where a match may begin. In "ababx" with start 3, the "ab" at 2 ends at 4, so the one
// at 0 is returned.
TEST_F(Find, Prev) {
  // A start beyond the count is clamped, so "xab" with start 99 finds the match at 1. A negative
  // start, or a start below the lower bound, finds nothing.
  const FindCase cases[] = {
      {"last before start", T("ababx"), T("ab"), 0, 5, 0, 1, 2, 2},
      {"match must end before start", T("ababx"), T("ab"), 0, 3, 0, 1, 0, 2},
      {"lower bound", T("ababx"), T("ab"), 0, 3, 1, 0, 0, 0},
      {"lower bound allows", T("ababx"), T("ab"), 0, 5, 2, 1, 2, 2},
      {"partial match resumes", T("abb"), T("ab"), 0, 3, 0, 1, 0, 2},
      {"line break skipped", T("a\nb"), T("ab"), NOCR, 3, 0, 1, 0, 3},
      {"line break kept", T("a\nb"), T("ab"), 0, 3, 0, 0, 0, 0},
      {"case folded", T("Ab"), T("aB"), NOCASE, 2, 0, 1, 0, 2},
      {"case kept", T("Ab"), T("aB"), 0, 2, 0, 0, 0, 0},
      {"width folded", Wide(0xA3C1) + T("b"), T("Ab"), 0, 2, 0, 1, 0, 2},
      {"widths told apart", Wide(0xA3C1) + T("b"), T("Ab"), WIDTHS, 2, 0, 0, 0, 0},
      {"selector ignored", Mng(0x20) + Mng(0x0D21), Mng(0x20) + Mng(0x21), 0, 2, 0, 1, 0, 2},
      {"selector compared", Mng(0x20) + Mng(0x0D21), Mng(0x20) + Mng(0x21), KEEPFVS, 2, 0, 0, 0,
       0},
      {"whole word, second try", T("ab abc"), T("ab"), WORD, 6, 0, 1, 0, 2},
      {"whole word inside a word", T("xab"), T("ab"), WORD, 3, 0, 0, 0, 0},
      {"start beyond count", T("xab"), T("ab"), 0, 99, 0, 1, 1, 2},
      {"start below the lower bound", T("abab"), T("ab"), 0, 1, 3, 0, 0, 0},
      {"negative start", T("ab"), T("ab"), 0, -1, 0, 0, 0, 0},
      {"only line breaks", T("a\n\nb"), T("\n\n"), NOCR, 4, 0, 0, 0, 0},
  };
  for (const FindCase& c : cases) Check(c, false);
}

TEST_F(Find, NothingToSearch) {
  Cells text = T("ab"), pattern = T("a");
  CVkFindState o;
  int pos = 7, length = 7;
  // Null text, a zero or negative count, a null pattern and a zero pattern length each return 0.
  // This first call shows that pos and length are reset from 7 to 0 on such a return.
  EXPECT_EQ(0, VkCodeFindNext(VKTEXT_DEFAULT, nullptr, 2, 0, 2, pattern.data(), 1, &o, pos, length));
  EXPECT_EQ(0, pos);
  EXPECT_EQ(0, length);
  EXPECT_EQ(0, VkCodeFindNext(VKTEXT_DEFAULT, text.data(), 0, 0, 2, pattern.data(), 1, &o, pos, length));
  EXPECT_EQ(0, VkCodeFindNext(VKTEXT_DEFAULT, text.data(), 2, 0, 2, nullptr, 1, &o, pos, length));
  EXPECT_EQ(0, VkCodeFindPrev(VKTEXT_DEFAULT, text.data(), 2, 2, 0, pattern.data(), 0, &o, pos, length));
  EXPECT_EQ(0, VkCodeFindPrev(VKTEXT_DEFAULT, text.data(), -2, 2, 0, pattern.data(), 1, &o, pos, length));
  // Without options the defaults hold: case matters, widths do not.
  Cells wide = Wide(0xA3C1);
  // Passing null options applies the defaults: the full-width 'A' matches 'A' here, while "A" is
  // not found in "ab" in the next call.
  EXPECT_EQ(1, VkCodeFindNext(VKTEXT_DEFAULT, wide.data(), 1, 0, 1, T("A").data(), 1, nullptr, pos,
                              length));
  EXPECT_EQ(0, VkCodeFindNext(VKTEXT_DEFAULT, text.data(), 2, 0, 2, T("A").data(), 1, nullptr, pos,
                              length));
}

// IsSame compares two whole sequences under the options. Under NOCR, line breaks on either side
// are dropped before comparing, so "\n\n" equals the empty sequence.
TEST_F(Find, IsSame) {
  struct Case {
    const char* name;
    Cells a, b;
    int flags, same;
  } cases[] = {
      {"both empty", Cells(), Cells(), 0, 1},
      {"equal", T("ab"), T("ab"), 0, 1},
      {"one empty", T("a"), Cells(), 0, 0},
      {"longer", T("ab"), T("abc"), 0, 0},
      {"case folded", T("aB"), T("Ab"), NOCASE, 1},
      {"case kept", T("aB"), T("Ab"), 0, 0},
      {"line breaks ignored", T("a\nb\n"), T("ab"), NOCR, 1},
      {"line breaks count", T("a\nb"), T("ab"), 0, 0},
      {"only line breaks against nothing", T("\n\n"), Cells(), NOCR, 1},
      {"width folded", Wide(0xA3C1), T("A"), 0, 1},
      {"widths told apart", Wide(0xA3C1), T("A"), WIDTHS, 0},
      {"widths told apart, line breaks ignored", Wide(0xA3C1) + T("\n"), Wide(0xA3C1), WIDTHS | NOCR,
       1},
      {"selector ignored", Mng(0x0B20), Mng(0x20), 0, 1},
      {"selector compared", Mng(0x0B20), Mng(0x20), KEEPFVS, 0},
  };
  for (const Case& c : cases) {
    CVkFindState o = Options(c.flags);
    EXPECT_EQ(c.same, VkCodeFindIsSame(VKTEXT_DEFAULT, c.a.data(), static_cast<int>(c.a.size()),
                                       c.b.data(), static_cast<int>(c.b.size()), &o))
        << c.name;
  }
  // Two null sequences count as the same, whatever counts are passed (here 3 and -1) and with no
  // options at all.
  EXPECT_EQ(1, VkCodeFindIsSame(VKTEXT_DEFAULT, nullptr, 3, nullptr, -1, nullptr));
}

// WordStart returns the first cell of the word that holds pos, and WordEnd returns one past its
// last cell. A cell that is not in a word, such as the space at 2 or the line break at 8, gives
// start and end both equal to pos.
TEST_F(Find, WordBounds) {
  // a b _ M M e f 1 LB
  Cells text = T("ab ") + Mng(0x20) + Mng(0x21) + T("ef1\n");
  const int n = static_cast<int>(text.size());
  // The positions in the cases rely on exactly this nine-cell layout.
  ASSERT_EQ(9, n);
  struct Case {
    int pos, start, end;
  } cases[] = {
      {0, 0, 2}, {1, 0, 2}, {2, 2, 2},    // a space is its own bound
      {3, 3, 5}, {4, 3, 5},               // Mongolian and Latin words are apart
      {5, 5, 8}, {7, 5, 8},               // a single-byte digit is in-word
      {8, 8, 8},                          // the line break at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.start, VkCodeFindWordStart(text.data(), n, c.pos)) << c.pos;
    EXPECT_EQ(c.end, VkCodeFindWordEnd(text.data(), n, c.pos)) << c.pos;
  }
  // Outside the text.
  EXPECT_EQ(8, VkCodeFindWordStart(text.data(), n, 99));
  EXPECT_EQ(0, VkCodeFindWordStart(text.data(), n, -5));
  EXPECT_EQ(9, VkCodeFindWordEnd(text.data(), n, 9));
  EXPECT_EQ(99, VkCodeFindWordEnd(text.data(), n, 99));
  EXPECT_EQ(2, VkCodeFindWordEnd(text.data(), n, -5));
  // Null text or a zero count gives a word start of 0.
  EXPECT_EQ(0, VkCodeFindWordStart(nullptr, 0, 3));
  EXPECT_EQ(0, VkCodeFindWordStart(text.data(), 0, 3));
  // A word that runs to either end of the text.
  Cells word = T("abc");
  EXPECT_EQ(0, VkCodeFindWordStart(word.data(), 3, 2));
  EXPECT_EQ(3, VkCodeFindWordEnd(word.data(), 3, 0));
  // A Mongolian digit is not in-word.
  Cells digits = Mng(0x20) + Mng(0x11) + Mng(0x21);
  // The Mongolian digit 0x11 at 1 is not in a word, so it is its own bound. The word at 0 ends at
  // 1, and the letter at 2 starts a new word.
  EXPECT_EQ(1, VkCodeFindWordStart(digits.data(), 3, 1));
  EXPECT_EQ(1, VkCodeFindWordEnd(digits.data(), 3, 1));
  EXPECT_EQ(2, VkCodeFindWordStart(digits.data(), 3, 2));
  EXPECT_EQ(1, VkCodeFindWordEnd(digits.data(), 3, 0));
}

// Searches from start for a line break. A hit returns 1 with next just past the break. A miss
// returns 0 with next at the count, or at start when start is already beyond the count. A negative
// start is clamped to 0.
TEST_F(Find, LineBreak) {
  Cells text = T("a\nb\nc");
  const int n = static_cast<int>(text.size());
  struct Case {
    int start, found, next;
  } cases[] = {
      {0, 1, 2}, {1, 1, 2}, {2, 1, 4}, {4, 0, 5},  // just after the last line break
      {5, 0, 5}, {9, 0, 9}, {-3, 1, 2},
  };
  for (const Case& c : cases) {
    // next is seeded with -7, so each case proves the call wrote it.
    int next = -7;
    EXPECT_EQ(c.found, VkCodeFindLineBreak(text.data(), n, c.start, next)) << c.start;
    EXPECT_EQ(c.next, next) << c.start;
  }
  int next = -7;
  // With null text and count 0, the call returns 0 and sets next to 0.
  EXPECT_EQ(0, VkCodeFindLineBreak(nullptr, 0, 0, next));
  EXPECT_EQ(0, next);
}

// The defaults are: case compared, whole word off, widths folded, line breaks kept and selectors
// ignored. The copy constructor and the assignment both carry over all five settings, which are
// checked here against their non-default values.
TEST(CVkFindState, DefaultsAndCopies) {
  CVkFindState o;
  EXPECT_EQ(1, o.IsCase());
  EXPECT_EQ(0, o.IsWord());
  EXPECT_EQ(0, o.IsSBCOrDBC());
  EXPECT_EQ(0, o.IsFiltedCR());
  EXPECT_EQ(1, o.IsFiltedFVS());
  CVkFindState p = Options(NOCASE | WORD | WIDTHS | NOCR | KEEPFVS);
  CVkFindState q(p);
  o = p;
  for (const CVkFindState* s : {&q, &o}) {
    EXPECT_EQ(0, s->IsCase());
    EXPECT_EQ(1, s->IsWord());
    EXPECT_EQ(1, s->IsSBCOrDBC());
    EXPECT_EQ(1, s->IsFiltedCR());
    EXPECT_EQ(0, s->IsFiltedFVS());
  }
}

}  // namespace
