// The numeric edit and its spin button: the text they show, the numbers
// they accept, the boxes they show for the rest, and the steps of a click.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kesmo/NumEdit.h"
#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "testing/Gbk.h"

namespace {

using testsupport::Gbk;

// The range box's text for the two bounds.
std::string RangeText(const char* lower, const char* upper) {
  // Puts a space on each side of each bound, as the box text is expected to read.
  return Gbk("请输入 ") + lower + Gbk(" 到 ") + upper + Gbk(" 之间的整数。");
}

// What a GetValue or spin click is expected to report: nothing, text that is not a number, a wrong
// or missing unit, or a value outside the range.
enum BoxKind { noBox, notANumber, wrongUnit, rangeBox };

// A dialog-like parent with a numeric edit and an up-down control in it.
class NumEditTest : public ::testing::Test {
 protected:
  // Builds a fresh edit with the given settings; the loops call it once per case with TearDown in
  // between, and the check after || accepts a parent window that already exists.
  void Make(BOOL hasRange, int min, int max, const char* unit, BOOL strict) {
    m_edit.reset(new CNumEdit(hasRange, min, max, unit, strict));
    ASSERT_TRUE(m_parent.Create("#32770", "", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0) ||
                m_parent.GetSafeHwnd() != nullptr);
    // ES_NUMBER makes the edit refuse non-digit keys, which TypingDigitsOnly counts as beeps.
    ASSERT_TRUE(m_edit->Create("Edit", "", WS_CHILD | WS_VISIBLE | ES_NUMBER, RECT{0, 0, 60, 14}, &m_parent, 206));
    ASSERT_TRUE(m_spin.Create("msctls_updown32", "", WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, RECT{60, 0, 71, 16},
                              &m_parent, 207));
  }
  // Destroys in reverse order of creation, the children before their parent; the loops call it
  // between cases and gtest once more at the end.
  void TearDown() override {
    m_spin.DestroyWindow();
    if (m_edit) m_edit->DestroyWindow();
    m_parent.DestroyWindow();
  }
  // What the last box said, checked against the kind expected.
  // The selection is looked at only where the text was left as it was.
  void ExpectBox(BoxKind kind, const std::string& rangeText, const std::string& where, bool selected = true) {
    if (kind == noBox) {
      // The streamed text is evaluated only when the expectation fails, so front() is read only
      // when a box exists.
      EXPECT_TRUE(m_boxes.m_boxes.empty()) << where << ": " << m_boxes.m_boxes.front().text;
      return;
    }
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u) << where;
    const PlatformScriptedMessageBoxes::Box& box = m_boxes.m_boxes.front();
    EXPECT_EQ(box.caption, GetStockString(OSTREL_STOCK_NUMEDIT_CAPTION)) << where;
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR)) << where;
    // Boxes must be owned by the parent window, not the edit.
    EXPECT_EQ(box.owner, m_parent.GetSafeHwnd()) << where;
    const std::string text = kind == notANumber  ? std::string(GetStockString(OSTREL_STOCK_NOT_A_NUMBER))
                             : kind == wrongUnit ? std::string(GetStockString(OSTREL_STOCK_WRONG_UNIT))
                                                 : rangeText;
    EXPECT_EQ(box.text, text) << where;
    // The edit has the focus again with its whole text selected.
    EXPECT_EQ(CWnd::GetFocus(), m_edit.get()) << where;
    if (!selected) return;
    int start = -1, end = -1;
    m_edit->GetSel(start, end);
    EXPECT_EQ(start, 0) << where;
    EXPECT_EQ(end, static_cast<int>(m_edit->GetWindowText().size())) << where;
  }

  PlatformScriptedMessageBoxes m_boxes;
  CWnd m_parent;
  std::unique_ptr<CNumEdit> m_edit;
  CNumSpinButtonCtrl m_spin{1};
};

TEST(NumEditStrings, TheStockTextsAreThere) {
  EXPECT_STREQ(GetStockString(OSTREL_STOCK_NUMEDIT_CAPTION), Gbk("数值输入错误").c_str());
  // The range format has a %s for each of the two bounds.
  EXPECT_EQ(std::string(GetStockString(OSTREL_STOCK_RANGE)), Gbk("请输入%s到%s之间的整数。"));
}

