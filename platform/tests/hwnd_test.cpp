// The calls on window handles over the window tree, and a button's answers
// to its check messages.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog.h"

namespace {

const RECT kRect{0, 0, 10, 10};

// Builds a dialog with three children made in the order first, text, last. Members are destroyed
// in reverse order, so the children go before the dialog.
struct Tree {
  Tree() {
    dialog.Create("#32770", "d", WS_POPUP, kRect, nullptr, 0);
    first.Create("Button", "a", WS_CHILD | BS_RADIOBUTTON | WS_TABSTOP, kRect, &dialog, 10);
    text.Create("Static", "t", WS_CHILD, kRect, &dialog, 11);
    last.Create("Button", "b", WS_CHILD | BS_RADIOBUTTON, kRect, &dialog, 12);
  }
  CWnd dialog;
  CButton first;
  CWnd text;
  CButton last;
};

// GetDlgItem finds a child by the ID given at creation, and GW_HWNDNEXT walks the siblings in
// creation order, ending with nullptr after the last.
TEST(WindowHandles, TreeWalkFollowsTheOrderOfMaking) {
  Tree t;
  HWND d = t.dialog.GetSafeHwnd();
  EXPECT_EQ(GetDlgItem(d, 10), t.first.GetSafeHwnd());
  EXPECT_EQ(GetDlgItem(d, 12), t.last.GetSafeHwnd());
  EXPECT_EQ(GetDlgItem(d, 99), nullptr);
  EXPECT_EQ(GetWindow(t.first.GetSafeHwnd(), GW_HWNDNEXT), t.text.GetSafeHwnd());
  EXPECT_EQ(GetWindow(t.text.GetSafeHwnd(), GW_HWNDNEXT), t.last.GetSafeHwnd());
  EXPECT_EQ(GetWindow(t.last.GetSafeHwnd(), GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(d, GW_HWNDNEXT), nullptr) << "a window without parent has no sibling";
  EXPECT_EQ(GetWindow(t.first.GetSafeHwnd(), 5), nullptr) << "only GW_HWNDNEXT is answered";

  // A child that leaves takes itself out of the walk.
  t.text.DestroyWindow();
  EXPECT_EQ(GetWindow(t.first.GetSafeHwnd(), GW_HWNDNEXT), t.last.GetSafeHwnd());
}

TEST(WindowHandles, ClassNameIsCutAndTerminated) {
  Tree t;
  char name[16];
  // GetClassNameA returns the count of characters copied, without the terminator. A 4-byte buffer
  // holds "But" and its terminator and answers 3, while a zero size or a null buffer answers 0.
  EXPECT_EQ(GetClassNameA(t.first.GetSafeHwnd(), name, sizeof name), 6);
  EXPECT_STREQ(name, "Button");
  EXPECT_EQ(GetClassNameA(t.first.GetSafeHwnd(), name, 4), 3);
  EXPECT_STREQ(name, "But");
  EXPECT_EQ(GetClassNameA(t.first.GetSafeHwnd(), name, 0), 0);
  EXPECT_EQ(GetClassNameA(t.first.GetSafeHwnd(), nullptr, 16), 0);
}

TEST(WindowHandles, StyleIsReadAndReplaced) {
  Tree t;
  HWND b = t.first.GetSafeHwnd();
  const LONG style = GetWindowLongA(b, GWL_STYLE);
  EXPECT_EQ(static_cast<DWORD>(style), WS_CHILD | BS_RADIOBUTTON | WS_TABSTOP);
  // SetWindowLongA returns the style it replaces, here the one read just before.
  EXPECT_EQ(SetWindowLongA(b, GWL_STYLE, style & ~WS_TABSTOP), style);
  EXPECT_EQ(t.first.GetStyle(), static_cast<DWORD>(WS_CHILD | BS_RADIOBUTTON));
  // The top bit of a style survives the signed LONG.
  SetWindowLongA(b, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  EXPECT_EQ(t.first.GetStyle(), static_cast<DWORD>(WS_POPUP));
  // An index other than GWL_STYLE reads 0 and writes nothing, so the style stays WS_POPUP.
  EXPECT_EQ(GetWindowLongA(b, -12), 0);
  EXPECT_EQ(SetWindowLongA(b, -12, 5), 0);
  EXPECT_EQ(t.first.GetStyle(), static_cast<DWORD>(WS_POPUP));
}

TEST(WindowHandles, CheckMessagesReachTheButton) {
  Tree t;
  HWND b = t.last.GetSafeHwnd();
  EXPECT_EQ(SendMessage(b, BM_GETCHECK), BST_UNCHECKED);
  // BM_SETCHECK sent through the raw handle reaches the CButton, and its GetCheck then agrees.
  SendMessage(b, BM_SETCHECK, BST_CHECKED);
  EXPECT_EQ(t.last.GetCheck(), BST_CHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK), BST_CHECKED);
  // A window that is no button does not answer them.
  EXPECT_EQ(SendMessage(t.text.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED), 0);
  EXPECT_EQ(SendMessage(t.text.GetSafeHwnd(), BM_GETCHECK), 0);
}

// A destroyed child makes IsWindow false and is no longer found by its ID; every call below then
// treats it the same way as a null handle.
TEST(WindowHandles, NullAndDeadHandlesAreRefused) {
  HWND dead;
  {
    Tree t;
    dead = t.first.GetSafeHwnd();
    EXPECT_TRUE(IsWindow(dead));
    t.first.DestroyWindow();
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_EQ(GetDlgItem(t.dialog.GetSafeHwnd(), 10), nullptr);
  }
  char name[8] = "x";
  for (HWND h : {static_cast<HWND>(nullptr), dead}) {
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetDlgItem(h, 10), nullptr);
    EXPECT_EQ(GetWindow(h, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), 0);
    EXPECT_EQ(SendMessage(h, BM_GETCHECK), 0);
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE), 0);
    EXPECT_EQ(SetWindowLongA(h, GWL_STYLE, 1), 0);
  }
}

}  // namespace
