// The editor control from construction to destruction: its persisted
// properties, its texts, its keyboard filter, object safety, its property
// page and the module's registration.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KesmoTesting.h"
#include "kesmo/KesmoCtrl.h"
#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/module.h"
#include "platform/msgloop.h"
#include "platform/registry.h"
#include "platform/stream.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"
#include "testing/TempFolder.h"
#include "zentor/VkCode.h"

namespace {

// Copies the four bytes of v in the machine's own order, so 5556 (0x15B4) becomes B4 15 00 00 on a
// little-endian host; every stream layout in these tests is built from such words.
std::string Le32(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Writes one length byte before the string, so it fits only short strings: the byte keeps just the
// low eight bits of the size. Longer strings take the 0xFF escape forms that
// LongStringsTakeTheLongerLengthForms checks.
std::string Counted(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// The notepad's form template: the 26 bytes of a fresh control 5556 x 1905
// HIMETRIC in size.
const std::string kTemplate = Le32(0) + Le32(0x00010000) + Le32(5556) + Le32(1905) + Le32(0) + "\x01" +
                              std::string(4, '\0') + "\x01";

// A stream with the four initial texts.
std::string TextsStream(const std::string& html, const std::string& unicode, const std::string& ansi,
                        const std::string& mng, bool vertical = true, bool hscroll = true) {
  // The layout is a first word that must be zero, the version word, the extent's width and height
  // in HIMETRIC, another zero word, the Vertical byte, the four counted texts (HTMLText,
  // UnicodeText, AnsiText, MNG text) and the ShowHscroll byte. With four empty texts and both
  // flags on, this gives exactly kTemplate.
  return Le32(0) + Le32(0x00010000) + Le32(5556) + Le32(1905) + Le32(0) + std::string(1, vertical ? 1 : 0) +
         Counted(html) + Counted(unicode) + Counted(ansi) + Counted(mng) + std::string(1, hscroll ? 1 : 0);
}

// Returns LoadState's result instead of asserting on it. The stream check uses EXPECT because
// gtest's ASSERT macros can only be used in functions that return void.
HRESULT LoadInto(CKesmoCtrl* control, const std::string& bytes) {
  IStream* stream = nullptr;
  EXPECT_EQ(PlatformCreateMemoryStream(bytes.data(), bytes.size(), &stream), S_OK);
  const HRESULT hr = control->LoadState(stream);
  stream->Release();
  return hr;
}

// Saves into a fresh, empty memory stream and returns every byte written, so two saves can be
// compared as plain strings.
std::string SavedState(COleControl* control) {
  IStream* stream = nullptr;
  EXPECT_EQ(PlatformCreateMemoryStream(nullptr, 0, &stream), S_OK);
  EXPECT_EQ(control->SaveState(stream), S_OK);
  std::string bytes;
  PlatformMemoryStreamBytes(stream, bytes);
  stream->Release();
  return bytes;
}

// ---- Persistence ------------------------------------------------------------------------------

TEST_F(KesmoTest, TheFormTemplatesStreamLoadsAndSavesBackByteForByte) {
  // 26 = five 4-byte words, the Vertical byte, four one-byte lengths of the empty texts and the
  // ShowHscroll byte.
  ASSERT_EQ(kTemplate.size(), 26u);
  CKesmoCtrl* control = new CKesmoCtrl;
  EXPECT_EQ(LoadInto(control, kTemplate), S_OK);
  EXPECT_EQ(SavedState(control), kTemplate);
  // The width comes from bytes 8 to 11 of the stream.
  EXPECT_EQ(control->GetExtent().cx, 5556);

  // Older versions and later minor versions read as 1.0 and save as 1.0.
  for (DWORD version : {0x00000005u, 0x00010007u}) {
    std::string other = kTemplate;
    // Bytes 4 to 7 hold the version. After each load, saving writes 0x00010000 again, which is why
    // the output still equals kTemplate.
    other.replace(4, 4, Le32(version));
    EXPECT_EQ(LoadInto(control, other), S_OK) << std::hex << version;
    EXPECT_EQ(SavedState(control), kTemplate);
  }
  // The control is freed by dropping the reference that new gave it, never by delete.
  control->ExternalRelease();
}

TEST_F(KesmoTest, ABadStreamChangesNoProperty) {
  CKesmoCtrl* control = new CKesmoCtrl;
  // Both flags are off and all four texts are set, so every persisted property differs from the
  // template's values. Any bad stream that was partly applied would then show up in a later save.
  const std::string loaded = TextsStream("h", "u", "a", "m", false, false);
  ASSERT_EQ(LoadInto(control, loaded), S_OK);
  const std::string before = SavedState(control);
  // Checks that the baseline round-trips before it is used as the standard for "unchanged".
  ASSERT_EQ(before, loaded);

  std::vector<std::pair<std::string, std::string>> bad;
  // Every prefix from the empty stream up to 25 bytes must be refused: 26 truncations in all.
  for (size_t cut = 0; cut < kTemplate.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), kTemplate.substr(0, cut));
  std::string s = kTemplate;
  s[0] = 1;
  bad.emplace_back("a non-zero first word", s);
  s = kTemplate;
  // The high half of the version word is the major version, here 2.
  s.replace(4, 4, Le32(0x00020000));
  bad.emplace_back("a later major version", s);
  s = kTemplate;
  s.replace(8, 4, Le32(840600));  // 31770 pixels
  bad.emplace_back("an extent too wide", s);
  s = kTemplate;
  // -1 stored as a DWORD is 0xFFFFFFFF in the height field at offset 12.
  s.replace(12, 4, Le32(static_cast<DWORD>(-1)));
  bad.emplace_back("a negative extent", s);
  s = kTemplate;
  s[21] = 50;  // HTMLText of 50 bytes, 5 left
  bad.emplace_back("a string past the end", s);
  s = kTemplate;
  // The one-byte length at offset 21 becomes seven bytes: 0xFF, then 0xFFFF, then the 32-bit
  // 0x7FFFFFFF. This follows the escape chain shown in the long-strings test, and the stream grows
  // from 26 to 32 bytes.
  s.replace(21, 1, "\xFF\xFF\xFF\xFF\xFF\xFF\x7F");  // a 32-bit length of 2 GB
  bad.emplace_back("a huge string length", s);
  for (const auto& c : bad) {
    // Each case must both fail with E_FAIL and leave a save identical to the baseline, so nothing
    // read before the fault may be kept.
    EXPECT_EQ(LoadInto(control, c.second), E_FAIL) << c.first;
    EXPECT_EQ(SavedState(control), before) << c.first;
  }
  // The largest extent that fits loads.
  s = kTemplate;
  // Converting 31767 pixels back to HIMETRIC puts the accepted limit between 31767 and the refused
  // 31770 pixels.
  s.replace(8, 4, Le32(PlatformPixelsToHimetric(31767)));
  EXPECT_EQ(LoadInto(control, s), S_OK);
  control->ExternalRelease();
}

TEST_F(KesmoTest, LongStringsTakeTheLongerLengthForms) {
  CKesmoCtrl* control = new CKesmoCtrl;
  // Lengths of 300 and 70000 need the two-level and three-level length forms respectively.
  control->m_strAnsiText = std::string(300, 'a');
  control->m_strVarnokMngText = std::string(70000, 'm');
  const std::string saved = SavedState(control);
  // After HTMLText and UnicodeText (one byte each): 0xFF and 300, then 300
  // bytes; then 0xFF, 0xFFFF and 70000.
  ASSERT_GT(saved.size(), 24u + 3 + 300 + 7);
  // Offsets: 20 header bytes, Vertical at 20, the empty HTMLText and UnicodeText lengths at 21 and
  // 22, so AnsiText's length starts at 23. 300 is 0x012C, stored low byte first after the 0xFF.
  EXPECT_EQ(saved.substr(23, 3), std::string("\xFF\x2C\x01", 3));
  // AnsiText's 300 bytes fill offsets 26 to 325, so the MNG text's length starts at 326: 0xFF,
  // 0xFFFF, then 70000 as a 32-bit word.
  EXPECT_EQ(saved.substr(326, 7), std::string("\xFF\xFF\xFF", 3) + Le32(70000));
  CKesmoCtrl* other = new CKesmoCtrl;
  // Loading into a second control proves that the long forms read back to the same strings.
  ASSERT_EQ(LoadInto(other, saved), S_OK);
  EXPECT_EQ(other->m_strAnsiText, control->m_strAnsiText);
  EXPECT_EQ(other->m_strVarnokMngText, control->m_strVarnokMngText);
  other->ExternalRelease();
  control->ExternalRelease();
}

TEST_F(KesmoTest, AFreshControlAndTheValuesWindowCreationSets) {
  {
    Host host;  // started afresh by the site
    ASSERT_TRUE(host.ok);
    // Control, View and Frame must link back to each other, as the last two checks show.
    CKesmoCtrl* control = host.Control();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->GetVertical());
    EXPECT_TRUE(control->GetShowHscroll());
    EXPECT_TRUE(control->View()->IsVertical());
    EXPECT_EQ(control->m_strFontName, "Ulvar Plain");
    EXPECT_TRUE(control->IsUIActive());
    EXPECT_EQ(control->View()->Control, control);
    EXPECT_EQ(control->Frame()->m_pControl, control);
  }
  // A window made with neither InitNew nor Load: the defaults of a fresh
  // control first, so Vertical is TRUE; and a font size set early reads 14,
  // while ReadOnly set early stays.
  CWnd parent;
  // A top-level window with no parent; the control will be activated inside it.
  parent.Create("Parent", "", WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0);
  CKesmoCtrl* control = new CKesmoCtrl;
  // Vertical is answered from the stored default while no view exists.
  EXPECT_TRUE(control->GetVertical()) << "no view yet";
  control->SetFontSize(20);
  control->SetReadOnly(TRUE);
  EXPECT_TRUE(control->GetReadOnly()) << "the stored value before the window";
  // Activation creates the window with neither InitNew nor Load having run.
  ASSERT_EQ(control->InPlaceActivate(&parent, RECT{0, 0, 200, 200}), S_OK);
  EXPECT_EQ(control->GetFontSize(), 14);
  EXPECT_TRUE(control->GetVertical());
  EXPECT_TRUE(control->GetReadOnly());
  // ReadOnly set before the window existed reaches the view once the window is created.
  EXPECT_TRUE(control->View()->IsReadOnly());
  control->ExternalRelease();
}

TEST_F(KesmoTest, InitialTextsBuildTheTextInTheirOrderAndSaveUnchanged) {
  // Records every message box instead of showing it, so the test can require that creation asked
  // nothing.
  PlatformScriptedMessageBoxes boxes;
  // UnicodeText is GBK; it reaches the text through UTF-16.
  const std::string stream = TextsStream("H", Gbk("蒙文"), "A", "M");
  Host host(&stream);
  ASSERT_TRUE(host.ok);
  CKesmoCtrl* control = host.Control();
  // The text is the four initial texts joined in stream order: HTML, Unicode, ANSI, MNG.
  EXPECT_EQ(control->View()->GetString(), "H" + Gbk("蒙文") + "AM");
  EXPECT_TRUE(boxes.m_boxes.empty()) << "no question on creation";
  // At least one change event for each non-empty initial text.
  EXPECT_GE(control->TextChangedCount(), 4);
  EXPECT_EQ(control->Doc()->GetPathName(), "");

  // Edits change the text, not what the container persists.
  control->SetString("more");
  // The save still matches the loaded stream, because the persisted properties are the initial
  // texts, not the current text.
  EXPECT_EQ(SavedState(control), stream);

  // HeaderInfo goes first in every new text.
  control->SetHeaderInfo("T");
  // Cleared so that New replaces the text without the save question the next test covers.
  control->Doc()->SetModifiedFlag(FALSE);
  EXPECT_TRUE(control->New());
  // New rebuilds the text as HeaderInfo followed by the same four initial texts.
  EXPECT_EQ(control->View()->GetString(), "TH" + Gbk("蒙文") + "AM");
}

// ---- Opening and starting texts ---------------------------------------------------------------

TEST_F(KesmoTest, QuestionsBeforeATextIsReplaced) {
  // The file that OpenFile should load; its content "xyz" is what a replaced text must read
  // afterwards.
  const std::string other = Path("other.kql");
  std::ofstream(other) << "xyz";
  // A file where the failing save wants a folder.
  std::ofstream(Path("open-blocker")) << "";
  // The blocker files are regular files. A chosen path such as open-blocker/out.kql therefore
  // names a folder that cannot exist, and the save must fail.
  std::ofstream(Path("new-blocker")) << "";
  struct Case {
    const char* name;
    bool modified;
    int answer;          // 0: no question expected
    const char* chosen;  // the save dialog's choice; null: cancelled (when asked)
    DWORD filter;
    bool wrote;          // the chosen file was written
    const char* start;   // the start of what was written
    bool replaced;       // the text was replaced
  } cases[] = {
      {"unmodified", false, 0, nullptr, 0, false, "", true},
      {"no", true, IDNO, nullptr, 0, false, "", true},
      {"cancel", true, IDCANCEL, nullptr, 0, false, "", false},
      {"yes, dialog cancelled", true, IDYES, nullptr, 0, false, "", false},
      {"yes, Tessin", true, IDYES, "out.kql", 1, true, "ab", true},
      {"yes, UCS", true, IDYES, "out.txt", 2, true, "\xFF\xFE", true},
      {"yes, Unicode", true, IDYES, "out.wqx", 3, true, "\xFF\xFE", true},
      {"yes, save fails", true, IDYES, "blocker/out.kql", 1, false, "", false},
  };
  // The same eight cases run through both OpenFile and New, 16 runs in all, each with a fresh
  // host.
  for (bool openFile : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(openFile ? "OpenFile " : "New ") + c.name);
      PlatformScriptedMessageBoxes boxes;
      PlatformScriptedFileDialogs dialogs;
      Host host;
      ASSERT_TRUE(host.ok);
      CKesmoCtrl* control = host.Control();
      control->InsertString("ab");
      // Sets the flag after the insert, so the case alone decides whether the question is asked.
      control->Doc()->SetModifiedFlag(c.modified);
      if (c.answer != 0) boxes.Answer(c.answer);
      if (c.answer == IDYES) {
        if (c.chosen != nullptr)
          dialogs.Choose(Path(std::string(openFile ? "open-" : "new-") + c.chosen), c.filter);
        else
          dialogs.Cancel();
      }
      const BOOL done = openFile ? control->OpenFile(other.c_str()) : control->New();
      EXPECT_EQ(done != FALSE, c.replaced);
      // The question, and the save's own report when it failed.
      const bool failedSave = c.chosen != nullptr && !c.wrote;
      // The count is the question plus the save's own error box. For example, "yes, save fails"
      // expects 2, "cancel" expects 1 and "unmodified" expects 0.
      ASSERT_EQ(boxes.m_boxes.size(), (c.answer != 0 ? 1u : 0u) + (failedSave ? 1u : 0u));
      if (c.answer != 0) {
        EXPECT_EQ(boxes.m_boxes[0].text, Gbk("是否保存文件？"));
        EXPECT_EQ(boxes.m_boxes[0].caption, Gbk("提示"));
        // Both strings are compared in GBK, the encoding the control's text is built in.
        EXPECT_EQ(boxes.m_boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
      }
      if (c.answer == IDYES) {
        ASSERT_EQ(dialogs.m_requests.size(), 1u);
        // The dialog is a save dialog with the kql defaults and three filters. The third filter's
        // label is the only part that differs between OpenFile and New.
        EXPECT_FALSE(dialogs.m_requests[0].open);
        EXPECT_EQ(dialogs.m_requests[0].defaultExt, "kql");
        EXPECT_EQ(dialogs.m_requests[0].initialName, "*.kql");
        EXPECT_EQ(dialogs.m_requests[0].filters.size(), 3u);
        EXPECT_EQ(dialogs.m_requests[0].filters[2].first,
                  Gbk(openFile ? "VarnokUNICODE编码纯文本文件 (*.wqx;*.xml)" : "VarnokUNICODE编码文件 (*.wqx;*.xml)"));
      }
      if (c.chosen != nullptr) {
        const std::string written = ReadFile(Path(std::string(openFile ? "open-" : "new-") + c.chosen));
        EXPECT_EQ(!written.empty(), c.wrote);
        // Filter 1 writes the text as it is ("ab"). Filters 2 and 3 start with FF FE, the UTF-16
        // little-endian byte order mark. An empty c.start makes this check pass trivially for
        // unwritten files.
        EXPECT_EQ(written.compare(0, std::strlen(c.start), c.start), 0);
      }
      if (c.replaced) {
        EXPECT_EQ(control->View()->GetString(), openFile ? "xyz" : "");
        EXPECT_EQ(control->Doc()->GetPathName(), openFile ? other : "");
      } else {
        EXPECT_EQ(control->View()->GetString(), "ab") << "the text stays";
        // A refused replacement keeps both the text and its modified flag, so a later attempt asks
        // again.
        EXPECT_TRUE(control->Doc()->IsModified());
      }
    }
  }
}

