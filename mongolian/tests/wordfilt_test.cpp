// The word filter: joiners dropped, selectors folded, ZWNJ pairs kept.
#include <gtest/gtest.h>

#include <vector>

#include "mngclass.h"
#include "quorvik/quorvik.h"

namespace {

// One expectation for VkCMngWordFilt: a word of inner codes goes in, and the filtered codes come
// out together with, for each output code, the index of the input code it came from.
struct FiltCase {
  const char* what;
  // The script number passed to the filter. The same codes filter differently under each script:
  // 0x20 then 0x0B folds to 0x0B20 under 0, but the FVS is dropped under 2.
  int script;
  std::vector<WORD> input;
  std::vector<WORD> output;
  // Same length as output. {0x20, 0x1F, 0x0C, 0x21} gives {0, 3}: the folded 0x0C20 keeps its
  // letter's index 0, and the dropped ZWJ and the folded FVS leave no index of their own.
  std::vector<int> indices;
};

// A folded code carries the FVS in its high byte over the letter in its low byte, so 0x20 with
// 0x0B gives 0x0B20. A later FVS overwrites that byte, as 0x0B20 then 0x0D gives 0x0D20.
const FiltCase kFiltCases[] = {
    {"lone FVS is kept", 0, {0x0B}, {0x0B}, {0}},
    {"FVS folds into the letter", 0, {0x20, 0x0B}, {0x0B20}, {0}},
    {"ZWJ before FVS and letter is dropped", 0, {0x20, 0x1F, 0x0C, 0x21}, {0x0C20, 0x21}, {0, 3}},
    {"ZWJ between letters is dropped", 0, {0x20, 0x1F, 0x21}, {0x20, 0x21}, {0, 2}},
    {"ZWJ before a digit is kept", 0, {0x20, 0x1F, 0x10}, {0x20, 0x1F, 0x10}, {0, 1, 2}},
    {"second of two ZWJ is dropped", 0, {0x1F, 0x1F}, {0x1F}, {0}},
    {"ZWJ at the start is kept", 0, {0x1F, 0x20}, {0x1F, 0x20}, {0, 1}},
    {"ZWJ at the end is kept", 0, {0x20, 0x1F}, {0x20, 0x1F}, {0, 1}},
    {"ZWJ before ZWJ kept once", 0, {0x20, 0x1F, 0x1F, 0x20}, {0x20, 0x1F, 0x20}, {0, 1, 3}},
    {"FVS at the start is dropped", 0, {0x0B, 0x20}, {0x20}, {1}},
    {"FVS after a digit is dropped", 0, {0x10, 0x0B}, {0x10}, {0}},
    {"FVS after punctuation is dropped", 0, {0x01, 0x0B}, {0x01}, {0}},
    {"a later FVS replaces the first", 0, {0x20, 0x0B, 0x0C}, {0x0C20}, {0}},
    {"a folded letter takes a new FVS", 0, {0x0B20, 0x0D}, {0x0D20}, {0}},
    {"two FVS alone are dropped", 0, {0x0B, 0x0C}, {}, {}},
    {"FVS folds across a ZWNJ", 0, {0x20, 0x1E, 0x0B}, {0x0B20, 0x1E}, {0, 1}},
    {"FVS folds across a kept ZWJ", 0, {0x20, 0x1F, 0x0B}, {0x0B20, 0x1F}, {0, 1}},
    {"punctuation, ZWNJ, NNBSP stay a pair", 0, {0x01, 0x1E, 0xAD}, {0x01, 0x1E, 0xAD}, {0, 1, 2}},
    {"MVS, ZWNJ, NNBSP: ZWNJ alone", 0, {0x0E, 0x1E, 0xAD}, {0x0E, 0x1E, 0xAD}, {0, 1, 2}},
    {"ZWNJ at the end is kept alone", 0, {0x20, 0x1E}, {0x20, 0x1E}, {0, 1}},
    {"FVS after a ZWNJ pair is not filtered", 0, {0x1E, 0x0B}, {0x1E, 0x0B}, {0, 1}},
    {"ZWJ after a ZWNJ pair is kept", 0, {0x1E, 0x1E, 0x1F}, {0x1E, 0x1E, 0x1F}, {0, 1, 2}},
    {"ZWNJ pair after a kept ZWJ", 0, {0x20, 0x1F, 0x1E, 0xAD}, {0x20, 0x1F, 0x1E, 0xAD}, {0, 1, 2, 3}},
    {"Todo letter takes the FVS", 1, {0x43, 0x0B}, {0x0B43}, {0}},
    {"no Todo letter: FVS dropped", 1, {0x21, 0x0B}, {0x21}, {0}},
    {"Todo ZWJ between letters dropped", 1, {0x43, 0x1F, 0x44}, {0x43, 0x44}, {0, 2}},
    {"Xibe has no letters to fold into", 2, {0x20, 0x0B}, {0x20}, {0}},
    {"Xibe ZWJ between codes is kept", 2, {0x20, 0x1F, 0x21}, {0x20, 0x1F, 0x21}, {0, 1, 2}},
    {"empty word", 0, {}, {}, {}},
};

TEST(MongolianWordFilt, Cases) {
  for (const FiltCase& c : kFiltCases) {
    int n = static_cast<int>(c.input.size());
    // The buffers are one longer than the word and filled with sentinels, so the checks after the
    // call catch any write past n codes. count starts at -1 to show that the call sets it.
    std::vector<WORD> out(n + 1, 0xEEEE);
    std::vector<int> map(n + 1, -7);
    int count = -1;
    EXPECT_EQ(VkCMngWordFilt(c.script, c.input.data(), n, out.data(), &count, map.data()), 1) << c.what;
    // ASSERT ends the test on a wrong count, because the slices below would otherwise run past the
    // buffers.
    ASSERT_EQ(count, static_cast<int>(c.output.size())) << c.what;
    EXPECT_EQ(std::vector<WORD>(out.begin(), out.begin() + count), c.output) << c.what;
    EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + count), c.indices) << c.what;
    // The slot past the word must still hold its sentinel: the filter never writes more codes than
    // it reads.
    EXPECT_EQ(out[n], 0xEEEE) << c.what;
    EXPECT_EQ(map[n], -7) << c.what;

