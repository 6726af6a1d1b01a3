// The clipboard's rules, drags played by a scripted driver against drop
// targets, and the mouse helpers' routing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/dragdrop.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/msgloop.h"
#include "platform/wndmsg.h"

namespace {

// Makes a moveable block holding exactly these bytes, with no terminator added; std::string("one",
// 4) is what carries the zero. The caller owns the block until it hands it to the clipboard or a
// data source.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(b), bytes.data(), bytes.size());
  GlobalUnlock(b);
  return b;
}

// The block is handed to a CGlobalBlock and read to its full GlobalSize, so bytes after a zero are
// kept.
std::string Bytes(HGLOBAL b) {
  CGlobalBlock owned(b);
  return owned.TakeBytes(GlobalSize(b));
}

// Formats the window handle with %p, the form the scripted drag's log uses to name windows.
std::string Name(const CWnd& w) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<void*>(w.GetSafeHwnd()));
  return buffer;
}

}  // namespace

// The live block count is taken first and compared at the end, so every block handed to the
// clipboard must be gone after the reset.
TEST(Clipboard, BusyRefusedBlocksAndRawBytes) {
  PlatformResetClipboard();
  const long blocks = PlatformLiveBlockCount();
  CWnd a, b;
  a.Create("Static", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 1);
  b.Create("Static", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 2);
  ASSERT_TRUE(OpenClipboard(a.GetSafeHwnd()));
  EXPECT_TRUE(OpenClipboard(a.GetSafeHwnd()));   // its holder again
  EXPECT_FALSE(OpenClipboard(b.GetSafeHwnd()));  // held by another window
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL first = Block(std::string("one", 4));
  // On success SetClipboardData returns the handle it was given, and the clipboard now holds that
  // block.
  EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
  // No delayed rendering, and no handle of a freed block: refused, the
  // text held stays.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  HGLOBAL freed = Block("x");
  GlobalFree(freed);
  EXPECT_EQ(SetClipboardData(CF_TEXT, freed), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), first);
  EXPECT_TRUE(CloseClipboard());
  // The text is read up to the block's zero, so the 4-byte "one\0" reads as "one".
  EXPECT_EQ(PlatformClipboardText(), "one");
  // Another program's bytes as they stand: no zero after them.
  PlatformSetClipboardBytes("\x01\x02zz");
  ASSERT_TRUE(OpenClipboard(b.GetSafeHwnd()));
  HGLOBAL held = GetClipboardData(CF_TEXT);
  EXPECT_EQ(GlobalSize(held), 4u);
  CloseClipboard();
  EXPECT_EQ(PlatformClipboardText(), "\x01\x02zz");
  PlatformSetClipboardBytes("");
  EXPECT_EQ(PlatformClipboardText(), "");
  // A zero-length text still leaves CF_TEXT available.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  PlatformResetClipboard();
  EXPECT_EQ(PlatformLiveBlockCount(), blocks);
}

TEST(Clipboard, FormatsEnumerateInTheOrderTheyWerePut) {
  PlatformResetClipboard();
  const long blocks = PlatformLiveBlockCount();
  auto formats = [] {
    std::vector<UINT> all;
    // Passing 0 starts the walk and passing a format returns the next one, while 0 ends it, and 0
    // also comes back when the clipboard is not open.
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) all.push_back(f);
    return all;
  };
  EXPECT_EQ(EnumClipboardFormats(0), 0u);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(formats().empty());
  const std::string units("a\0b\0\0\0", 6);  // UTF-16 "ab" and its 0 unit
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Block(units)), nullptr);
  ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("ab", 3))), nullptr);
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_UNICODETEXT, CF_TEXT}));
  // A block replaced keeps its place; a format not held has none after it.
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Block(units)), nullptr);
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_UNICODETEXT, CF_TEXT}));
  EXPECT_EQ(EnumClipboardFormats(7), 0u);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  CloseClipboard();
  EXPECT_EQ(PlatformClipboardUnicode(), u"ab");
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_TRUE(formats().empty());
  CloseClipboard();
  // Another program's Unicode text, read up to its first 0 unit.
  PlatformSetClipboardUnicode(std::u16string(u"\u1820x\0y", 4));
  EXPECT_EQ(PlatformClipboardUnicode(), u"\u1820x");
  PlatformResetClipboard();
  EXPECT_EQ(PlatformLiveBlockCount(), blocks);
}