TEST_F(KesmoTest, NoTemporaryFileOutlivesTheControl) {
  std::vector<std::string> names;
  {
    Host host;
    ASSERT_TRUE(host.ok);
    CKesmoCtrl* control = host.Control();
    control->New();
    control->AddTemporaryDocument(control->MakeTemporaryFile());
    // Names are collected while the host lives. Writing "x" into each one makes sure every file
    // actually exists before the control goes away.
    names = control->TemporaryFiles();
    for (const std::string& name : names) std::ofstream(name) << "x";
  }
  // The host has been destroyed by now; each name must carry the ~Kz marker and must no longer
  // exist.
  ASSERT_GE(names.size(), 6u);
  for (const std::string& name : names) {
    EXPECT_NE(name.find("/~Kz"), std::string::npos) << name;
    EXPECT_NE(access(name.c_str(), F_OK), 0) << name;
  }
}

// ---- The frame's check marks ------------------------------------------------------------------

// The language format and the wrap mode marked among the frame's commands,
// as an update through the frame (its active view first) gives them: the
// one checked command of each range, -1 for none or several.
std::pair<int, int> MarkedFormatAndWrap(CFrameWnd* frame) {
  // For each command in a range, runs an update through the frame. found holds the index of the
  // first checked command, and a second checked command sets it to -2. A check only at first+2
  // gives 2; checks at first+1 and first+3 give -2, which is returned as -1, the same as none.
  auto marked = [frame](UINT first, UINT last) {
    int found = -1;
    for (UINT id = first; id <= last; ++id) {
      CCmdUI ui;
      ui.m_nID = id;
      ui.DoUpdate(frame, TRUE);
      if (ui.m_nCheck != 0) found = found == -1 ? static_cast<int>(id - first) : -2;
    }
    return found < 0 ? -1 : found;
  };
  return {marked(ID_FORMAT_FIRST, ID_FORMAT_LAST), marked(ID_WRAP_FIRST, ID_WRAP_LAST)};
}