    // The same without an index map, and in place.
    std::vector<WORD> inPlace = c.input;
    inPlace.push_back(0xEEEE);
    int count2 = -1;
    // Input and output share one buffer and the index map is null. This run must still give the
    // same count and codes as the run with separate buffers.
    EXPECT_EQ(VkCMngWordFilt(c.script, inPlace.data(), n, inPlace.data(), &count2, nullptr), 1);
    EXPECT_EQ(count2, count) << c.what;
    EXPECT_EQ(std::vector<WORD>(inPlace.begin(), inPlace.begin() + count2), c.output) << c.what;
  }
}

// Each bad argument returns 0: a negative length, a null input with a length, or a null output.
// Wherever the count pointer can be written, it is set to 0.
TEST(MongolianWordFilt, BadArgumentsGiveAnEmptyResult) {
  const WORD word[] = {0x20, 0x21};
  WORD out[2] = {0xEEEE, 0xEEEE};
  int count = -1;
  EXPECT_EQ(VkCMngWordFilt(0, word, -1, out, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(VkCMngWordFilt(0, nullptr, 2, out, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(VkCMngWordFilt(0, word, 2, nullptr, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  // With no count pointer the call fails without writing the output buffer.
  EXPECT_EQ(VkCMngWordFilt(0, word, 2, out, nullptr, nullptr), 0);
  EXPECT_EQ(out[0], 0xEEEE);
  count = -1;
  // A zero-length word is valid even with both buffers null: the result is 1 and a count of 0.
  EXPECT_EQ(VkCMngWordFilt(0, nullptr, 0, nullptr, &count, nullptr), 1);
  EXPECT_EQ(count, 0);
}

// GetMngCharClass depends on the script. 0x20 is a letter under 0 but other under 2; 0x0A is a
// letter under 0 and 1 but other under 3; a folded 0x0B20 is still a letter.
TEST(MongolianWordFilt, FilterClasses) {
  using namespace quorvik;
  struct Case {
    int script;
    WORD code;
    int cls;
  };
  const Case cases[] = {
      {0, 0x20, kClassLetter}, {0, 0x0B20, kClassLetter}, {0, 0x15, kClassLetter}, {2, 0x15, kClassLetter},
      {2, 0x20, kClassOther},  {1, 0x21, kClassOther},    {0, 0xAD, kClassNNBSP},  {0, 0x0E, kClassMVS},
      {0, 0x1F, kClassZWJ},    {0, 0x1E, kClassZWNJ},     {0, 0x0B, kClassFVS1},   {0, 0x0C, kClassFVS2},
      {0, 0x0D, kClassFVS3},   {0, 0x01, kClassOther},    {0, 0x0A, kClassLetter}, {1, 0x0A, kClassLetter},
      {3, 0x0A, kClassOther},  {0, 0x00FF, kClassOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMngCharClass(c.script, c.code), c.cls) << c.script << " " << std::hex << c.code;
}

}  // namespace
