// Selecting with the mouse, and drags of the selection played by a
// scripted driver: within a view, between views, to and from other
// programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewEditFixture.h"
#include "platform/dragdrop.h"
#include "platform/mouse.h"
#include "platform/msgloop.h"
#include "zentor/VkClassify.h"

namespace {

using viewtest::CEditTestView;
using viewtest::EditViews;

// A client point inside the code at an offset (past it at the end).
POINT PointOf(CVkWTextView& v, int offset) {
  const CVkPos pos = v.Layout.OffsetToPos(offset);
  const POINT p = v.PosToClient(v.ColumnToExtent(pos), pos.Line);
  return POINT{p.x + 2, p.y + 5};
}

class Mouse : public EditViews {
 protected:
  void SetUp() override {
    EditViews::SetUp();
    SetText("alpha beta gamma\ndelta");
  }
  void TearDown() override {
    ReleaseCapture();
    EditViews::TearDown();
  }
  HWND A() { return a.GetSafeHwnd(); }
  HWND B() { return b.GetSafeHwnd(); }
};

}  // namespace

TEST_F(Mouse, ClicksAndDrags) {
  EXPECT_EQ(PlatformDropTargetOf(A()), &a.DropTarget);  // registered by the initial update
  EXPECT_EQ(a.PosAtPoint(PointOf(a, 3)), CVkPos(0, 3));
  PlatformMouseDown(A(), PointOf(a, 3), 0);
  EXPECT_EQ(Sel(a), std::make_pair(3, 3));
  EXPECT_EQ(GetCapture(), A());  // a plain click captures the mouse
  PlatformMouseUp(A(), PointOf(a, 3), 0);
  EXPECT_EQ(GetCapture(), nullptr);

  // The same point again acts no more.
  Select(a, 1, 1);
  PlatformMouseClick(A(), PointOf(a, 3), 0);
  EXPECT_EQ(Sel(a), std::make_pair(1, 1));

  // Shift extends from the anchor without capturing.
  PlatformMouseDown(A(), PointOf(a, 8), MK_SHIFT);
  EXPECT_EQ(Sel(a), std::make_pair(1, 8));
  EXPECT_EQ(GetCapture(), nullptr);
  PlatformMouseUp(A(), PointOf(a, 8), MK_SHIFT);

  // Ctrl selects the word; a double click too.
  PlatformMouseClick(A(), PointOf(a, 13), MK_CONTROL);
  EXPECT_EQ(Sel(a), std::make_pair(11, 16));
  PlatformMouseDoubleClick(A(), PointOf(a, 19), 0);
  EXPECT_EQ(Sel(a), std::make_pair(17, 22));
  EXPECT_EQ(GetCapture(), nullptr);

  // A drag with the button held extends the selection; a move without the
  // capture does nothing.
  PlatformMouseDrag(A(), PointOf(a, 2), PointOf(a, 9), 0, 3);
  EXPECT_EQ(Sel(a), std::make_pair(2, 9));
  EXPECT_EQ(GetCapture(), nullptr);
  PlatformMouseMove(A(), PointOf(a, 12), MK_LBUTTON);
  EXPECT_EQ(Sel(a), std::make_pair(2, 9));
  // Dragged back before the anchor and out of the window: clamped.  (A
  // press inside the selection would start a drag of it instead.)
  Select(a, 20, 20);
  PlatformMouseDrag(A(), PointOf(a, 4), POINT{-40, -30}, 0, 2);
  EXPECT_EQ(Sel(a), std::make_pair(4, 0));
  Select(a, 20, 20);
  PlatformMouseDrag(A(), PointOf(a, 3), POINT{5000, 5000}, 0, 1);
  EXPECT_EQ(Sel(a), std::make_pair(3, doc.GetCodeCount()));
  EXPECT_EQ(a.Changes, 0);
}