TEST_F(NumEditTest, SetValueShowsTheWholeNumberWithItsUnit) {
  struct Case {
    BOOL hasRange;
    int min, max;
    const char* unit;
    UINT limit;  // 0: the default
    int value;
    const char* shown;
  } cases[] = {
      {TRUE, 5, 100, nullptr, 0, 200, "100"},
      {TRUE, 5, 100, "pt", 0, 200, "100pt"},
      {TRUE, 5, 100, "pt", 0, 3, "5pt"},
      {TRUE, 5, 100, "pt", 0, 42, "42pt"},
      {FALSE, 5, 100, "pt", 0, 3, "3pt"},
      {FALSE, 0, 0, "", 0, INT_MIN, "-2147483648"},  // an empty unit is none
      {FALSE, 0, 0, nullptr, 0, INT_MAX, "2147483647"},
      // A limit smaller than the text: still the whole number and unit.
      {FALSE, 0, 0, "pt", 3, -123456, "-123456pt"},
      {FALSE, 0, 0, nullptr, 1, INT_MIN, "-2147483648"},
      {TRUE, 10, 5, nullptr, 0, 7, "10"},  // an empty range: above Max, then below Min
  };
  // Each case gets its own edit; a limit of 0 leaves the default in place.
  for (const Case& c : cases) {
    Make(c.hasRange, c.min, c.max, c.unit, FALSE);
    if (c.limit) m_edit->SetLimitText(c.limit);
    // With a range the value is clamped: 200 into 5..100 shows 100, and with the reversed range
    // 10..5 the value 7 is first lowered to the max 5, then raised to the min 10.
    m_edit->SetValue(c.value);
    EXPECT_EQ(m_edit->GetWindowText(), c.shown) << c.value;
    TearDown();
  }
}