TEST_F(KesmoTest, TheFormatAndWrapMarksShowTheViewHoweverItWasTurned) {
  Host host;
  ASSERT_TRUE(host.ok);
  CKesmoCtrl* control = host.Control();
  CMainFrame* frame = control->Frame();
  CVkWEditView* view = control->View();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* path;
    std::function<void()> change;
    int format, wrap;  // as the view has them afterwards
  };
  // The cases run in order on one control, so each one starts from the state the previous one
  // left. For example, the wrap cases expect format 3 because the style message set it earlier.
  const Case cases[] = {
      {"a fresh control: columns from the left, words kept whole", [] {}, 2, 2},
      {"the Vertical property off", [&] { control->SetVertical(FALSE); }, 0, 2},
      {"the Vertical property on", [&] { control->SetVertical(TRUE); }, 2, 2},
      {"the view turned directly", [&] { view->SetProStyle(1, 0); }, 1, 2},
      {"the view's style message", [&] { view->SendMessage(g_nMsgSetProStyle, 0, 1); }, 3, 2},
      {"the view's wrap set directly", [&] { view->SetProTextWrap(0); }, 3, 0},
      {"the view's wrap message", [&] { view->SendMessage(g_nMsgSetProTextWrap, 1, 0); }, 3, 1},
      // Inside the control the frame's commands reach no view: they change
      // only the frame's stored copy, and the marks stay with the view.
      {"the frame's format command", [&] { frame->SendMessage(WM_COMMAND, ID_FORMAT_FIRST + 0, 0); }, 3, 1},
      {"the frame's wrap command", [&] { frame->SendMessage(WM_COMMAND, ID_WRAP_FIRST + 2, 0); }, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.change();
    int vertical = 0, direction = 0;
    // Translates the expected format index into the vertical flag and direction, so the view's
    // state is asserted before the marks are compared.
    frame->GetFormatFlags(c.format, &vertical, &direction);
    ASSERT_EQ(view->IsVertical(), vertical);
    ASSERT_EQ(view->Direction, direction);
    ASSERT_EQ(view->WrapMode, c.wrap);
    EXPECT_EQ(MarkedFormatAndWrap(frame), std::make_pair(c.format, c.wrap));
  }
}