namespace {

// A view that logs its drop notifications and answers as told.
class CDropView : public CView {
 public:
  // Each handler logs point.x, the key state and the dragged text, then answers with Answer.
  // OnDrop logs the effect instead of the keys and returns Take.
  DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keys, POINT point) override {
    Seen.push_back("enter " + std::to_string(point.x) + " " + std::to_string(keys) + " " + Text(data));
    return Answer;
  }
  DROPEFFECT OnDragOver(COleDataObject* data, DWORD keys, POINT point) override {
    Seen.push_back("over " + std::to_string(point.x) + " " + std::to_string(keys) + " " + Text(data));
    return Answer;
  }
  void OnDragLeave() override { Seen.push_back("leave"); }
  BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) override {
    Seen.push_back("drop " + std::to_string(point.x) + " " + std::to_string(effect) + " " + Text(data));
    return Take;
  }
  // "-" stands for no data object or no CF_TEXT.
  static std::string Text(COleDataObject* data) {
    if (!data || !data->IsDataAvailable(CF_TEXT)) return "-";
    return Bytes(data->GetGlobalData(CF_TEXT)).c_str();  // a copy, freed here; up to a zero
  }
  DROPEFFECT Answer = DROPEFFECT_COPY;
  BOOL Take = TRUE;
  std::vector<std::string> Seen;
  COleDropTarget Target;
};

class Drag : public ::testing::Test {
 protected:
  // Both views register their own target. `plain` gets none, so a drag over it reaches no drop
  // target.
  void SetUp() override {
    blocks = PlatformLiveBlockCount();
    for (CDropView* v : {&a, &b}) {
      v->Create("View", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
      ASSERT_TRUE(v->Target.Register(v));
    }
    plain.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  }
  // Checking the count here means every block cached by Run has to be freed by the end of the
  // test.
  void TearDown() override {
    for (CDropView* v : {&a, &b}) v->DestroyWindow();
    plain.DestroyWindow();
    EXPECT_EQ(PlatformLiveBlockCount(), blocks);
  }
  // A drag of "text" allowing `allowed`.
  DROPEFFECT Run(DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    // The source caches "text" with its zero (5 bytes). DoDragDrop is driven by whichever
    // PlatformScriptedDrag is alive, and with none it answers DROPEFFECT_NONE.
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, Block(std::string("text", 5)));
    return source.DoDragDrop(allowed);
  }
  long blocks = 0;
  CDropView a, b;
  CWnd plain;
};

}  // namespace