TEST_F(NumEditTest, GetValueAcceptsNumbersAndReportsTheRest) {
  struct Case {
    BOOL hasRange;
    int min, max;
    const char* unit;
    BOOL strict;
    std::string text;
    BOOL accepted;
    int value;
    BoxKind box;
    std::string rangeText;
  } cases[] = {
      {TRUE, 5, 100, nullptr, FALSE, "abc", FALSE, 0, notANumber, ""},
      {TRUE, 5, 100, nullptr, FALSE, "4", FALSE, 0, rangeBox, RangeText("5", "100")},
      {TRUE, 5, 100, nullptr, FALSE, "101", FALSE, 0, rangeBox, RangeText("5", "100")},
      {TRUE, 5, 100, nullptr, FALSE, "100", TRUE, 100, noBox, ""},
      {TRUE, 5, 100, nullptr, FALSE, "5", TRUE, 5, noBox, ""},
      {TRUE, 5, 100, nullptr, FALSE, "99999999999", FALSE, 0, rangeBox, RangeText("5", "100")},
      {FALSE, 0, 0, nullptr, FALSE, "99999999999", FALSE, 0, rangeBox, RangeText("-2147483648", "2147483647")},
      {FALSE, 0, 0, nullptr, FALSE, "-2147483649", FALSE, 0, rangeBox, RangeText("-2147483648", "2147483647")},
      {FALSE, 0, 0, nullptr, FALSE, "-2147483648", TRUE, INT_MIN, noBox, ""},
      {FALSE, 0, 0, nullptr, FALSE, " +17 ", TRUE, 17, noBox, ""},
      {FALSE, 0, 0, nullptr, FALSE, "", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, nullptr, FALSE, "   ", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, nullptr, FALSE, "-", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, nullptr, FALSE, "- 5", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, nullptr, FALSE, "+-5", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, nullptr, FALSE, "12ab", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, nullptr, FALSE, "1.5", FALSE, 0, notANumber, ""},
      // Units.
      {FALSE, 0, 0, "pt", TRUE, "14", FALSE, 0, wrongUnit, ""},
      {FALSE, 0, 0, "pt", TRUE, "14pt", TRUE, 14, noBox, ""},
      {FALSE, 0, 0, "pt", TRUE, "14 pt", TRUE, 14, noBox, ""},
      {FALSE, 0, 0, "pt", TRUE, "t", FALSE, 0, wrongUnit, ""},  // shorter than the unit
      {FALSE, 0, 0, "pt", TRUE, "pt", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, "pt", TRUE, "1pt4", FALSE, 0, wrongUnit, ""},  // the unit inside
      {FALSE, 0, 0, "pt", TRUE, "14px", FALSE, 0, wrongUnit, ""},
      {FALSE, 0, 0, "pt", FALSE, "14", TRUE, 14, noBox, ""},
      {FALSE, 0, 0, "pt", FALSE, "14px", FALSE, 0, notANumber, ""},  // parsed whole
      {FALSE, 0, 0, "pt", FALSE, "1pt4", FALSE, 0, notANumber, ""},
      {FALSE, 0, 0, "pt", FALSE, "t", FALSE, 0, notANumber, ""},
      {TRUE, 5, 100, "pt", FALSE, "200pt", FALSE, 0, rangeBox, RangeText("5", "100")},
  };
  // From the table: spaces and one leading + may surround the number; more than 32 bits is a range
  // error even without a range, shown with the 32-bit ends; a strict unit must follow the number,
  // a space between allowed; a loose unit may be left off, but other trailing text makes the whole
  // not a number.
  for (const Case& c : cases) {
    Make(c.hasRange, c.min, c.max, c.unit, c.strict);
    const std::string where = "\"" + c.text + "\" unit " + (c.unit ? c.unit : "none") + (c.strict ? " strict" : "");
    m_edit->SetWindowText(c.text.c_str());
    ::SetFocus(nullptr);
    m_boxes.m_boxes.clear();
    // -777 marks an untouched value: a refused text must not write through the pointer.
    int value = -777;
    // TRUE asks GetValue to report a refusal with a box; FALSE below must give the same answer
    // silently.
    EXPECT_EQ(m_edit->GetValue(&value, TRUE), c.accepted) << where;
    EXPECT_EQ(value, c.accepted ? c.value : -777) << where;
    ExpectBox(c.box, c.rangeText, where);
    // Without reporting: the same answer and no box.
    m_boxes.m_boxes.clear();
    value = -777;
    EXPECT_EQ(m_edit->GetValue(&value, FALSE), c.accepted) << where;
    EXPECT_EQ(value, c.accepted ? c.value : -777) << where;
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << where;
    // A null value pointer: the same answer, nothing stored.
    EXPECT_EQ(m_edit->GetValue(nullptr, FALSE), c.accepted) << where;
    // GetValue leaves the text as typed, even when it refuses it.
    EXPECT_EQ(m_edit->GetWindowText(), c.text) << where;
    TearDown();
  }
}

TEST_F(NumEditTest, GetValueReadsTheWholeTextPastTheLimit) {
  Make(FALSE, 0, 0, nullptr, FALSE);
  m_edit->SetLimitText(2);
  m_edit->SetWindowText("12345");
  int value = 0;
  EXPECT_TRUE(m_edit->GetValue(&value, FALSE));
  EXPECT_EQ(value, 12345);  // not 12
  m_edit->SetWindowText("12x");
  // A refused text leaves the earlier value in place.
  EXPECT_FALSE(m_edit->GetValue(&value, FALSE));
  EXPECT_EQ(value, 12345);
  // A long unit text beside a small limit.
  TearDown();
  Make(FALSE, 0, 0, "points", TRUE);
  m_edit->SetLimitText(3);
  m_edit->SetValue(-99999);
  // SetValue writes the whole text past the limit of 3, and GetValue reads all of it back.
  EXPECT_EQ(m_edit->GetWindowText(), "-99999points");
  EXPECT_TRUE(m_edit->GetValue(&value, FALSE));
  EXPECT_EQ(value, -99999);
}