// ---- Keys and activation ----------------------------------------------------------------------

TEST_F(KesmoTest, KeyboardFilter) {
  struct Case {
    UINT message;
    WPARAM key;
    bool withView;
    int modifier;  // 0, VK_CONTROL or VK_MENU held
    bool consumed;
    int events;
    const char* text;  // the text afterwards (with a view)
  } cases[] = {
      {WM_CHAR, 'q', true, 0, true, 1, "q"},
      {WM_CHAR, 1, true, VK_CONTROL, true, 0, ""},  // Ctrl+A
      {WM_CHAR, 'q', true, VK_MENU, true, 0, nullptr},
      {WM_CHAR, 8, true, 0, true, 0, ""},  // backspace
      {WM_CHAR, 'q', false, 0, false, 1, nullptr},
      {WM_IME_CHAR, 0xC3C9, true, 0, false, 1, ""},
      {WM_KEYDOWN, VK_TAB, true, 0, true, 0, nullptr},
      {WM_KEYDOWN, VK_HOME, true, 0, true, 0, ""},
      {WM_KEYDOWN, VK_DOWN, true, 0, true, 0, ""},
      {WM_KEYDOWN, VK_PRIOR, true, 0, false, 0, ""},  // Page Up is not taken
      {WM_KEYDOWN, VK_NEXT, true, 0, false, 0, ""},
      {WM_KEYDOWN, VK_LEFT, false, 0, false, 0, nullptr},
  };
  // Each row sends one message to PreTranslateMessage. consumed is its return value, events is the
  // change in TextChangedCount, and a null text skips the text check.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.key));
    // Clears any key left held by an earlier row or test, so only this row's modifier is down.
    PlatformReleaseAllKeys();
    std::unique_ptr<Host> host;
    CKesmoCtrl* control = nullptr;
    if (c.withView) {
      host.reset(new Host);
      ASSERT_TRUE(host->ok);
      control = host->Control();
    } else {
      // A bare control without a window. Its rows check only the return value and the event count.
      control = new CKesmoCtrl;
    }
    if (c.modifier != 0) PlatformSetKeyState(c.modifier, TRUE);
    const int before = control->TextChangedCount();
    MSG msg{};
    msg.hwnd = control->GetSafeHwnd();
    msg.message = c.message;
    msg.wParam = c.key;
    EXPECT_EQ(control->PreTranslateMessage(&msg) != FALSE, c.consumed);
    EXPECT_EQ(control->TextChangedCount() - before, c.events);
    if (c.withView && c.text != nullptr) {
      EXPECT_EQ(control->View()->GetString(), c.text);
    }
    PlatformReleaseAllKeys();
    // The bare control is released here. A hosted control goes with its Host, which the unique_ptr
    // destroys at the end of each pass.
    if (!c.withView) control->ExternalRelease();
  }
}

