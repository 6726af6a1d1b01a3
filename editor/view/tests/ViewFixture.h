#pragma once
// A document with one visible view window laid out on the deterministic
// font backend (at 96 pixels per inch: LineHeight 25, LineAscent 19,
// MaxCodeWidth 20, ASCII codes 9 pixels wide and odd codes 10).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewCells.h"
#include "kesmo/VkWTextView.h"
#include "testing/DocumentView.h"

namespace viewtest {

// A display line as the layout reports it.
struct Line {
  int start, count, extent, brk;
  bool operator==(const Line& o) const {
    return start == o.start && count == o.count && extent == o.extent && brk == o.brk;
  }
};
inline std::vector<Line> AllLines(const CTextLayout& layout) {
  std::vector<Line> v;
  for (int i = 0; i < layout.GetLineCount(); ++i) {
    Line l{};
    layout.GetLineInfo(i, &l.start, &l.count, &l.extent, &l.brk);
    v.push_back(l);
  }
  return v;
}

// The view's paragraphs and lines equal a fresh full layout of the
// document's text with the view's parameters.
inline void ExpectLayoutAsFresh(CVkWTextDoc& doc, CVkWTextView& v) {
  CTextLayout fresh;
  fresh.Text = &doc.GetCodeBuffer();
  fresh.RebuildParagraphs();
  fresh.Relayout(v.LayoutParams);
  ASSERT_EQ(v.Layout.GetParagraphCount(), fresh.GetParagraphCount());
  for (int p = 0; p < fresh.GetParagraphCount(); ++p) {
    ASSERT_EQ(v.Layout.GetParagraphStart(p), fresh.GetParagraphStart(p)) << p;
    ASSERT_EQ(v.Layout.GetParagraphFirstLine(p), fresh.GetParagraphFirstLine(p)) << p;
  }
  ASSERT_TRUE(AllLines(v.Layout) == AllLines(fresh));
}

// Shaped with the ligatures of Mongolian font 12.
struct ViewWithDocument : testsupport::DocumentWithView<CVkWTextView> {
  ViewWithDocument(int width, int height) {
    doc.GetCodeBuffer().SetMngFontLigature(1);
    doc.GetCodeBuffer().SetMngFontID(12);
    Show(RECT{0, 0, width, height});
  }
  // Replaces the whole text by cells, as an edit of the document.
  void SetCells(std::vector<tagVkCode> cells) {
    doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(),
                  static_cast<int>(cells.size()), &view, TRUE);
  }
  void SetText(const std::string& text) { SetCells(Cells(text)); }
  // Puts cells into the buffer as they stand (no re-shaping) and lays the
  // view out again.
  void PutCells(const std::vector<tagVkCode>& cells) {
    CCodeBuffer& buffer = doc.GetCodeBuffer();
    buffer.SpliceCodes(0, buffer.GetCount(), cells.data(), static_cast<int>(cells.size()));
    view.Layout.RebuildParagraphs();
    view.Reformat(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE);
  }
};

}  // namespace viewtest