TEST_F(NumEditTest, MembersKeepWhatTheyAreGiven) {
  char unit[] = "pt";
  Make(TRUE, 5, 100, unit, TRUE);
  unit[0] = 'x';  // the edit keeps its own copy
  EXPECT_STREQ(m_edit->GetUnit(), "pt");
  EXPECT_TRUE(m_edit->HasRange());
  m_edit->SetRange(FALSE, -3, 3);
  EXPECT_FALSE(m_edit->HasRange());
  EXPECT_EQ(m_edit->GetMin(), -3);
  EXPECT_EQ(m_edit->GetMax(), 3);
  CNumEdit empty(FALSE, 0, 0, "", FALSE);
  // An empty unit is kept as none, so GetUnit gives null.
  EXPECT_EQ(empty.GetUnit(), nullptr);
  // With no limit set, the edit reports 32767.
  EXPECT_EQ(m_edit->GetLimitText(), 32767u);
}

TEST_F(NumEditTest, SpinClicksStepTheBuddy) {
  struct Case {
    const char* name;
    BOOL hasRange;
    int min, max;
    int step;
    std::string text;
    BOOL up;
    const char* shown;
    BoxKind box;
  } cases[] = {
      {"top of the range, up", TRUE, 5, 100, 1, "100", TRUE, "100", noBox},
      {"top of the range, down", TRUE, 5, 100, 1, "100", FALSE, "99", noBox},
      {"bottom, down", TRUE, 5, 100, 1, "5", FALSE, "5", noBox},
      {"bottom, up", TRUE, 5, 100, 1, "5", TRUE, "6", noBox},
      {"big step stops at the end", TRUE, 5, 100, 50, "80", TRUE, "100", noBox},
      {"no number, up", TRUE, 5, 100, 1, "abc", TRUE, "100", notANumber},
      {"no number, down", TRUE, 5, 100, 1, "abc", FALSE, "5", notANumber},
      {"out of range, down", TRUE, 5, 100, 1, "300", FALSE, "5", rangeBox},
      {"no range, no number", FALSE, 0, 0, 1, "abc", TRUE, "abc", notANumber},
      {"no range, up", FALSE, 0, 0, 7, "-3", TRUE, "4", noBox},
      {"32-bit top, up", FALSE, 0, 0, 1, "2147483647", TRUE, "2147483647", noBox},
      {"32-bit top, big step", FALSE, 0, 0, INT_MAX, "2147483000", TRUE, "2147483647", noBox},
      {"32-bit bottom, down", FALSE, 0, 0, 1, "-2147483648", FALSE, "-2147483648", noBox},
      {"32-bit bottom, most negative step", FALSE, 0, 0, INT_MIN, "5", FALSE, "2147483647", noBox},
      {"negative step turns the arrows", FALSE, 0, 0, -2, "0", TRUE, "-2", noBox},
  };
  // Steps saturate at the 32-bit ends instead of wrapping: 2147483000 plus INT_MAX stops at
  // 2147483647, and stepping down from 5 by INT_MIN, which is up by 2147483648, stops there too.
  for (const Case& c : cases) {
    Make(c.hasRange, c.min, c.max, nullptr, FALSE);
    m_spin.SetStep(c.step);
    // SetBuddy returns the buddy it replaces, none on a fresh spin.
    EXPECT_EQ(m_spin.SetBuddy(m_edit.get()), nullptr) << c.name;
    m_edit->SetWindowText(c.text.c_str());
    m_boxes.m_boxes.clear();
    // Position 50 sits inside the control's default range, so the check below can see which way
    // the position moved.
    m_spin.SetPos32(50);
    // With a range, a refused text is replaced by the end the arrow points to: up gives 100, down
    // 5; without one, the text stays.
    EXPECT_TRUE(m_spin.ClickArrow(c.up)) << c.name;
    EXPECT_EQ(m_edit->GetWindowText(), c.shown) << c.name;
    // A refusal with a range then puts the range's end in as the new text.
    if (c.box == rangeBox)
      ExpectBox(c.box, RangeText("5", "100"), c.name, !c.hasRange);
    else if (c.box != noBox)
      ExpectBox(c.box, "", c.name, !c.hasRange);
    else
      EXPECT_TRUE(m_boxes.m_boxes.empty()) << c.name;
    // The default range is reversed: up steps the control's own position down.
    EXPECT_EQ(m_spin.GetPos32(), c.up ? 49 : 51) << c.name;
    // Clearing the buddy returns the edit, so each case leaves the spin detached before TearDown.
    EXPECT_EQ(m_spin.SetBuddy(static_cast<CNumEdit*>(nullptr)), m_edit.get()) << c.name;
    TearDown();
  }
}