TEST_F(KesmoTest, MouseActivationAfterDeactivation) {
  Host host;
  ASSERT_TRUE(host.ok);
  CKesmoCtrl* control = host.Control();
  EXPECT_TRUE(control->IsUIActive());
  control->OnUIDeactivate();
  EXPECT_FALSE(control->IsUIActive());
  // The wParam is the host's top-level window; the message alone must bring back UI activation.
  control->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host.window.GetSafeHwnd()), 0);
  EXPECT_TRUE(control->IsUIActive());
  control->SendMessage(WM_MOUSEACTIVATE, 0, 0);  // active already: stays
  EXPECT_TRUE(control->IsUIActive());
}

// ---- Object safety, pages, identity ---------------------------------------------------------

TEST_F(KesmoTest, ObjectSafety) {
  CKesmoCtrl* control = new CKesmoCtrl;
  IObjectSafety* safety = nullptr;
  ASSERT_EQ(control->ExternalQueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
  // An interface ID the control does not implement.
  const IID lacking = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  struct Get {
    const IID* iid;
    HRESULT result;
  } gets[] = {{&IID_IDispatch, S_OK}, {&IID_IPersistStreamInit, S_OK}, {&lacking, E_NOINTERFACE}};
  for (const Get& g : gets) {
    DWORD supported = 0, enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(*g.iid, &supported, &enabled), g.result);
    // Supported and enabled both read 3 (bits 1 and 2) even for the unknown interface, where the
    // call itself returns E_NOINTERFACE.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);
  }
  struct Set {
    const IID* iid;
    DWORD mask, enabled;
    HRESULT result;
  } sets[] = {
      {&IID_IDispatch, 1, 1, S_OK},  {&IID_IDispatch, 3, 3, S_OK},   {&IID_IDispatch, 2, 3, S_OK},
      {&IID_IDispatch, 1, 0, E_FAIL}, {&IID_IDispatch, 3, 1, E_FAIL}, {&IID_IDispatch, 4, 4, E_FAIL},
      {&IID_IDispatch, 0, 0, S_OK},  {&lacking, 1, 1, E_NOINTERFACE},
  };
  for (const Set& s : sets) {
    SCOPED_TRACE(std::to_string(s.mask) + "/" + std::to_string(s.enabled));
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(*s.iid, s.mask, s.enabled), s.result);
    DWORD supported = 0, enabled = 0;
    safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    EXPECT_EQ(enabled, 3u) << "nothing is stored";
  }
  safety->Release();
  control->ExternalRelease();
}

