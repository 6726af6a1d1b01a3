#pragma once
// Varied text for the benchmarks and the tests that compare whole loads:
// Tessin documents of a given size whose Mongolian words follow the letter
// statistics of real words (mongolian_words.txt), tens of thousands of them
// distinct, drawn with a Zipf-like frequency so that common words repeat as
// in real text, mixed with lines of Chinese (GB2312 and GBK) and Latin text.
//
// Everything is made from a seed, deterministically: the same seed and size
// give the same bytes on every machine.  The Tessin text is written by the
// code model's own writer, so it is valid; the Mongolian library must be
// bound (the code model binds it when it loads).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zentor/VkCode.h"

namespace benchcorpus {

// A Mongolian word as inner codes of one script.
struct MongolianWord {
  int script;
  std::vector<WORD> codes;
};

// The real words of the word list: every stem, in the traditional script and
// in the Todo script, alone and with each suffix its vowels take.
const std::vector<MongolianWord>& RealWords();

// The cells of a document of about `bytes` bytes of Tessin text (at least
// that many, less than one line more), as the reader gives them back from
// the writer's text.  Shared by all callers of one seed and size.
const std::vector<tagVkCode>& CorpusCells(size_t bytes, uint32_t seed = 1);

// The Tessin text of those cells.
const std::string& CorpusText(size_t bytes, uint32_t seed = 1);

// The first `cells` cells of the 10 MB document, over again when more are
// asked, and their Tessin text.
std::vector<tagVkCode> CorpusCellsOfCount(size_t cells, uint32_t seed = 1);
std::string CorpusTextOfCells(size_t cells, uint32_t seed = 1);

// A document of the same Chinese and Latin lines without the Mongolian ones:
// about `bytes` bytes of plain GBK text (no escapes), for the code page
// conversions.
const std::string& CorpusGbkText(size_t bytes, uint32_t seed = 1);

// The Mongolian words of that document, in the order they stand in it (a
// word that repeats is there each time).
std::vector<MongolianWord> CorpusWords(size_t bytes, uint32_t seed = 1);

// The real words alone, one after another and over again, a space between
// two and a line break after every twelve: at least `bytes` bytes of Tessin
// text.
std::string RealWordsText(size_t bytes);

// The Tessin text of cells, through the code model's writer.
std::string TessinText(const std::vector<tagVkCode>& cells);

// What a document holds, for the benchmarks' counters.
struct CorpusCounts {
  size_t mongolianWords = 0;  // words, each time it stands
  size_t distinctWords = 0;   // distinct Mongolian words
  size_t lines = 0;
};
CorpusCounts CountCorpus(const std::vector<tagVkCode>& cells);

}  // namespace benchcorpus