TEST_F(NumEditTest, TheUpArrowRaisesWhicheverWayTheControlsRangeRuns) {
  // The control's own range turns the sign of the delta a click reports;
  // the arrow alone says which way the number goes.
  struct Case {
    int lower, upper;
    const char* text;
    BOOL up;
    const char* shown;
    BoxKind box;
  } cases[] = {
      {100, 0, "50", TRUE, "51", noBox},          {100, 0, "50", FALSE, "49", noBox},
      {1, 32767, "50", TRUE, "51", noBox},        {1, 32767, "50", FALSE, "49", noBox},
      {1, 32767, "100", TRUE, "100", noBox},      {1, 32767, "5", FALSE, "5", noBox},
      {1, 32767, "abc", TRUE, "100", notANumber}, {1, 32767, "abc", FALSE, "5", notANumber},
      {7, 7, "50", TRUE, "51", noBox},            {7, 7, "50", FALSE, "49", noBox},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.lower) + ".." + std::to_string(c.upper) + " " + c.text +
                             (c.up ? " up" : " down");
    Make(TRUE, 5, 100, nullptr, FALSE);
    m_spin.SetBuddy(m_edit.get());
    // The control's range is set after the buddy, and 7..7 has no direction of its own, so only
    // the arrow can decide which way the number moves.
    m_spin.SetRange32(c.lower, c.upper);
    m_edit->SetWindowText(c.text);
    m_boxes.m_boxes.clear();
    EXPECT_TRUE(m_spin.ClickArrow(c.up)) << name;
    EXPECT_EQ(m_edit->GetWindowText(), c.shown) << name;
    // With a range, abc is replaced by an end, so the selection is never checked here.
    ExpectBox(c.box, "", name, false);
    m_spin.SetBuddy(static_cast<CNumEdit*>(nullptr));
    TearDown();
  }
}

TEST_F(NumEditTest, SpinWithoutBuddyOnlyMovesItself) {
  Make(TRUE, 5, 100, nullptr, FALSE);
  m_edit->SetWindowText("50");
  m_spin.SetRange32(0, 10);
  m_spin.SetPos32(10);
  // Already at the top of 0..10, so up leaves 10; with no buddy, the edit's 50 is untouched.
  EXPECT_TRUE(m_spin.ClickArrow(TRUE));  // up toward 10: already there
  EXPECT_EQ(m_spin.GetPos32(), 10);
  // The down arrow key, allowed by UDS_ARROWKEYS, steps the position to 9.
  m_spin.SendMessage(WM_KEYDOWN, VK_DOWN);  // arrow keys
  EXPECT_EQ(m_spin.GetPos32(), 9);
  EXPECT_EQ(m_edit->GetWindowText(), "50");
  EXPECT_TRUE(m_boxes.m_boxes.empty());
  m_spin.ShowWindow(SW_HIDE);
  // A hidden spin refuses the click.
  EXPECT_FALSE(m_spin.ClickArrow(TRUE));
}

TEST_F(NumEditTest, TypingDigitsOnly) {
  Make(FALSE, 0, 0, nullptr, FALSE);
  m_edit->SetLimitText(3);
  // Each character goes in as a typed key, so ES_NUMBER and the limit both apply.
  for (char c : std::string("1a2-34")) m_edit->Type(c);
  EXPECT_EQ(m_edit->GetWindowText(), "123");
  // 'a', '-' refused, and '4' past the limit.
  EXPECT_EQ(m_boxes.m_beeps.size(), 3u);
  // Typing over a full selection replaces it, even with the text at the limit.
  m_edit->SetSel(0, -1);
  m_edit->Type('9');
  EXPECT_EQ(m_edit->GetWindowText(), "9");
}

}  // namespace