TEST_F(KesmoTest, ThePropertiesVerbShowsThePage) {
  Host host;
  ASSERT_TRUE(host.ok);
  CKesmoCtrl* control = host.Control();
  ISpecifyPropertyPages* pages = nullptr;
  ASSERT_EQ(control->ExternalQueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
  CAUUID ids{};
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  ASSERT_EQ(ids.cElems, 1u);
  EXPECT_EQ(ids.pElems[0], CLSID_KesmoPropPage);
  // The callee allocates the page array, and under the COM convention the caller frees it with
  // CoTaskMemFree.
  CoTaskMemFree(ids.pElems);
  pages->Release();

  PlatformScriptedDialogs dialogs;
  // The Properties verb must show the one page, which the scripted dialogs record instead of
  // displaying.
  EXPECT_EQ(control->DoVerb(OLEIVERB_PROPERTIES), S_OK);
  ASSERT_EQ(dialogs.m_shown.size(), 1u);
  EXPECT_EQ(dialogs.m_shown[0].templateId, static_cast<UINT>(IDD_PROPPAGE_KESMO));
  EXPECT_EQ(dialogs.m_shown[0].caption, "General");

  IOleObject* ole = nullptr;
  ASSERT_EQ(control->ExternalQueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
  DWORD status = 0;
  EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // 0x20191 is 131473 in decimal, the same value registration writes under MiscStatus\1.
  EXPECT_EQ(status, 0x20191u);
  CLSID clsid{};
  EXPECT_EQ(ole->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Kesmo);
  IOleClientSite* site = nullptr;
  EXPECT_EQ(ole->GetClientSite(&site), S_OK);
  ASSERT_NE(site, nullptr);
  CWnd* siteWindow = nullptr;
  EXPECT_EQ(site->GetSiteWindow(&siteWindow), S_OK);
  // The client site reports the host's site window as its own.
  EXPECT_EQ(siteWindow, &host.site);
  site->Release();
  ole->Release();
}

// ---- Registration -------------------------------------------------------------------------------

// Every key and value of HKEY_CLASSES_ROOT, one line each.
void ListKeys(HKEY key, const std::string& path, std::vector<std::string>& out) {
  // Walks depth-first: all of a key's values come first, then each subkey is listed and recursed
  // into. A value prints as "path [name]=data", so a default value shows as "[]=". Enumeration
  // stops at the first index that does not return ERROR_SUCCESS.
  char name[512];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    // One byte of the data buffer is held back for the terminator added after each read.
    DWORD chars = sizeof name, size = sizeof data - 1, type = 0;
    if (RegEnumValueA(key, i, name, &chars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    data[size] = 0;
    out.push_back(path + " [" + name + "]=" + reinterpret_cast<char*>(data));
  }
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.push_back(path + "\\" + name);
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyA(key, name, &sub), ERROR_SUCCESS);
    ListKeys(sub, path + "\\" + name, out);
    RegCloseKey(sub);
  }
}

std::string ProgramPath() {
  char path[4096];
  // The module that holds this code; registration is expected to record this same path as the
  // in-process server.
  GetModuleFileNameA(PLATFORM_THIS_MODULE(), path, sizeof path);
  return path;
}

TEST_F(KesmoTest, RegistrationWritesExactlyItsKeysAndUnregisteringRestores) {
  // Run first on an empty registry: removing keys that are absent still returns S_OK.
  EXPECT_EQ(DllUnregisterServer(), S_OK) << "what is absent counts as removed";
  ASSERT_EQ(DllRegisterServer(), S_OK);
  std::vector<std::string> keys;
  ListKeys(HKEY_CLASSES_ROOT, "", keys);
  const std::string control = PlatformGuidToString(CLSID_Kesmo), page = PlatformGuidToString(CLSID_KesmoPropPage);
  const std::string lib = PlatformGuidToString(LIBID_KESMOLib), path = ProgramPath();
  // The whole of HKEY_CLASSES_ROOT must equal this list line for line, so registration may write
  // nothing beyond it. HELPDIR is the module's folder: for /a/b/lib.so it is /a/b.
  std::vector<std::string> expected = {
      "\\CLSID",
      "\\CLSID\\" + control,
      "\\CLSID\\" + control + " []=Kesmo Control",
      "\\CLSID\\" + control + "\\Control",
      "\\CLSID\\" + control + "\\Control []=",
      "\\CLSID\\" + control + "\\InprocServer32",
      "\\CLSID\\" + control + "\\InprocServer32 []=" + path,
      "\\CLSID\\" + control + "\\Insertable",
      "\\CLSID\\" + control + "\\Insertable []=",
      "\\CLSID\\" + control + "\\MiscStatus",
      "\\CLSID\\" + control + "\\MiscStatus []=0",
      "\\CLSID\\" + control + "\\MiscStatus\\1",
      "\\CLSID\\" + control + "\\MiscStatus\\1 []=131473",
      "\\CLSID\\" + control + "\\ProgID",
      "\\CLSID\\" + control + "\\ProgID []=KESMO.VARNOKCtrl4Notepad.1",
      "\\CLSID\\" + control + "\\ToolboxBitmap32",
      "\\CLSID\\" + control + "\\ToolboxBitmap32 []=" + path + ", 1",
      "\\CLSID\\" + control + "\\TypeLib",
      "\\CLSID\\" + control + "\\TypeLib []=" + lib,
      "\\CLSID\\" + control + "\\Version",
      "\\CLSID\\" + control + "\\Version []=1.0",
      "\\CLSID\\" + page,
      "\\CLSID\\" + page + " []=Kesmo Property Page",
      "\\CLSID\\" + page + "\\InprocServer32",
      "\\CLSID\\" + page + "\\InprocServer32 []=" + path,
      "\\CLSID\\" + page + "\\ProgID",
      "\\CLSID\\" + page + "\\ProgID []=KESMO.KesmoPropPage.1",
      "\\KESMO.KesmoPropPage.1",
      "\\KESMO.KesmoPropPage.1 []=Kesmo Property Page",
      "\\KESMO.KesmoPropPage.1\\CLSID",
      "\\KESMO.KesmoPropPage.1\\CLSID []=" + page,
      "\\KESMO.VARNOKCtrl4Notepad.1",
      "\\KESMO.VARNOKCtrl4Notepad.1 []=Kesmo Control",
      "\\KESMO.VARNOKCtrl4Notepad.1\\CLSID",
      "\\KESMO.VARNOKCtrl4Notepad.1\\CLSID []=" + control,
      "\\TypeLib",
      "\\TypeLib\\" + lib,
      "\\TypeLib\\" + lib + "\\1.0",
      "\\TypeLib\\" + lib + "\\1.0 []=Kesmo ActiveX Control module",
      "\\TypeLib\\" + lib + "\\1.0\\0",
      "\\TypeLib\\" + lib + "\\1.0\\0\\linux",
      "\\TypeLib\\" + lib + "\\1.0\\0\\linux []=" + path,
      "\\TypeLib\\" + lib + "\\1.0\\FLAGS",
      "\\TypeLib\\" + lib + "\\1.0\\FLAGS []=0",
      "\\TypeLib\\" + lib + "\\1.0\\HELPDIR",
      "\\TypeLib\\" + lib + "\\1.0\\HELPDIR []=" + path.substr(0, path.rfind('/')),
  };
  EXPECT_EQ(keys, expected);

  // The control's type information comes through the registration.
  CKesmoCtrl* made = new CKesmoCtrl;
  // The type information is reached through the registered type library.
  IDispatch* dispatch = made->GetIDispatch(FALSE);
  UINT count = 0;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
  BSTR name = nullptr, help = nullptr;
  EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(PlatformBstrToAnsi(name), "_DKesmo");
  EXPECT_EQ(PlatformBstrToAnsi(help), "Dispatch interface for Kesmo Control");
  SysFreeString(name);
  SysFreeString(help);
  ITypeLib* library = nullptr;
  ASSERT_EQ(info->GetContainingTypeLib(&library, nullptr), S_OK);
  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Kesmo, &coclass), S_OK);
  INT flags = 0;
  HREFTYPE ref = 0;
  // Implemented type 1 of the coclass must be the default source interface, whose member
  // textchanged has ID 3.
  EXPECT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  ASSERT_EQ(coclass->GetRefTypeOfImplType(1, &ref), S_OK);
  ITypeInfo* events = nullptr;
  ASSERT_EQ(coclass->GetRefTypeInfo(ref, &events), S_OK);
  LPOLESTR names[1];
  BSTR textChanged = PlatformAnsiToBstr("textchanged");
  names[0] = textChanged;
  MEMBERID id = 0;
  EXPECT_EQ(events->GetIDsOfNames(names, 1, &id), S_OK);
  EXPECT_EQ(id, 3);
  SysFreeString(textChanged);
  events->Release();
  coclass->Release();
  library->Release();
  info->Release();
  made->ExternalRelease();

  EXPECT_EQ(DllUnregisterServer(), S_OK);
  keys.clear();
  ListKeys(HKEY_CLASSES_ROOT, "", keys);
  // The message is streamed only when the check fails, and keys is not empty then, so front() is
  // valid.
  EXPECT_TRUE(keys.empty()) << keys.front();
  // Unregistering leaves a registry file holding just its header line.
  EXPECT_EQ(ReadFile(PlatformRegistryPath()), "PLATFORM REGISTRY 1\n");
  // A second unregistration is also allowed and returns S_OK.
  EXPECT_EQ(DllUnregisterServer(), S_OK);
}

