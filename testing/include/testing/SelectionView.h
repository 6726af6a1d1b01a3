#pragma once
// A view of a text document that keeps the selection the document gives it,
// and tells the document nothing else.  Users link the document (Kesmo).
#include "kesmo/VkWTextDoc.h"

namespace testsupport {

class SelectionView : public CView, public CVkWTextDocViewSink {
 public:
  // The selection before the document sets one: both ends at `start`.
  explicit SelectionView(int start = 0) : anchor(start), caret(start) {}
  int OnTextReplaced(int, int, int, int*, int*) override { return 0; }
  void GetSelOffsets(int* a, int* c) override {
    *a = anchor;
    *c = caret;
  }
  void SetSelOffsets(int a, int c) override {
    anchor = a;
    caret = c;
  }
  int anchor;
  int caret;
};

}  // namespace testsupport
