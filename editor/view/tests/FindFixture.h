#pragma once
// A document with one view for the find, replace and go-to tests, with
// scripted dialogs and message boxes, and the module's find settings reset
// around each test.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kesmo/FindSettings.h"
#include "kesmo/KeyComposer.h"
#include "kesmo/VkWTextView.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "testing/DocumentText.h"
#include "testing/DocumentView.h"

namespace viewtest {

// A view that can be made read-only.
class FindTestView : public CVkWTextView {
 public:
  BOOL IsReadOnly() override { return readOnly; }
  BOOL readOnly = FALSE;
};

class FindViewTest : public ::testing::Test, public testsupport::DocumentWithView<FindTestView> {
 protected:
  void SetUp() override {
    g_FindSettings.Reset();
    ASSERT_TRUE(Show(RECT{0, 0, 600, 300}));
  }
  void TearDown() override {
    Close();
    g_FindSettings.Reset();
  }
  // The text as Tessin text read with the paste kind, as an edit.
  void SetText(const std::string& tessin) {
    tagVkCode* cells = nullptr;
    int n = 0;
    StringToCodes(view.GetPasteKind(), tessin.data(), static_cast<int>(tessin.size()), &cells, &n);
    doc.EditCodes(n > 0 ? EDITOP_PASTE : EDITOP_DELETE, 0, doc.GetCodeCount(), 0, cells, n, &view, TRUE);
    delete[] cells;
  }
  std::string Text() { return testsupport::TextOf(doc); }
  // Anchor and caret offsets.
  std::pair<int, int> Sel() {
    int a = 0, c = 0;
    view.GetSelOffsets(&a, &c);
    return {a, c};
  }

  PlatformScriptedDialogs dialogs;
  PlatformScriptedMessageBoxes boxes;
};

}  // namespace viewtest