TEST_F(KesmoTest, ADamagedRegistryFailsRegistrationAndIsKept) {
  // Creates the folder that holds the registry file, so the damaged file can be written in its
  // place.
  ASSERT_EQ(system(("mkdir -p '" + Path("config") + "'").c_str()), 0);
  std::ofstream(PlatformRegistryPath()) << "damaged\n";
  EXPECT_EQ(DllRegisterServer(), SELFREG_E_TYPELIB);
  EXPECT_EQ(DllUnregisterServer(), SELFREG_E_TYPELIB);
  // Both calls must fail and leave the damaged file's bytes untouched.
  EXPECT_EQ(ReadFile(PlatformRegistryPath()), "damaged\n");
}

// Another program's host: a child that links nothing of the control, only
// the registry, makes the control by class id from libKesmo.so.
TEST(KesmoModule, AnotherHostMakesTheControlByClassIdThroughTheRegistry) {
  // Stops the re-executed child from forking again if it inherited the variable.
  if (std::getenv("KESMO_HOST_CHILD") != nullptr) GTEST_SKIP() << "the child's own run";
  testsupport::TempFolder folder("kesmo-host-");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KESMO_HOST_CHILD", "1", 1);
    // The child gets a config folder of its own, so it starts with nothing registered, as its
    // first check requires.
    setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
    // Re-executes this same test binary and runs only HostChildPart.
    execl("/proc/self/exe", "control_tests", "--gtest_filter=KesmoModule.HostChildPart", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit keeps the forked copy from running the parent's exit
    // handlers.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
  // A zero exit status means every check in the child passed.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(KesmoModule, HostChildPart) {
  if (std::getenv("KESMO_HOST_CHILD") == nullptr) GTEST_SKIP() << "run by its parent";
  ASSERT_EQ(1, VkCodeIsLibraryReady());
  // Nothing is registered in the process: the class is unknown.
  IDispatch* dispatch = nullptr;
  // Before registration, creating the class by its ID must fail as not registered.
  ASSERT_EQ(CoCreateInstance(CLSID_Kesmo, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&dispatch)),
            REGDB_E_CLASSNOTREG);
  // RTLD_LOCAL keeps the library's symbols out of the global lookup; registration and
  // unregistration are reached through dlsym.
  void* library = dlopen(KESMO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllUnregisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), S_OK);
  std::string server;
  ASSERT_TRUE(PlatformRegistryGetString(
      HKEY_CLASSES_ROOT, ("CLSID\\" + PlatformGuidToString(CLSID_Kesmo) + "\\InprocServer32").c_str(), nullptr,
      server));
  // The registered server path must be absolute and must name libKesmo.so.
  EXPECT_EQ(server[0], '/');
  EXPECT_NE(server.find("libKesmo.so"), std::string::npos);

  CWnd window;
  window.Create("Host", "", WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0);
  CWnd site;
  // The control is created by class ID through the registry, with kTemplate as its initial
  // persisted state.
  ASSERT_TRUE(site.CreateControl(CLSID_Kesmo, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &window, 100,
                                 reinterpret_cast<const BYTE*>(kTemplate.data()), kTemplate.size()));
  ASSERT_NE(site.GetHostedWindow(), nullptr);
  // The control is the library's: its class's code lies there.
  EXPECT_EQ(PlatformModuleOf(*reinterpret_cast<void**>(site.GetHostedWindow())), LoadLibraryA(KESMO_LIBRARY));
  EXPECT_EQ(site.GetHostedWindow()->GetControlSite(), &site);
  site.DestroyWindow();
  ASSERT_EQ(unreg(), S_OK);
  // A registered library that does not load, or has no class objects.
  const std::string key = "CLSID\\" + PlatformGuidToString(CLSID_Kesmo) + "\\InprocServer32";
  // Points the server entry at a path that does not exist, so loading fails with CO_E_DLLNOTFOUND.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, "/no/such/library.so", 0), ERROR_SUCCESS);
  EXPECT_EQ(CoCreateInstance(CLSID_Kesmo, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&dispatch)),
            CO_E_DLLNOTFOUND);
  // A library that does load but has no class objects yields CO_E_ERRORINDLL.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, QUORVIK_LIBRARY, 0), ERROR_SUCCESS);
  EXPECT_EQ(CoCreateInstance(CLSID_Kesmo, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&dispatch)),
            CO_E_ERRORINDLL);
}

}  // namespace