TEST_F(Drag, WithoutADriverNothingHappens) {
  EXPECT_EQ(Run(), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_TRUE(a.Seen.empty());
  EXPECT_EQ(PlatformDragFromOutside("x", DROPEFFECT_COPY), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
}

// The worked numbers use the standard values COPY = 1, MOVE = 2 and MK_CONTROL = 8. A drop always
// logs an "over" at the drop point with keys 0 before "drop". Crossing to another window gives the
// first a "leave". When the view answers an effect the source does not allow, there is no drop,
// only "leave". When the script runs out, the drag ends with "leave" and NONE.
TEST_F(Drag, ScriptedSessions) {
  struct Case {
    const char* name;
    void (*script)(PlatformScriptedDrag& s, HWND a, HWND b, HWND plain);
    DWORD allowed;
    DROPEFFECT answer;  // both views' answer
    BOOL take;
    DROPEFFECT result;
    std::vector<std::string> seenA, seenB;
  } cases[] = {
      {"enter, move, drop",
       [](PlatformScriptedDrag& s, HWND a, HWND, HWND) {
         s.Over(a, POINT{1, 1});
         s.Over(a, POINT{2, 2}, MK_CONTROL);
         s.Drop(a, POINT{3, 3});
       },
       DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY, TRUE, DROPEFFECT_COPY,
       {"enter 1 0 text", "over 2 8 text", "over 3 0 text", "drop 3 1 text"}, {}},
      {"from one window to another",
       [](PlatformScriptedDrag& s, HWND a, HWND b, HWND) {
         s.Over(a, POINT{1, 1});
         s.Drop(b, POINT{4, 4});
       },
       DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, TRUE, DROPEFFECT_MOVE, {"enter 1 0 text", "leave"},
       {"enter 4 0 text", "drop 4 2 text"}},
      {"a refused drop", [](PlatformScriptedDrag& s, HWND a, HWND, HWND) { s.Drop(a, POINT{5, 5}); },
       DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, FALSE, DROPEFFECT_NONE,
       {"enter 5 0 text", "drop 5 2 text"}, {}},
      {"an answer the source does not allow is none",
       [](PlatformScriptedDrag& s, HWND a, HWND, HWND) { s.Drop(a, POINT{6, 6}); }, DROPEFFECT_COPY,
       DROPEFFECT_MOVE, TRUE, DROPEFFECT_NONE, {"enter 6 0 text", "leave"}, {}},
      {"released before a drag", [](PlatformScriptedDrag& s, HWND, HWND, HWND) { s.Release(); },
       DROPEFFECT_COPY, DROPEFFECT_COPY, TRUE, DROPEFFECT_NONE, {}, {}},
      {"cancelled over a window",
       [](PlatformScriptedDrag& s, HWND a, HWND, HWND) {
         s.Over(a, POINT{7, 7});
         s.Cancel();
       },
       DROPEFFECT_COPY, DROPEFFECT_COPY, TRUE, DROPEFFECT_NONE, {"enter 7 0 text", "leave"}, {}},
      {"a window without a target, then off the script",
       [](PlatformScriptedDrag& s, HWND a, HWND, HWND plain) {
         s.Over(a, POINT{8, 8});
         s.Over(plain, POINT{8, 8});
         s.Over(a, POINT{9, 9});
       },
       DROPEFFECT_COPY, DROPEFFECT_COPY, TRUE, DROPEFFECT_NONE,
       {"enter 8 0 text", "leave", "enter 9 0 text", "leave"}, {}},
      {"an outside target takes a move",
       [](PlatformScriptedDrag& s, HWND a, HWND, HWND) {
         s.Over(a, POINT{1, 1});
         s.OverOutside(DROPEFFECT_MOVE);
         s.DropOutside(DROPEFFECT_MOVE);
       },
       DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY, TRUE, DROPEFFECT_MOVE, {"enter 1 0 text", "leave"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.Seen.clear();
    b.Seen.clear();
    a.Answer = b.Answer = c.answer;
    a.Take = b.Take = c.take;
    // The script is built before Run so the drag finds it. Sessions = 1 and StepsLeft() = 0 show
    // that one drag used every step.
    PlatformScriptedDrag script;
    c.script(script, a.GetSafeHwnd(), b.GetSafeHwnd(), plain.GetSafeHwnd());
    EXPECT_EQ(Run(c.allowed), c.result);
    EXPECT_EQ(a.Seen, c.seenA);
    EXPECT_EQ(b.Seen, c.seenB);
    EXPECT_EQ(script.Sessions, 1);
    EXPECT_EQ(script.StepsLeft(), 0u);
  }
}

TEST_F(Drag, TheLogNamesEveryNotificationAndAnswer) {
  PlatformScriptedDrag script;
  // MK_SHIFT shows as keys 4 in the log. The outside drop offers 3 to a source that allows only
  // copy, and both the log and the result show 1.
  script.Over(a.GetSafeHwnd(), POINT{1, 2}, MK_SHIFT);
  script.OverOutside(DROPEFFECT_COPY);
  script.DropOutside(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(Run(DROPEFFECT_COPY), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  EXPECT_EQ(script.Log, (std::vector<std::string>{"drag allowing 1", "enter " + Name(a) + " (1, 2) keys 4 -> 1",
                                                  "leave " + Name(a), "outside over -> 1",
                                                  "outside drop effect 1 text \"text\""}));
}

TEST_F(Drag, AnOutsideSourceDropsItsBytes) {
  PlatformScriptedDrag script;
  // With no Over first, the drop logs an enter before the drop.
  script.Drop(b.GetSafeHwnd(), POINT{3, 0});
  // No zero after the bytes: the copy the target reads holds them as they stand.
  EXPECT_EQ(PlatformDragFromOutside("ab\x01", DROPEFFECT_COPY), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  EXPECT_EQ(b.Seen, (std::vector<std::string>{"enter 3 0 ab\x01", "drop 3 1 ab\x01"}));
  EXPECT_EQ(script.Log.front(), "outside drag allowing 1");
}

TEST_F(Drag, TargetsAndData) {
  COleDropTarget other;
  // Register refuses a window that already has a target, a target that is already registered, and
  // a null window.
  EXPECT_FALSE(other.Register(&a));  // the window has one
  EXPECT_FALSE(a.Target.Register(&b));  // this target is registered
  EXPECT_FALSE(other.Register(nullptr));
  EXPECT_EQ(PlatformDropTargetOf(a.GetSafeHwnd()), &a.Target);
  // A destroyed window's target goes with it.
  CDropView c;
  c.Create("View", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0);
  ASSERT_TRUE(c.Target.Register(&c));
  HWND gone = c.GetSafeHwnd();
  // Destroying the window detaches its target, and the handle no longer finds one.
  c.DestroyWindow();
  EXPECT_EQ(c.Target.GetWindow(), nullptr);
  EXPECT_EQ(PlatformDropTargetOf(gone), nullptr);
  // A target of a window that is no view answers none.
  COleDropTarget plainTarget;
  ASSERT_TRUE(plainTarget.Register(&plain));
  PlatformScriptedDrag script;
  script.Drop(plain.GetSafeHwnd(), POINT{1, 1});
  EXPECT_EQ(Run(), static_cast<DROPEFFECT>(DROPEFFECT_NONE));

  // The data object gives copies; a source frees what it holds, and does
  // not take a null or dead handle.
  COleDataSource source;
  HGLOBAL cached = Block("abc");
  source.CacheGlobalData(CF_TEXT, cached);
  // A null handle is ignored, and the block cached first stays in place.
  source.CacheGlobalData(CF_TEXT, nullptr);
  EXPECT_EQ(source.CachedBlock(CF_TEXT), cached);
  COleDataObject data;
  data.Attach(&source);
  EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
  EXPECT_FALSE(data.IsDataAvailable(2));
  EXPECT_EQ(data.GetGlobalData(2), nullptr);
  // GetGlobalData hands out a new block, never the cached one. It returns null for a format not
  // held, and also when the allocation fails.
  HGLOBAL copy = data.GetGlobalData(CF_TEXT);
  EXPECT_NE(copy, cached);
  EXPECT_EQ(Bytes(copy), "abc");
  PlatformFailNextAllocations(1);
  EXPECT_EQ(data.GetGlobalData(CF_TEXT), nullptr);
  PlatformFailNextAllocations(0);
}

namespace {

// A window that logs its mouse messages.
class CMouseLog : public CWnd {
 public:
  // Logs WM_MOUSEMOVE through WM_LBUTTONDBLCLK (512–515) with wParam and the point, and adds
  // "shift" if the shift key is down while the message is handled. The SHORT casts keep negative
  // coordinates such as -5.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_MOUSEMOVE && message <= WM_LBUTTONDBLCLK) {
      const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      Seen.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(p.x) + " " +
                     std::to_string(p.y) + ((GetKeyState(VK_SHIFT) & 0x8000) ? " shift" : ""));
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<std::string> Seen;
};

}  // namespace

TEST(Mouse, MessagesGoToTheCaptureInItsCoordinates) {
  CMouseLog top, other;
  top.Create("Frame", "", WS_VISIBLE, RECT{100, 100, 300, 300}, nullptr, 0);
  other.Create("Frame", "", WS_VISIBLE, RECT{150, 120, 250, 220}, nullptr, 0);
  // A click gives 513 with MK_LBUTTON | MK_SHIFT = 5, then 514 with 4 once the button is up.
  PlatformMouseClick(top.GetSafeHwnd(), POINT{-5, 7}, MK_SHIFT);
  EXPECT_EQ(top.Seen, (std::vector<std::string>{"513 5 -5 7 shift", "514 4 -5 7 shift"}));
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // held only while each message was handled
  top.Seen.clear();
  SetCapture(other.GetSafeHwnd());
  // While `other` has the capture, the drag given in top's coordinates goes to `other`. Top's (60,
  // 30) is screen (160, 130), which is (10, 10) in other. Two steps then move to x = 20 and x =
  // 30.
  PlatformMouseDrag(top.GetSafeHwnd(), POINT{60, 30}, POINT{80, 30}, 0, 2);
  EXPECT_TRUE(top.Seen.empty());
  EXPECT_EQ(other.Seen, (std::vector<std::string>{"513 1 10 10", "512 1 20 10", "512 1 30 10", "514 0 30 10"}));
  ReleaseCapture();
  other.Seen.clear();
  PlatformMouseDoubleClick(other.GetSafeHwnd(), POINT{1, 2}, MK_CONTROL);
  // The double click arrives as down, up, double-click, up, with MK_CONTROL (8) plus the button
  // (1) giving 9.
  EXPECT_EQ(other.Seen, (std::vector<std::string>{"513 9 1 2", "514 8 1 2", "515 9 1 2", "514 8 1 2"}));
  // x fills the low 16 bits and y the high ones, so -1 becomes 0xFFFF and -2 becomes 0xFFFE.
  EXPECT_EQ(PlatformPointParam(POINT{-1, -2}), static_cast<LPARAM>(0xFFFEFFFFu));
}
