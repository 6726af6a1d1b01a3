#pragma once
// A new document with a view of it, made as the editor makes them: the view
// joins the document, gets its window and its first update, and leaves the
// document when the fixture goes.  Users link the view (Kesmo).
#include <gtest/gtest.h>

#include "kesmo/VkWTextDoc.h"
#include "platform/document.h"
#include "platform/wnd.h"

namespace testsupport {

// Adds `view` to `doc`, makes its window (a child of `parent` when one is
// given) and gives it its first update; false when the window cannot be
// made.
template <class View>
bool ShowView(CDocument& doc, View& view, const RECT& rect, DWORD style = WS_VISIBLE, CWnd* parent = nullptr,
              UINT id = 0, const char* windowClass = "VkWTextView") {
  doc.AddView(&view);
  const BOOL made = view.Create(windowClass, "", style, rect, parent, id);
  view.OnInitialUpdate();
  return made != FALSE;
}

// A new document (never deleted by its last view) and one view, shown by
// Show; the view leaves the document in Close or when this goes.
template <class View, class Doc = CVkWTextDoc>
class DocumentWithView {
 public:
  DocumentWithView() {
    doc.m_bAutoDelete = FALSE;
    EXPECT_TRUE(doc.OnNewDocument());
  }
  ~DocumentWithView() { Close(); }
  DocumentWithView(const DocumentWithView&) = delete;
  DocumentWithView& operator=(const DocumentWithView&) = delete;

  bool Show(const RECT& rect, DWORD style = WS_VISIBLE, CWnd* parent = nullptr, UINT id = 0,
            const char* windowClass = "VkWTextView") {
    return ShowView(doc, view, rect, style, parent, id, windowClass);
  }
  void Close() {
    if (view.GetDocument() != nullptr) doc.RemoveView(&view);
  }

  Doc doc;
  View view;
};

}  // namespace testsupport
