#pragma once
// A document with one visible view window laid out on the deterministic
// font backend (at 96 pixels per inch: LineHeight 25, LineAscent 19,
// MaxCodeWidth 20, ASCII codes 9 pixels wide and odd codes 10).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewCells.h"
#include "kesmo/VkWTextView.h"

namespace viewtest {

struct ViewWithDocument {
  ViewWithDocument(int width, int height) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    doc.GetCodeBuffer().SetMngFontLigature(1);
    doc.GetCodeBuffer().SetMngFontID(12);
    doc.AddView(&view);
    view.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
    view.OnInitialUpdate();
  }
  ~ViewWithDocument() { doc.RemoveView(&view); }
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

  CVkWTextDoc doc;
  CVkWTextView view;
};

}  // namespace viewtest
