#pragma once
// Searching arrays of cells for a pattern under the find options, and the
// bounds of words and lines.
#include "zentor/VkCode.h"

// The find options, each 0 or 1.
class ZENTOR_API CVkFindState {
 public:
  CVkFindState();
  CVkFindState(const CVkFindState& other);
  CVkFindState& operator=(const CVkFindState& other);
  ~CVkFindState();

  int IsCase() const { return Case; }
  int IsWord() const { return Word; }
  int IsSBCOrDBC() const { return SBCOrDBC; }
  int IsFiltedCR() const { return FiltedCR; }
  int IsFiltedFVS() const { return FiltedFVS; }
  void SetCase(int value) { Case = value; }
  void SetWord(int value) { Word = value; }
  void SetSBCOrDBC(int value) { SBCOrDBC = value; }
  void SetFiltedCR(int value) { FiltedCR = value; }
  void SetFiltedFVS(int value) { FiltedFVS = value; }

  int Case;       // match case (default 1)
  int Word;       // whole words only (default 0)
  int SBCOrDBC;   // tell half and full width apart (default 0)
  int FiltedCR;   // ignore line breaks (default 0)
  int FiltedFVS;  // ignore free variation selectors of Mongolian cells (default 1)

 protected:
  void InitData();
  void ClearData();
};

// Searches text[start .. end - 1] forwards for the first match of the
// pattern.  `foundPos` receives the index of its first cell, `foundLength` the
// number of text cells it covers (skipped line breaks inside it included);
// both 0 when nothing is found.  Null options mean the defaults.  Returns 1
// when found.  Positions outside the text are clamped to it.
ZENTOR_API int VkCodeFindNext(int textKind, const tagVkCode* text, int count, int start, int end,
                              const tagVkCode* pattern, int patternCount,
                              const CVkFindState* options, int& foundPos, int& foundLength);
// Searches backwards from `start` for the last match that ends before it and
// begins at or after `end`.
ZENTOR_API int VkCodeFindPrev(int textKind, const tagVkCode* text, int count, int start, int end,
                              const tagVkCode* pattern, int patternCount,
                              const CVkFindState* options, int& foundPos, int& foundLength);
// 1 when the two arrays are equal under the options (two empty ones are).
ZENTOR_API int VkCodeFindIsSame(int textKind, const tagVkCode* first, int firstCount,
                                const tagVkCode* second, int secondCount,
                                const CVkFindState* options);
// The index of the first cell of the word that holds `pos`.
ZENTOR_API int VkCodeFindWordStart(const tagVkCode* codes, int count, int pos);
// The index after the last cell of the word that holds `pos`.
ZENTOR_API int VkCodeFindWordEnd(const tagVkCode* codes, int count, int pos);
// 1 when a line break lies at or after `start`; `next` is the index after it.
// Else 0 with `next` = count (or `start` when it is not below count).
ZENTOR_API int VkCodeFindLineBreak(const tagVkCode* codes, int count, int start, int& next);