TEST_F(Mouse, APressInTheSelectionWithoutADragPutsTheCaretThere) {
  PlatformScriptedDrag drag;
  drag.Release();
  Select(a, 6, 10);
  PlatformMouseClick(A(), PointOf(a, 8), 0);
  EXPECT_EQ(drag.Sessions, 1);
  EXPECT_EQ(Sel(a), std::make_pair(8, 8));
  EXPECT_EQ(a.IsDragSource, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Mouse, DragsWithinTheDocument) {
  Open(b);
  struct Case {
    const char* name;
    bool toB;        // dropped into the second view
    int dropAt;      // offset under the drop point
    DWORD keys;      // held at the drop
    DROPEFFECT effect;
    const char* after;
    std::pair<int, int> selA;
  } cases[] = {
      {"later in the same view", false, 16, 0, DROPEFFECT_MOVE, "alpha gammabeta \ndelta", {16, 16}},
      {"earlier in the same view", false, 0, 0, DROPEFFECT_MOVE, "beta alpha gamma\ndelta", {5, 5}},
      {"onto itself", false, 8, 0, DROPEFFECT_MOVE, "alpha beta gamma\ndelta", {8, 8}},
      {"with Ctrl in the same view: a copy", false, 17, MK_CONTROL, DROPEFFECT_COPY,
       "alpha beta gamma\nbeta delta", {22, 22}},
      // The source's selection collapses at its start and moves with the text.
      {"to another view", true, 0, 0, DROPEFFECT_MOVE, "beta alpha gamma\ndelta", {11, 11}},
      {"to another view with Ctrl", true, 0, MK_CONTROL, DROPEFFECT_COPY, "beta alpha beta gamma\ndelta",
       {11, 16}},
      {"to another view with Alt", true, 22, MK_ALT, DROPEFFECT_MOVE, "alpha gamma\ndeltabeta ", {6, 6}},
      {"with Alt onto the dragged text of another view", true, 8, MK_ALT, DROPEFFECT_MOVE,
       "alpha beta gamma\ndelta", {6, 11}},
      // Over the dragged text of another view without keys there is nothing
      // to do: the drop is none, and the source's caret goes to the press.
      {"onto the dragged text of another view", true, 8, 0, DROPEFFECT_NONE, "alpha beta gamma\ndelta", {7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("alpha beta gamma\ndelta");
    const int records = doc.GetUndoBuffer().GetRecordCount();
    Select(b, 0, 0);
    Select(a, 6, 11);  // "beta "
    ::SetFocus(A());
    a.LastClickPoint = POINT{0, 0};
    CEditTestView& target = c.toB ? b : a;
    PlatformScriptedDrag drag;
    drag.Over(target.GetSafeHwnd(), PointOf(target, 13));
    drag.Drop(target.GetSafeHwnd(), PointOf(target, c.dropAt), c.keys);
    PlatformMouseDown(A(), PointOf(a, 7), 0);
    PlatformMouseUp(A(), PointOf(a, 7), 0);
    EXPECT_EQ(drag.StepsLeft(), 0u);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(Sel(a), c.selA);
    EXPECT_EQ(a.IsDragSource, 0);
    EXPECT_EQ(::GetFocus(), A());  // the focus came back
    EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount() - records, std::string(c.after) != "alpha beta gamma\ndelta" ? 1 : 0);
    if (c.effect != DROPEFFECT_NONE && std::string(c.after) != "alpha beta gamma\ndelta") {
      // One edit: one undo puts the text back.
      a.Undo();
      EXPECT_EQ(Text(), "alpha beta gamma\ndelta");
    }
  }
}

TEST_F(Mouse, TheSourceKeepsItsSelectionWhileATargetTakesTheFocus) {
  // Over the second view and back out (its leave takes the focus for a
  // moment), then dropped there: still a move of the whole selection.
  Open(b);
  Select(a, 6, 11);
  ::SetFocus(A());
  PlatformScriptedDrag drag;
  drag.Over(B(), PointOf(b, 14));
  drag.Over(A(), PointOf(a, 13));
  drag.Over(B(), PointOf(b, 14));
  drag.Leave();
  drag.Drop(B(), PointOf(b, 0));
  PlatformMouseClick(A(), PointOf(a, 7), 0);
  EXPECT_EQ(Text(), "beta alpha gamma\ndelta");
  EXPECT_EQ(::GetFocus(), A());
}

TEST_F(Mouse, DragsToAndFromOtherPrograms) {
  struct Case {
    const char* name;
    DROPEFFECT answer;
    const char* after;
    std::pair<int, int> sel;
  } cases[] = {
      {"a move deletes the selection", DROPEFFECT_MOVE, "alpha gamma\ndelta", {6, 6}},
      {"a copy keeps it", DROPEFFECT_COPY, "alpha beta gamma\ndelta", {6, 11}},
      {"a refusal puts the caret at the press", DROPEFFECT_NONE, "alpha beta gamma\ndelta", {7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("alpha beta gamma\ndelta");
    Select(a, 6, 11);
    a.LastClickPoint = POINT{0, 0};
    PlatformScriptedDrag drag;
    drag.Over(A(), PointOf(a, 1));
    drag.OverOutside(c.answer);
    drag.DropOutside(c.answer);
    PlatformMouseClick(A(), PointOf(a, 7), 0);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(Sel(a), c.sel);
    EXPECT_EQ(drag.Log.back(), "outside drop effect " + std::to_string(c.answer) + " text \"beta \"");
    EXPECT_NE(drag.Log.front().find("allowing 3"), std::string::npos);  // copy and move offered
  }

  // Text from another program: copied (or moved with Alt), never
  // underlined, whatever lies before it.
  std::vector<tagVkCode> cells = viewtest::Cells("alpha beta");
  for (tagVkCode& cell : cells) cell.Attribute = 1;
  SetCells(cells);
  PlatformScriptedDrag drag;
  drag.Drop(A(), PointOf(a, 5));
  EXPECT_EQ(PlatformDragFromOutside("XY\r\nZ", DROPEFFECT_COPY | DROPEFFECT_MOVE),
            static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  EXPECT_EQ(Text(true), "a_l_p_h_a_XY\nZ _b_e_t_a_");
  drag.Drop(A(), PointOf(a, 0), MK_ALT);
  EXPECT_EQ(PlatformDragFromOutside(std::string("\x01\x02Q", 3), DROPEFFECT_MOVE),
            static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  EXPECT_EQ(Text(true), "Qa_l_p_h_a_XY\nZ _b_e_t_a_");
  // Text that encodes nothing makes no edit: the drop is refused, so a
  // move would keep its source.
  drag.Drop(A(), PointOf(a, 0));
  EXPECT_EQ(PlatformDragFromOutside("", DROPEFFECT_MOVE), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  drag.Drop(A(), PointOf(a, 0));
  EXPECT_EQ(PlatformDragFromOutside("\x01", DROPEFFECT_MOVE), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_EQ(Text(true), "Qa_l_p_h_a_XY\nZ _b_e_t_a_");
}

TEST_F(Mouse, UnderlinedTextKeepsItsUnderlineWithinTheDocument) {
  Open(b);
  std::vector<tagVkCode> cells = viewtest::Cells("alpha beta gamma");
  for (int i = 6; i < 10; ++i) cells[static_cast<size_t>(i)].Attribute = 1;
  SetCells(cells);
  Select(a, 6, 10);
  PlatformScriptedDrag drag;
  drag.Drop(B(), PointOf(b, 16), MK_CONTROL);
  PlatformMouseClick(A(), PointOf(a, 7), 0);
  EXPECT_EQ(Text(true), "alpha b_e_t_a_ gammab_e_t_a_");
  a.LastClickPoint = POINT{0, 0};
  Select(a, 6, 10);
  drag.Drop(A(), PointOf(a, 0));
  PlatformMouseClick(A(), PointOf(a, 7), 0);
  EXPECT_EQ(Text(true), "b_e_t_a_alpha  gammab_e_t_a_");
}

TEST_F(Mouse, RefusedDropsKeepTheSource) {
  Open(b);
  // Into a read-only view: a beep, nothing moves.
  b.ReadOnly = TRUE;
  Select(a, 6, 11);
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedDrag drag;
  drag.Drop(B(), PointOf(b, 0));
  PlatformMouseClick(A(), PointOf(a, 7), 0);
  EXPECT_EQ(Text(), "alpha beta gamma\ndelta");
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  EXPECT_EQ(Sel(a), std::make_pair(7, 7));
  EXPECT_EQ(drag.Log.back().substr(drag.Log.back().size() - 5), "FALSE");
  b.ReadOnly = FALSE;

  // From another document, a move the document declines (too large to
  // undo, and the question answered No): its source keeps the text.
  CVkWTextDoc other;
  other.m_bAutoDelete = FALSE;
  ASSERT_TRUE(other.OnNewDocument());
  CEditTestView source;
  other.AddView(&source);
  source.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0);
  source.OnInitialUpdate();
  std::vector<tagVkCode> big = viewtest::Cells(std::string(70000, 'x'));
  boxes.Answer(IDYES);  // made without undo
  other.EditCodes(EDITOP_PASTE, 0, 0, 0, big.data(), 70000, &source, TRUE);
  source.SelectAll();
  drag.Drop(A(), PointOf(a, 0), MK_ALT);
  PlatformMouseClick(source.GetSafeHwnd(), POINT{3, 3}, 0);
  EXPECT_EQ(boxes.m_boxes.size(), 2u);  // the question again, answered No
  EXPECT_EQ(other.GetCodeCount(), 70000);
  EXPECT_EQ(Text(), "alpha beta gamma\ndelta");
  EXPECT_EQ(source.IsDragSource, 0);
  other.RemoveView(&source);
  source.DestroyWindow();
  other.OnNewDocument();
}

TEST_F(Mouse, DroppedCellsBeyondTheDraggedOnesTakeNoSourceAttribute) {
  // A double-byte cell whose bytes read back as two letters ("AA") ends the
  // text, in a block exactly as long: the second new cell has no source
  // cell, and nothing is read past the text.
  Open(b);
  tagVkCode pair{};
  pair.Type = VKCODE_WDBC;
  pair.Code = 0x4141;
  VkCodeSetVaryCode(pair);
  VkCodeSetKind(pair);
  VkCodeSetProperty(pair);
  pair.Attribute = 1;
  std::vector<tagVkCode> cells = viewtest::Cells("ab");
  cells.push_back(pair);
  SetCells(cells);
  ASSERT_EQ(doc.GetCodeBuffer().SetBufferSize(3, 0, 1), 1);
  Select(a, 2, 3);
  PlatformScriptedDrag drag;
  drag.Drop(B(), PointOf(b, 0), MK_CONTROL);
  PlatformMouseClick(A(), PointOf(a, 2), 0);
  EXPECT_EQ(Text(true), "A_Aab" + std::string(1, 'A') + "_");
}

namespace {

// A driver that looks at the caret and the scroll position while the
// pointer is over a view.
class CaretWatch : public PlatformDragDriver {
 public:
  CaretWatch(CVkWTextView& target, POINT over) : m_target(target), m_over(over), m_previous(PlatformSetDragDriver(this)) {}
  ~CaretWatch() override { PlatformSetDragDriver(m_previous); }
  DROPEFFECT RunDrag(PlatformDragSession& session) override {
    Answer = session.Over(m_target.GetSafeHwnd(), m_over, 0);
    PlatformGetCaret(&During);
    ScrolledTo = m_target.ScrollPos.y;
    session.Leave();
    PlatformGetCaret(&After);
    return DROPEFFECT_NONE;
  }
  DROPEFFECT Answer = DROPEFFECT_NONE;
  PlatformCaret During{}, After{};
  int ScrolledTo = -1;

 private:
  CVkWTextView& m_target;
  POINT m_over;
  PlatformDragDriver* m_previous;
};

}  // namespace

TEST_F(Mouse, AGreyCaretMarksTheDropPointWhileThePointerIsOverAView) {
  // The second view shows two lines of forty; the pointer at its bottom
  // edge, on the line below the last one shown, scrolls that line in.
  Open(b, 300, 50);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  SetText(text);
  Select(a, 0, 4);
  ::SetFocus(A());
  const int pitch = b.LinePitch();
  CaretWatch watch(b, POINT{20, 2 * pitch + 3});
  PlatformMouseClick(A(), PointOf(a, 1), 0);
  EXPECT_EQ(watch.Answer, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));  // another view of the document, off the dragged text
  EXPECT_TRUE(watch.During.exists);
  EXPECT_EQ(watch.During.owner, B());
  EXPECT_TRUE(watch.During.grey);
  EXPECT_TRUE(watch.During.visible);
  EXPECT_GT(watch.ScrolledTo, 0);
  // After the leave the solid caret is back and the focus with the source.
  EXPECT_FALSE(watch.After.grey);
  EXPECT_EQ(::GetFocus(), A());
  EXPECT_EQ(Sel(a), std::make_pair(1, 1));  // the drag ended with none: the caret at the press
}
