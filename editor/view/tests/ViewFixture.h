#pragma once
// A document with one view window laid out on the deterministic font
// backend (at 96 pixels per inch: LineHeight 25, LineAscent 19,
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
    view.MoveWindow(0, 0, width, height);
    view.OnInitialUpdate();
  }
  ~ViewWithDocument() { doc.RemoveView(&view); }
  // Replaces the whole text by cells, as an edit of the document.
  void SetCells(std::vector<tagVkCode> cells) {
    doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(),
                  static_cast<int>(cells.size()), &view, TRUE);
  }
  void SetText(const std::string& text) { SetCells(Cells(text)); }

  CVkWTextDoc doc;
  CVkWTextView view;
};

}  // namespace viewtest
