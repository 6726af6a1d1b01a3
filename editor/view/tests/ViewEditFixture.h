#pragma once
// One document with two views (the second is made on request), each a text
// view that can be made read-only and counts the document's changes; the
// text written one byte a cell for comparisons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewCells.h"
#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextView.h"
#include "platform/clipboard.h"
#include "platform/msgbox.h"
#include "testing/DocumentView.h"

namespace viewtest {

class CEditTestView : public CVkWTextView {
 public:
  BOOL IsReadOnly() override { return ReadOnly; }
  int OnTextReplaced(int position, int removed, int now, int* before, int* after) override {
    ++Changes;
    return CVkWTextView::OnTextReplaced(position, removed, now, before, after);
  }
  BOOL ReadOnly = FALSE;
  int Changes = 0;
};

// The text, one byte a cell: the low byte of ASCII codes, '\n' for breaks,
// "<code>" for Mongolian, "{index:code}" for external-font symbols, "_" for
// an underlined cell's mark after it.
inline std::string TextOf(CVkWTextDoc& doc, bool marks = false) {
  std::string s;
  CCodeBuffer& b = doc.GetCodeBuffer();
  for (int i = 0; i < b.GetCount(); ++i) {
    const tagVkCode* c = b.GetAt(i);
    if (c->Type == VKCODE_CONTROL && c->SubType == VKSUB_LINEBREAK)
      s += '\n';
    else if (c->Type == VKCODE_MONGOLIAN)
      s += "<" + std::to_string(c->Code) + ">";
    else if (c->Type == VKCODE_EXTFONT)
      s += "{" + std::to_string(c->SubType) + ":" + std::to_string(c->Code) + "}";
    else
      s += static_cast<char>(c->Code & 0xFF);
    if (marks && c->Attribute == 1) s += '_';
  }
  return s;
}

class EditViews : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetClipboard();
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    blocks = PlatformLiveBlockCount();
    Open(a);
  }
  void TearDown() override {
    for (CEditTestView* v : {&a, &b})
      if (v->GetDocument()) doc.RemoveView(v);
    a.DestroyWindow();
    b.DestroyWindow();
    doc.OnNewDocument();
    PlatformResetClipboard();
    ::SetFocus(nullptr);
    // Every block a test made is gone (the document keeps its own).
    EXPECT_EQ(PlatformLiveBlockCount(), blocks);
  }
  void Open(CEditTestView& v, int width = 300, int height = 200) {
    testsupport::ShowView(doc, v, RECT{0, 0, width, height});
  }
  void SetText(const std::string& text) {
    std::vector<tagVkCode> cells = Cells(text);
    SetCells(cells);
  }
  void SetCells(std::vector<tagVkCode> cells) {
    doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(),
                  static_cast<int>(cells.size()), &a, TRUE);
    a.Changes = b.Changes = 0;
  }
  std::string Text(bool marks = false) { return TextOf(doc, marks); }
  static void Select(CVkWTextView& v, int anchor, int caret) { v.SetSelOffsets(anchor, caret); }
  static std::pair<int, int> Sel(CVkWTextView& v) {
    int x = 0, y = 0;
    v.GetSelOffsets(&x, &y);
    return {x, y};
  }

  long blocks = 0;
  CVkWTextDoc doc;
  CEditTestView a, b;
};

}  // namespace viewtest
