#pragma once
// Texts and layouts for the view's tests: a text buffer of cells written as
// a plain string, and display lines given by hand.
#include <string>
#include <vector>

#include "kesmo/CodeBuffer.h"
#include "platform/memory.h"
#include "kesmo/TextLayout.h"
#include "zentor/VkCode.h"
#include "zentor/VkVary.h"

namespace viewtest {

// One cell of a plain character: '\n' a line break, '\t' a tab, anything
// else an ASCII cell with its derived fields set.
inline tagVkCode Cell(char ch) {
  tagVkCode c{};
  if (ch == '\n' || ch == '\t') {
    c.Type = VKCODE_CONTROL;
    c.SubType = ch == '\n' ? VKSUB_LINEBREAK : VKSUB_TAB;
    c.Code = static_cast<WORD>(ch);
  } else {
    c.Type = VKCODE_ASCII;
    c.Code = static_cast<BYTE>(ch);
  }
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  VkCodeSetProperty(c);
  return c;
}

// A Mongolian cell with its display code (or a marker) in VaryCode.
inline tagVkCode Mongolian(WORD code, WORD vary, BYTE subType = VKSUB_MNGLETTER) {
  tagVkCode c{};
  c.Type = VKCODE_MONGOLIAN;
  c.SubType = subType;
  c.Code = code;
  c.VaryCode = vary;
  c.Kind = VKKIND_MONGOLIAN;
  c.WordClass = subType == VKSUB_MNGSIW ? VKWORD_JOINER : VKWORD_LETTER;
  return c;
}

// The Mongolian cells of the font tests: a ligature glyph drawn at its
// first code (0xB143, 26 pixels wide) and one drawn at its second (0xB142,
// 25 pixels), and the codes that share them.
inline const tagVkCode kLigature = Mongolian(0x21, 0xB143);
inline const tagVkCode kMergedPrev = Mongolian(0x22, VKVARY_MERGED_PREV);
inline const tagVkCode kMergedNext = Mongolian(0x23, VKVARY_MERGED_NEXT);
inline const tagVkCode kLetter = Mongolian(0x24, 0xB142);

// A Chinese character of two GBK bytes (high byte first) with its derived
// fields set.
inline tagVkCode Chinese(WORD code) {
  tagVkCode c{};
  c.Type = VKCODE_WDBC;
  c.SubType = VKSUB_CHINESE;
  c.Code = code;
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  VkCodeSetProperty(c);
  return c;
}

inline std::vector<tagVkCode> Cells(const std::string& text) {
  std::vector<tagVkCode> cells;
  for (char ch : text) cells.push_back(Cell(ch));
  return cells;
}

// Puts the text into the buffer as it stands (no re-shaping).
inline void SetText(CCodeBuffer& buffer, const std::string& text) {
  std::vector<tagVkCode> cells = Cells(text);
  buffer.SpliceCodes(0, buffer.GetCount(), cells.data(), static_cast<int>(cells.size()));
}

// Replaces the lines of every paragraph by lines of the given code counts
// (an empty list: one line over the whole paragraph) and numbers them.
inline void SetLines(CTextLayout& layout, const std::vector<std::vector<int>>& counts) {
  int firstLine = 0;
  for (int p = 0; p < layout.GetParagraphCount(); ++p) {
    CLayoutParagraph* para = layout.GetParagraph(p);
    std::vector<int> lines = p < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(p)] : std::vector<int>();
    if (lines.empty()) lines.push_back(para->Count);
    para->Lines.clear();
    const bool brk = p < layout.GetLastParagraph();
    int start = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      const bool last = k + 1 == lines.size();
      para->Lines.push_back(std::make_unique<CLayoutLine>(start, lines[k], lines[k] * 10, last && brk));
      start += lines[k];
    }
    para->FirstLine = firstLine;
    firstLine += para->GetLineCount();
  }
}

// A small block that carries a number, standing in for a line bitmap in
// the line-bitmap cache; -1 for no block.
inline HGLOBAL NumberedBlock(int number) {
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, sizeof number);
  CGlobalLock<int> lock(b);
  *lock.Get() = number;
  return b;
}
inline int BlockNumber(HGLOBAL b) {
  if (!b) return -1;
  CGlobalLock<int> lock(b);
  return *lock.Get();
}

}  // namespace viewtest
