// The edit document: open, edit, save, store versions, list them, get one
// back and compare two through the diff viewer, all scripted; the
// consistency of the file with the history; the save rules and the faults
// mended in them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "JournalBytes.h"
#include "kesmo/RawDataBundle.h"
#include "kesmo/VersionDialogs.h"
#include "kesmo/VersionDiffViewer.h"
#include "kesmo/VkWEditDoc.h"
#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "testing/FaultLoop.h"
#include "testing/FolderTest.h"
#include "testing/KilledChild.h"
#include "testing/Gbk.h"
#include "testing/SelectionView.h"
#include "testing/TessinCells.h"

namespace {

using namespace testsupport;

using testsupport::Gbk;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Bytes as hex, for a failure message.
std::string PrintBytes(const std::string& bytes) {
  std::string s;
  char one[4];
  for (unsigned char c : bytes) {
    std::snprintf(one, sizeof one, "%02X ", c);
    s += one;
  }
  return s;
}

class CSelView : public testsupport::SelectionView {
 public:
  CSelView() : SelectionView(-1) {}
  void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
  int updates = 0;
};

// The document with its protected parts in reach.
class CTestEditDoc : public CVkWEditDoc {
 public:
  using CVkWEditDoc::CellOfByte;
};

class EditDoc : public FolderTest {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    FolderTest::SetUp();
    path = Path("doc.kql");
    his = Path("doc.his");
    hi1 = Path("doc.hi1");
    hi2 = Path("doc.hi2");
    doc.m_bAutoDelete = FALSE;
    doc.AddView(&view);
  }
  void TearDown() override {
    doc.RemoveView(&view);
    if (cookie != 0) CoRevokeClassObject(cookie);
  }
  void Open(const std::string& text) {
    WriteWholeFile(path, text);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.SetPathName(path.c_str());
  }
  std::string Text() {
    std::string t;
    doc.GetCodesString(0, doc.GetCodeCount(), t);
    return t;
  }
  // Types `text` at cell `at`.
  void Type(int at, const std::string& text) {
    std::vector<tagVkCode> cells = TessinCells(text);
    ASSERT_EQ(doc.EditCodes(EDITOP_TYPE, at, 0, at, cells.data(), static_cast<int>(cells.size()), nullptr, FALSE),
              1);
  }
  void Delete(int at, int n) { ASSERT_EQ(doc.EditCodes(EDITOP_DELETE, at, n, at, nullptr, 0, nullptr, FALSE), 1); }
  std::vector<CVersionInfo> Versions() {
    CEditHistory h;
    h.SetDocPath(path.c_str());
    std::vector<CVersionInfo> v;
    h.GetVersionList(v);
    return v;
  }
  std::string VersionText(int v) {
    CEditHistory h;
    h.SetDocPath(path.c_str());
    HGLOBAL block = nullptr;
    DWORD length = 0;
    if (!h.GetVersionText(v, block, length)) return "<none>";
    std::string t(static_cast<const char*>(GlobalLock(block)), length);
    GlobalUnlock(block);
    GlobalFree(block);
    return t;
  }
  // Three versions: "one\r\ntwo\r\n" and a new first line by amy, then a
  // changed last line by bob.
  void ThreeVersions() {
    Open("one\r\ntwo\r\n");
    doc.SetUserName("amy");
    ASSERT_TRUE(doc.SaveVersion());
    Type(0, "new\r\n");
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_TRUE(doc.SaveVersion());
    doc.SetUserName("bob");
    Delete(8, 3);  // a line end is one cell
    Type(8, "2");
    ASSERT_TRUE(doc.SaveVersion());
    ASSERT_EQ(Versions().size(), 3u);
  }

  std::string path, his, hi1, hi2;
  CTestEditDoc doc;
  CSelView view;
  DWORD cookie = 0;
};

TEST_F(EditDoc, VersionsStoredThroughEditsAndSaves) {
  PlatformScriptedMessageBoxes boxes;
  ThreeVersions();
  EXPECT_EQ(VersionText(0), "one\r\ntwo\r\n");
  EXPECT_EQ(VersionText(1), "new\r\none\r\ntwo\r\n");
  EXPECT_EQ(VersionText(2), "new\r\none\r\n2\r\n");
  EXPECT_EQ(ReadWholeFile(path), "new\r\none\r\n2\r\n");
  std::vector<CVersionInfo> v = Versions();
  EXPECT_EQ(v[0].m_strAuthor, "amy");
  EXPECT_EQ(v[2].m_strAuthor, "bob");
  for (const CVersionInfo& info : v) {
    EXPECT_EQ(info.m_strRemark, "");  // SaveVersion: empty remark, the current time
    EXPECT_LE(static_cast<time_t>(info.m_time), time(nullptr));
    EXPECT_GE(static_cast<time_t>(info.m_time), time(nullptr) - 60);
  }
  EXPECT_FALSE(Exists(hi1));  // every version took the consolidated changes
  EXPECT_TRUE(doc.IsHistoryConsistent());
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(EditDoc, ShowVersionsGetsAnOldVersionBack) {
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedDialogs dialogs;
  ThreeVersions();
  doc.GetRangePairs().clear();
  std::vector<int> listed;
  dialogs.Script([&](CDialog& d) {
    auto& dlg = static_cast<CVersionListDlg&>(d);
    CListCtrl& list = dlg.GetList();
    // One item per run of one author, newest first: bob's 2, amy's 1.
    for (int i = 0; i < list.GetItemCount(); ++i) listed.push_back(static_cast<int>(list.GetItemData(i)));
    PlatformSetKeyState(VK_CONTROL, TRUE);
    PlatformSetKeyState(VK_SHIFT, TRUE);
    PlatformSetKeyState(VK_MENU, TRUE);
    PlatformDoubleClick(&d, POINT{420, 20});  // beside the list, above the buttons
    PlatformReleaseAllKeys();
    ASSERT_EQ(list.GetItemCount(), 3);
    list.ClickItem(2, FALSE);  // version 0
    EXPECT_TRUE(PlatformClickButton(d, IDC_VERSION_GET));
  });
  ASSERT_TRUE(doc.ShowVersions());
  EXPECT_EQ(listed, (std::vector<int>{2, 1}));
  EXPECT_EQ(Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");
  std::vector<CVersionInfo> v = Versions();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[3].m_strRemark, "Before Geting Label 1");
  EXPECT_EQ(v[4].m_strRemark, "After Geting Label 2");
  EXPECT_EQ(v[3].m_strAuthor, "bob");
  EXPECT_EQ(VersionText(3), "new\r\none\r\n2\r\n");
  EXPECT_EQ(VersionText(4), "one\r\ntwo\r\n");
  EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 0);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(view.anchor, 0);
  EXPECT_EQ(view.caret, 0);
  EXPECT_GE(view.updates, 1);
  EXPECT_TRUE(boxes.m_boxes.empty());
  // The retrieval's edits were journaled and consolidated: the versions
  // around it still give their texts.
  EXPECT_EQ(VersionText(1), "new\r\none\r\ntwo\r\n");
}

TEST_F(EditDoc, RetrievalMarksTheVersionsRangesAndClearsOtherUnderlines) {
  PlatformScriptedMessageBoxes boxes;
  Open("abcdef");
  doc.GetRangePairs() = {1, 3, 4};  // a last value without a partner is ignored
  ASSERT_TRUE(doc.SaveVersion());
  doc.GetRangePairs().clear();
  Type(6, "gh");
  for (int i = 0; i < doc.GetCodeCount(); ++i) doc.GetCodeAt(i)->Attribute = 1;
  ASSERT_TRUE(doc.SaveVersion());
  ASSERT_TRUE(doc.RestoreVersion(1, 0));
  EXPECT_EQ(Text(), "abcdef");
  std::string marks;
  for (int i = 0; i < doc.GetCodeCount(); ++i) marks += static_cast<char>('0' + doc.GetCodeAt(i)->Attribute);
  EXPECT_EQ(marks, "011000");
  EXPECT_EQ(doc.GetRangePairs(), (std::vector<DWORD>{1, 3, 4}));
}

TEST_F(EditDoc, CompareTwoVersionsThroughTheViewerLaterFirst) {
  PlatformScriptedMessageBoxes boxes;
  ASSERT_EQ(CVersionDiffViewer::Register(&cookie), S_OK);
  ThreeVersions();
  // Selected in either order, the comparison gets the later version first.
  for (bool reversed : {false, true}) {
    PlatformScriptedDialogs dialogs;
    dialogs.Script([&](CDialog& d) {
      CListCtrl& list = static_cast<CVersionListDlg&>(d).GetList();
      ASSERT_EQ(list.GetItemCount(), 2);  // versions 2 and 1
      list.ClickItem(reversed ? 1 : 0, FALSE);
      list.ClickItem(reversed ? 0 : 1, TRUE);
      EXPECT_FALSE(d.GetDlgItem(IDC_VERSION_GET)->IsWindowEnabled());
      EXPECT_TRUE(PlatformClickButton(d, IDC_VERSION_COMPARE));
    });
    std::vector<CDiffLine> lines;
    int later = -1, earlier = -1;
    dialogs.Script([&](CDialog& d) {
      auto& dlg = static_cast<CVersionCompareDlg&>(d);
      auto* viewer = dynamic_cast<CVersionDiffViewer*>(dlg.GetViewer().GetControlDispatch());
      ASSERT_NE(viewer, nullptr);
      lines = viewer->GetLines();
      later = viewer->GetLater();
      earlier = viewer->GetEarlier();
      EXPECT_EQ(viewer->GetDocumentPath(), path);
    });
    ASSERT_TRUE(doc.ShowVersions());
    EXPECT_EQ(later, 2);
    EXPECT_EQ(earlier, 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, CDiffLine::kept);
    EXPECT_EQ(lines[1].kind, CDiffLine::kept);
    EXPECT_EQ(lines[2].kind, CDiffLine::removed);
    EXPECT_EQ(lines[2].text, "two");
    EXPECT_EQ(lines[3].kind, CDiffLine::added);
    EXPECT_EQ(lines[3].text, "2");
    ASSERT_EQ(dialogs.m_shown.size(), 2u);
    EXPECT_EQ(dialogs.m_shown[1].templateId, IDD_VERSION_COMPARE);
  }
  EXPECT_EQ(Versions().size(), 3u);  // comparing stores nothing
}

TEST_F(EditDoc, CompareWithoutAViewerFails) {
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedDialogs dialogs;
  ThreeVersions();
  dialogs.Script([](CDialog& d) {
    CListCtrl& list = static_cast<CVersionListDlg&>(d).GetList();
    list.ClickItem(0, FALSE);
    list.ClickItem(1, TRUE);
    PlatformClickButton(d, IDC_VERSION_COMPARE);
  });
  EXPECT_FALSE(doc.ShowVersions());
  ASSERT_EQ(dialogs.m_shown.size(), 2u);
  EXPECT_EQ(dialogs.m_shown[1].result, -1);
}

// ---- Consistency of the file with the history ----------------------------------

TEST_F(EditDoc, ConsistencyAtOpen) {
  PlatformScriptedMessageBoxes boxes;
  // No version file: consistent, and nothing is written beside the document.
  Open("abc");
  EXPECT_TRUE(doc.IsHistoryConsistent());
  Type(3, "d");
  ASSERT_TRUE(doc.DoFileSave());
  EXPECT_FALSE(Exists(his) || Exists(hi1) || Exists(hi2));

  ASSERT_TRUE(doc.SaveVersion());  // version 0: "abcd"
  // A consistent file's stale journal (edits never saved) is deleted.
  Type(0, "zz");
  EXPECT_TRUE(Exists(hi2));
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  EXPECT_TRUE(doc.IsHistoryConsistent());
  EXPECT_FALSE(Exists(hi2));

  // The file changed outside the editor: not consistent.
  Open("xabcdy");
  EXPECT_FALSE(doc.IsHistoryConsistent());
  // Saves leave the journal unconsolidated until a version is stored.
  Type(6, "!");
  ASSERT_TRUE(doc.DoFileSave());
  EXPECT_FALSE(Exists(hi1));
  EXPECT_TRUE(Exists(hi2));
  ASSERT_TRUE(doc.SaveVersion());
  EXPECT_TRUE(doc.IsHistoryConsistent());
  // The journal was made to start from the stored text, so the new version
  // leads back to version 0.
  EXPECT_EQ(VersionText(1), "xabcdy!");
  EXPECT_EQ(VersionText(0), "abcd");
  // A file one byte longer than the stored text is not consistent either.
  Open("xabcdy!!");
  EXPECT_FALSE(doc.IsHistoryConsistent());
  ASSERT_TRUE(doc.SaveVersion());
  EXPECT_EQ(VersionText(2), "xabcdy!!");
  EXPECT_EQ(VersionText(1), "xabcdy!");
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(EditDoc, ConsistentSavesConsolidate) {
  Open("abc");
  ASSERT_TRUE(doc.SaveVersion());
  Type(0, "1");
  EXPECT_TRUE(Exists(hi2));
  ASSERT_TRUE(doc.DoFileSave());
  EXPECT_FALSE(Exists(hi2));
  EXPECT_TRUE(Exists(hi1));
}

// A text saved under the name of a document that has versions, then stored
// as a version: the document's versions read back byte for byte as they
// were, the new one is the text saved, and a journal beside the document
// (edits of its own never saved) goes into none of them.  With each file
// write, flush, rename and removal of the save and the store failing in
// turn, the versions are still those, with the text as the newest or not
// yet stored, and a clean store afterwards adds it.
TEST_F(EditDoc, SaveAsOntoADocumentWithVersionsKeepsThem) {
  PlatformScriptedMessageBoxes boxes;
  const std::string source = Path("a.kql"), sourceHis = Path("a.his");
  const std::vector<std::string> old{"one\r\ntwo\r\n", "new\r\none\r\ntwo\r\n"};
  enum Source { plain, consistent, inconsistent };
  const struct {
    const char* name;
    bool unsavedEdits;  // the destination has a journal of edits never saved
    Source history;  // of the text saved
  } cases[] = {
      {"a text without history", false, plain},
      {"over a journal of unsaved edits", true, plain},
      {"a text with a history of its own", true, consistent},
      {"a text its own history does not hold", false, inconsistent},
  };
  for (const auto& c : cases) {
    std::string sourceVersions;
    auto prepare = [&] {
      for (const char* name : {"doc.kql", "doc.his", "doc.hi1", "doc.hi2", "a.kql", "a.his", "a.hi1", "a.hi2"})
        std::remove(Path(name).c_str());
      Open(old[0]);
      ASSERT_TRUE(doc.SaveVersion());
      Type(0, "new\r\n");
      ASSERT_TRUE(doc.SaveVersion());
      if (c.unsavedEdits) Type(doc.GetCodeCount(), "zz");  // behind the end of the text saved over it
      if (c.history != plain) WriteWholeFile(sourceHis, "");
      WriteWholeFile(source, "alpha");
      ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
      doc.SetPathName(source.c_str());
      if (c.history == consistent) {
        ASSERT_TRUE(doc.SaveVersion());
      }
      Type(0, "x");
      sourceVersions = c.history == plain ? "none" : ReadWholeFile(sourceHis);
    };
    // doc.kql's versions: the old ones, then the text saved as often as it
    // was stored.
    auto expectVersions = [&](const std::string& where, bool stored) {
      std::vector<std::string> texts;
      for (size_t v = 0; v < Versions().size(); ++v) texts.push_back(VersionText(int(v)));
      std::vector<std::string> expected = old;
      expected.resize(std::max(texts.size(), old.size() + (stored ? 1 : 0)), Text());
      EXPECT_EQ(texts, expected) << where;
    };
    auto run = [&] { return doc.DoSave(path.c_str(), TRUE) && doc.SaveVersion(); };
    prepare();
    ASSERT_TRUE(run()) << c.name;
    expectVersions(c.name, true);
    EXPECT_EQ(ReadWholeFile(path), "xalpha") << c.name;
    EXPECT_EQ(c.history == plain ? "none" : ReadWholeFile(sourceHis), sourceVersions) << c.name;
    LoopFaults({Fault::write, Fault::flush, Fault::rename, Fault::remove}, prepare, run,
               [&](Fault fault, int n, bool) {
                 const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
                 expectVersions(where, false);
                 ASSERT_TRUE(doc.DoSave(path.c_str(), TRUE) && doc.SaveVersion()) << where;
                 expectVersions(where + ", stored again", true);
               });
  }
}

// A journal of edits never saved, which the open cannot remove, stays in
// front of the edits made after the open: the next version holds only
// those, and the older versions read back as they were.
TEST_F(EditDoc, AJournalTheOpenCouldNotRemoveStaysOutOfTheVersions) {
  Open("one\r\ntwo\r\n");
  ASSERT_TRUE(doc.SaveVersion());
  Type(doc.GetCodeCount(), "three\r\nfour");  // never saved
  ASSERT_TRUE(Exists(hi2));
  PlatformFailNthNextFileRemove(1);
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  EXPECT_EQ(PlatformFailNthNextFileRemove(0), 0) << "the removal was tried";
  ASSERT_TRUE(Exists(hi2));
  Type(0, "0\r\n");
  ASSERT_TRUE(doc.SaveVersion());
  EXPECT_EQ(VersionText(0), "one\r\ntwo\r\n");
  EXPECT_EQ(VersionText(1), "0\r\none\r\ntwo\r\n");
}

// The journal of each edit holds one insert of the removed text and one
// delete of the inserted byte count, either left out when empty, without the
// cells around them whose text stayed the same; a save merges it into one
// block of the changes file, unless the edits cancel out.
TEST_F(EditDoc, JournalAndConsolidationOfEditsAreByteExact) {
  const std::string m1 = MongolianEscape(0x20), m2 = MongolianEscape(0x2D), m3 = MongolianEscape(0x22);
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> edits;  // "t<at>:<text>" types, "d<at>:<n>" deletes, "r<at>,<n>:<text>" replaces
    std::string journal;
    std::string block;  // the change block a save appends; empty when the save writes none
    std::string saved;
  };
  const Case cases[] = {
      {"typing at the end", "AB", {"t2:C"}, List({DeleteRec(2, 1)}), D(0) + List({DeleteRec(2, 1)}), "ABC"},
      {"typing a character and deleting it again", "abc", {"t1:q", "d1:1"},
       List({DeleteRec(1, 1), InsertRec(1, "q")}), "", "abc"},
      {"replacing a selection", "abcd", {"r1,2:XYZ"}, List({InsertRec(1, "bc"), DeleteRec(1, 3)}),
       D(1) + List({InsertRec(4, "bc"), DeleteRec(1, 3)}), "aXYZd"},
      // The letters beside the typed one take other forms, their text stays.
      {"typing inside a Mongolian word", "x" + m1 + m2, {"t2:" + m3}, List({DeleteRec(11, 10)}),
       D(0) + List({DeleteRec(11, 10)}), "x" + m1 + m3 + m2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (const std::string* f : {&his, &hi1, &hi2}) ::unlink(f->c_str());
    Open(k.text);
    ASSERT_TRUE(doc.SaveVersion());  // the version file switches the journal on
    for (const std::string& edit : k.edits) {
      const size_t colon = edit.find(':');
      const int at = std::atoi(edit.c_str() + 1);
      const std::string rest = edit.substr(colon + 1);
      if (edit[0] == 't') {
        Type(at, rest);
      } else if (edit[0] == 'd') {
        Delete(at, std::atoi(rest.c_str()));
      } else {
        std::vector<tagVkCode> cells = TessinCells(rest);
        const int n = std::atoi(edit.c_str() + edit.find(',') + 1);
        ASSERT_EQ(doc.EditCodes(EDITOP_REPLACESEL, at, n, at, cells.data(), static_cast<int>(cells.size()), nullptr,
                                FALSE),
                  1);
      }
    }
    EXPECT_TRUE(ReadWholeFile(hi2) == k.journal) << PrintBytes(ReadWholeFile(hi2));
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadWholeFile(path), k.saved);
    if (k.block.empty()) {
      EXPECT_TRUE(ReadWholeFile(hi2) == k.journal) << "the journal stays in place";
      EXPECT_FALSE(Exists(hi1));
    } else {
      EXPECT_FALSE(Exists(hi2));
      const std::string want = W(0x0100) + D(unsigned(k.saved.size())) + D(unsigned(14 + k.block.size())) + D(1) +
                               k.block + k.saved;
      EXPECT_TRUE(ReadWholeFile(hi1) == want) << PrintBytes(ReadWholeFile(hi1));
    }
  }
}

// A power loss while the first append wrote the journal's header leaves a
// file of 1 to 5 bytes, found when the document opens or while it is open
// (another program with the same document journals into the same file).
// The document opens, its next edits are journaled in a journal written
// afresh, which reads back as exactly those edits, and the save
// consolidates them.
TEST_F(EditDoc, AJournalTornInItsHeaderIsWrittenAfresh) {
  const std::string header = List({});
  for (bool whileOpen : {false, true}) {
    for (size_t torn = 1; torn < header.size(); ++torn) {
      SCOPED_TRACE(std::string(whileOpen ? "while open" : "at opening") + ", torn after " + std::to_string(torn) +
                   " bytes");
      for (const std::string* f : {&his, &hi1, &hi2}) ::unlink(f->c_str());
      Open("abc");
      ASSERT_TRUE(doc.SaveVersion());
      WriteWholeFile(hi2, header.substr(0, torn));
      if (!whileOpen) Open("abc");
      CChangeList merged;
      int split = 0;
      EXPECT_TRUE(doc.GetHistory().ReadJournal(merged, split));
      EXPECT_EQ(merged.GetSize(), 0);
      Type(3, "d");
      Delete(0, 1);
      const std::string journal = List({DeleteRec(3, 1), InsertRec(0, "a")});
      EXPECT_TRUE(ReadWholeFile(hi2) == journal) << PrintBytes(ReadWholeFile(hi2));
      EXPECT_TRUE(doc.GetHistory().ReadJournal(merged, split));
      EXPECT_GT(merged.GetSize(), 0);
      ASSERT_TRUE(doc.DoFileSave());
      EXPECT_FALSE(Exists(hi2)) << "consolidated";
      EXPECT_TRUE(doc.SaveVersion());
      ASSERT_EQ(Versions().size(), 2u);
      EXPECT_EQ(VersionText(0), "abc");
      EXPECT_EQ(VersionText(1), "bcd");
    }
  }
}

// ---- Save rules, and the faults mended ------------------------------------------

TEST_F(EditDoc, DocumentWithoutAPathIsNeverAskedAndNeverWritten) {
  PlatformScriptedMessageBoxes boxes;
  ASSERT_TRUE(doc.OnNewDocument());
  Type(0, "abc");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(doc.DoFileSave());
  EXPECT_TRUE(doc.DoSave(nullptr));
  EXPECT_TRUE(doc.SaveVersion());
  EXPECT_TRUE(boxes.m_boxes.empty());
  EXPECT_TRUE(doc.IsModified());  // nothing was saved
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir_ + "')\"").c_str()), 0);  // nothing written anywhere
}

TEST_F(EditDoc, SaveFailuresAreReported) {
  struct Case {
    const char* name;
    bool missing;    // the document's file is gone
    bool readOnly;   // the document's file cannot be written
    bool saved;      // DoFileSave's result
  };
  const Case cases[] = {
      {"file missing: saved to its own path", true, false, true},
      {"file read-only: fails", false, true, false},
      {"file present: saved", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformScriptedMessageBoxes boxes;
    ::chmod(path.c_str(), 0644);
    ::unlink(his.c_str());
    Open("abc");
    Type(3, "d");
    if (c.missing) ::unlink(path.c_str());
    if (c.readOnly) ::chmod(path.c_str(), 0444);
    EXPECT_EQ(doc.DoFileSave(), c.saved ? TRUE : FALSE);
    EXPECT_EQ(ReadWholeFile(path), c.saved ? "abcd" : "abc");
    EXPECT_EQ(doc.SaveVersion(), c.saved ? TRUE : FALSE);
    EXPECT_EQ(Exists(his), c.saved);
    // ShowVersions of a modified document whose save fails says so.
    Type(0, "x");
    PlatformScriptedDialogs dialogs;
    EXPECT_EQ(doc.ShowVersions(), c.saved ? TRUE : FALSE);
    if (!c.saved) {
      ASSERT_FALSE(boxes.m_boxes.empty());
      EXPECT_EQ(boxes.m_boxes.back().text, Gbk("保存小样文件失败，请先保存小样文件。"));
      EXPECT_TRUE(dialogs.m_shown.empty());
    } else {
      ASSERT_EQ(dialogs.m_shown.size(), 1u);  // the list, cancelled
      EXPECT_EQ(dialogs.m_shown[0].templateId, IDD_VERSION_LIST);
    }
  }
}

TEST_F(EditDoc, RetrievalRefusesAStartThatIsNotTheCurrentText) {
  PlatformScriptedMessageBoxes boxes;
  ThreeVersions();
  // A caller that names the wrong newest version: the changes it reads start
  // from version 1's text, not the document's, and nothing is changed.
  EXPECT_FALSE(doc.RestoreVersion(0, 0));
  EXPECT_EQ(Text(), "new\r\none\r\n2\r\n");
  EXPECT_FALSE(doc.RestoreVersion(2, 3));  // no such version
  EXPECT_FALSE(doc.RestoreVersion(2, -1));
}

// Getting back a version that needs an insert, with the n-th allocation
// failing for n = 1, 2, ... until the retrieval runs through: no memory
// block is left behind (what a failure leaves of the text is checked below).
TEST_F(EditDoc, RetrievalLeavesNoBlockBehindWhenAnAllocationFails) {
  PlatformScriptedMessageBoxes boxes;
  bool ranThrough = false;
  for (int n = 1; n < 400 && !ranThrough; ++n) {
    for (const std::string& side : {his, hi1, hi2}) std::remove(side.c_str());
    Open("abcdef");
    ASSERT_TRUE(doc.SaveVersion());  // version 0
    Delete(2, 4);
    ASSERT_TRUE(doc.SaveVersion());  // version 1: "ab"
    const long blocks = PlatformLiveBlockCount();
    PlatformFailNthNextAllocation(n);
    BOOL restored = FALSE;
    try {
      restored = doc.RestoreVersion(1, 0);
    } catch (CException* e) {
      e->Delete();
    }
    ranThrough = PlatformFailNthNextAllocation(0) > 0;
    EXPECT_LE(PlatformLiveBlockCount(), blocks) << "allocation " << n;
    if (ranThrough) {
      EXPECT_TRUE(restored);
      EXPECT_EQ(Text(), "abcdef");
    }
  }
  EXPECT_TRUE(ranThrough);
}

// Getting back a version that needs inserts and deletes, with the n-th
// allocation failing for n = 1, 2, ... until it runs through: the text is
// the one before or the version got back, never a mixture, and the journal
// still leads from the text to the text the history stored last.
TEST_F(EditDoc, FailedRetrievalLeavesTheTextWholeAndTheJournalTrue) {
  PlatformScriptedMessageBoxes boxes;
  const std::string version0 = "one\r\ntwo\r\n";
  std::string before;
  int failures = 0;
  LoopFaults(
      {Fault::allocation},
      [&] {
        for (const std::string& side : {his, hi1, hi2}) std::remove(side.c_str());
        ThreeVersions();
        Type(0, "x");  // journaled, unsaved
        before = Text();
      },
      [&] { return doc.RestoreVersion(2, 0) != FALSE; },
      [&](Fault, int n, bool) {
        ++failures;
        const std::string now = Text();
        EXPECT_TRUE(now == before || now == version0) << "allocation " << n << ": " << PrintBytes(now);
        // The journal's changes applied to the text give the stored text.
        CEditHistory h;
        h.SetDocPath(path.c_str());
        CChangeList journal;
        int split = 0;
        ASSERT_TRUE(h.ReadJournal(journal, split)) << "allocation " << n;
        HGLOBAL stored = nullptr, older = nullptr;
        DWORD storedLength = 0, olderLength = 0;
        ASSERT_TRUE(h.ReadStoredText(stored, storedLength, !Exists(hi1))) << "allocation " << n;
        const std::string storedText = CGlobalBlock(stored).TakeBytes(storedLength);
        ASSERT_TRUE(journal.Apply(now.data(), DWORD(now.size()), older, olderLength, split)) << "allocation " << n;
        EXPECT_EQ(CGlobalBlock(older).TakeBytes(olderLength), storedText) << "allocation " << n;
      });
  EXPECT_EQ(Text(), version0);  // the run that went through
  EXPECT_GT(failures, 10);
}

// Each operation with the n-th allocation failing, n = 1, 2, ... until it runs
// through: no memory block is left behind.  A load that fails leaves its
// files untouched.  (What failed edits, undo, redo, saves and stores leave
// of the text and the files is checked by the tests after this one.)
TEST_F(EditDoc, FailedAllocationsLeaveNoBlockBehind) {
  PlatformScriptedMessageBoxes boxes;
  auto typeXy = [&] {
    std::vector<tagVkCode> cells = TessinCells("xy");
    return doc.EditCodes(EDITOP_TYPE, 3, 0, 3, cells.data(), 2, nullptr, FALSE) == 1;
  };
  const struct {
    const char* name;
    int prepare;  // 0: opened and a version stored; 1: and "xy" typed; 2: and undone
    bool keepsFiles;
    std::function<bool()> run;
  } steps[] = {
      {"load", 0, true, [&] { return doc.OnOpenDocument(path.c_str()) != FALSE; }},
      {"edit", 0, false, typeXy},
      {"undo", 1, false, [&] { return doc.Undo(nullptr, FALSE) == 1; }},
      {"redo", 2, false, [&] { return doc.Redo(nullptr, FALSE) == 1; }},
      {"store a version", 1, false, [&] { return doc.SaveVersion() != FALSE; }},
      {"save", 1, false, [&] { return doc.DoFileSave() != FALSE; }},
      {"get a version back", 1, false, [&] { return doc.RestoreVersion(0, 0) != FALSE; }},
  };
  auto files = [&] {
    std::vector<std::string> bytes;
    for (const std::string& f : {path, his, hi1, hi2}) bytes.push_back(Exists(f) ? "=" + ReadWholeFile(f) : "none");
    return bytes;
  };
  for (const auto& step : steps) {
    bool ranThrough = false;
    for (int n = 1; n < 2000 && !ranThrough; ++n) {
      for (const std::string& side : {his, hi1, hi2}) std::remove(side.c_str());
      Open("abc\r\ndef");
      ASSERT_TRUE(doc.SaveVersion());
      if (step.prepare >= 1) {
        ASSERT_TRUE(typeXy());
      }
      if (step.prepare >= 2) {
        ASSERT_EQ(doc.Undo(nullptr, FALSE), 1);
      }
      const std::vector<std::string> before = files();
      const long blocks = PlatformLiveBlockCount();
      PlatformFailNthNextAllocation(n);
      bool done = false;
      try {
        done = step.run();
      } catch (CException* e) {
        e->Delete();
      }
      ranThrough = PlatformFailNthNextAllocation(0) > 0;
      if (ranThrough) {
        EXPECT_TRUE(done) << step.name;
        break;
      }
      EXPECT_LE(PlatformLiveBlockCount(), blocks) << step.name << ", allocation " << n;
      if (done) continue;  // the failure was absorbed
      if (step.keepsFiles) {
        EXPECT_TRUE(files() == before) << step.name << ", allocation " << n;
      }
    }
    EXPECT_TRUE(ranThrough) << step.name;
  }
}

// Everything of the document that a failed operation must leave as it
// was: every cell with all its bytes, the byte offset of every cell, the
// undo store (its records' bytes and where it stands), the modified flag,
// and the document's file and side files.
struct DocState {
  std::string cells;
  std::vector<int> offsets;
  std::string undo;
  int undoCurrent = 0, undoCount = 0;
  bool modified = false;
  std::vector<std::string> files;
  bool operator==(const DocState& o) const {
    return cells == o.cells && offsets == o.offsets && undo == o.undo && undoCurrent == o.undoCurrent &&
           undoCount == o.undoCount && modified == o.modified && files == o.files;
  }
};

DocState StateOf(CVkWEditDoc& doc, const std::vector<std::string>& paths) {
  DocState s;
  const int count = doc.GetCodeCount();
  if (count > 0) s.cells.assign(reinterpret_cast<const char*>(doc.GetCodeAt(0)), count * sizeof(tagVkCode));
  for (int i = 0; i <= count; ++i) s.offsets.push_back(doc.GetByteOffset(i));
  CUndoBuffer& undo = doc.GetUndoBuffer();
  std::vector<BYTE> stored;
  undo.GetStoredBytes(0, undo.GetRecordCount(), stored);
  s.undo.assign(stored.begin(), stored.end());
  s.undoCurrent = undo.GetCurrent();
  s.undoCount = undo.GetRecordCount();
  s.modified = doc.IsModified() != FALSE;
  for (const std::string& f : paths) s.files.push_back(PathExists(f) ? "=" + ReadWholeFile(f) : "none");
  return s;
}

// Edits, undo and redo on Mongolian text that journals its edits, with the
// n-th allocation failing for n = 1, 2, ... until the operation runs
// through: each failure is thrown, and leaves the text, the byte index, the
// undo store, the journal and the views' text as before, and no block
// behind; an operation that absorbs a failure ends as a clean run does.  A
// failed load leaves an empty document and its files as they were.
TEST_F(EditDoc, FailedEditsUndoAndRedoLeaveEverythingAsBefore) {
  PlatformScriptedMessageBoxes boxes;
  const std::string man = MongolianEscape(0x2E) + MongolianEscape(0x20) + MongolianEscape(0x28);
  const std::string ger = MongolianEscape(0x2D) + MongolianEscape(0x21) + MongolianEscape(0x27);
  const std::string text = man + " " + ger + "\r\n" + ger + man;  // cells: man 0-2, 3 space, ger 4-6, 7 line end
  std::vector<tagVkCode> cells;
  auto edit = [&](int op, int a, int b, int c, const std::string& insert) {
    cells = TessinCells(insert);
    return doc.EditCodes(op, a, b, c, cells.data(), static_cast<int>(cells.size()), &view, TRUE) == 1;
  };
  const std::string paste = man + ger + " " + man + MongolianEscape(0x0B) + " x" + ger + man;
  const struct {
    const char* name;
    std::function<bool()> prepare;
    std::function<bool()> run;
  } steps[] = {
      {"type into a word", nullptr, [&] { return edit(EDITOP_TYPE, 1, 0, 1, MongolianEscape(0x22)); }},
      {"delete across words", nullptr, [&] { return edit(EDITOP_DELETE, 2, 3, 2, ""); }},
      {"paste words", nullptr, [&] { return edit(EDITOP_PASTE, 5, 0, 5, paste); }},
      {"replace a selection", nullptr, [&] { return edit(EDITOP_REPLACESEL, 1, 5, 1, ger + " " + man); }},
      {"drop behind the dragged cells", nullptr, [&] { return edit(EDITOP_DROP, 0, 2, 6, man); }},
      {"undo", [&] { return edit(EDITOP_REPLACESEL, 1, 5, 1, ger + " " + man); },
       [&] { return doc.Undo(&view, TRUE) == 1; }},
      {"redo", [&] { return edit(EDITOP_PASTE, 5, 0, 5, paste) && doc.Undo(&view, TRUE) == 1; },
       [&] { return doc.Redo(&view, TRUE) == 1; }},
  };
  const std::vector<std::string> paths{path, his, hi1, hi2};
  auto start = [&](const auto& step) {
    for (const std::string& side : {his, hi1, hi2}) std::remove(side.c_str());
    Open(text);
    ASSERT_TRUE(doc.SaveVersion());  // edits are journaled from now on
    if (step.prepare) {
      ASSERT_TRUE(step.prepare());
    }
    view.anchor = view.caret = 2;
  };
  for (const auto& step : steps) {
    start(step);
    ASSERT_TRUE(step.run()) << step.name;
    const DocState clean = StateOf(doc, paths);
    bool ranThrough = false;
    int failures = 0;
    for (int n = 1; n < 2000 && !ranThrough; ++n) {
      start(step);
      const DocState before = StateOf(doc, paths);
      const long blocks = PlatformLiveBlockCount();
      PlatformFailNthNextAllocation(n);
      bool done = false, thrown = false;
      try {
        done = step.run();
      } catch (CMemoryException* e) {
        e->Delete();
        thrown = true;
      }
      ranThrough = PlatformFailNthNextAllocation(0) > 0;
      if (ranThrough) break;
      ++failures;
      if (done) {
        EXPECT_TRUE(StateOf(doc, paths) == clean) << step.name << ", allocation " << n;
        continue;
      }
      EXPECT_TRUE(thrown) << step.name << ", allocation " << n;
      EXPECT_TRUE(StateOf(doc, paths) == before) << step.name << ", allocation " << n;
      EXPECT_EQ(view.anchor, 2) << step.name;
      EXPECT_LE(PlatformLiveBlockCount(), blocks) << step.name << ", allocation " << n;
    }
    EXPECT_TRUE(ranThrough) << step.name;
    EXPECT_GT(failures, 3) << step.name << ": the operation allocates";
  }

  // Loading.
  bool ranThrough = false;
  for (int n = 1; n < 2000 && !ranThrough; ++n) {
    WriteWholeFile(path, text);
    const DocState before = StateOf(doc, paths);
    PlatformFailNthNextAllocation(n);
    BOOL loaded = FALSE;
    bool thrown = false;
    try {
      loaded = doc.OnOpenDocument(path.c_str());
    } catch (CMemoryException* e) {
      e->Delete();
      thrown = true;
    }
    ranThrough = PlatformFailNthNextAllocation(0) > 0;
    if (ranThrough || loaded) continue;
    // Thrown before anything was emptied, or an empty document.
    const DocState after = StateOf(doc, paths);
    if (!thrown || !(after == before)) {
      EXPECT_EQ(doc.GetCodeCount(), 0) << "allocation " << n;
      EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 0) << "allocation " << n;
    }
    EXPECT_TRUE(after.files == before.files) << "allocation " << n;
  }
  EXPECT_TRUE(ranThrough);
  EXPECT_EQ(Text(), text);
}

// A save and a version stored, with the n-th allocation, file write, flush
// or rename failing, n = 1, 2, ... until each runs through: the files are as
// before (only when it fails), as a clean run leaves them, or as one of the
// steps before the last left them (a save writes the document, then
// consolidates the journal; a version is a consolidation, then the
// version), never anything between; the text stays as it was.
TEST_F(EditDoc, EveryFaultLeavesTheFilesAtAStepOfTheSave) {
  PlatformScriptedMessageBoxes boxes;
  CVersionInfo info;
  info.m_time = 0x60000000;
  info.m_strAuthor = "amy";
  auto prepare = [&] {
    for (const std::string& side : {his, hi1, hi2}) std::remove(side.c_str());
    Open("abc\r\ndef");
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_EQ(doc.StoreVersion(info), 1);  // of a fixed time, so that every run writes the same bytes
    Type(3, "xy");
    Delete(0, 1);
  };
  auto consolidate = [&] {
    const std::string text = Text();
    return doc.GetHistory().CommitJournal(text.data(), DWORD(text.size())) != FALSE;
  };
  auto saveFile = [&] {
    WriteWholeFile(path, Text());
    return true;
  };
  const struct {
    const char* name;
    std::vector<std::function<bool()>> steps;  // the steps before the last, as they leave the files
    std::function<bool()> run;
  } cases[] = {
      {"save", {saveFile}, [&] { return doc.DoFileSave() != FALSE; }},
      {"store a version", {consolidate}, [&] { return doc.StoreVersion(info) == 1 && Versions().size() == 2; }},
  };
  const std::vector<std::string> files{path, his, hi1, hi2};
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> allowed;
    prepare();
    for (const auto& step : c.steps) {
      ASSERT_TRUE(step()) << c.name;
      allowed.push_back(FileStates(files));
    }
    prepare();
    ASSERT_TRUE(c.run()) << c.name;
    const std::vector<std::string> clean = FileStates(files);
    std::vector<std::string> before;
    std::string text;
    LoopFaults(
        AllFaults(),
        [&] {
          prepare();
          before = FileStates(files);
          text = Text();
        },
        c.run,
        [&](Fault fault, int n, bool succeeded) {
          const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
          const std::vector<std::string> now = FileStatesAfter(fault, files);
          // The steps after the document's own save end quietly on a file
          // error (the save succeeds) and throw when memory runs out (the
          // files may then be complete).
          bool known = now == clean || (!succeeded && now == before);
          for (const auto& state : allowed) known = known || now == state;
          EXPECT_TRUE(known) << where;
          if (!known)
            for (size_t i = 0; i < files.size(); ++i)
              ADD_FAILURE() << files[i] << (now[i] == before[i] ? " old" : now[i] == clean[i] ? " new" : " other");
          EXPECT_EQ(Text(), text) << where;
        });
  }
}

TEST_F(EditDoc, RetrievalOfALargeTextAsksNothing) {
  PlatformScriptedMessageBoxes boxes;
  Open("");
  ASSERT_TRUE(doc.SaveVersion());  // version 0: empty
  std::string big(70000, 'a');
  boxes.Answer(IDYES);
  Type(0, big);  // asks whether to go on without undo: the script says Yes
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  boxes.m_boxes.clear();
  ASSERT_TRUE(doc.SaveVersion());  // version 1
  ASSERT_TRUE(doc.RestoreVersion(1, 0));
  EXPECT_EQ(doc.GetCodeCount(), 0);
  ASSERT_TRUE(doc.RestoreVersion(3, 1));  // back to the large text
  EXPECT_TRUE(Text() == big);  // not printed: 70000 bytes
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(EditDoc, RetrievalOfMixedTextWithEscapes) {
  PlatformScriptedMessageBoxes boxes;
  // Latin, Chinese (two-byte pairs) and Mongolian words (10-byte escapes).
  const std::string word = MongolianEscape(0x20) + MongolianEscape(0x22) + MongolianEscape(0x2D);
  const std::string v0 = "ab " + word + Gbk(" 中文\r\n") + word + " z";
  Open(v0);
  ASSERT_TRUE(doc.SaveVersion());
  // Edits inside the Mongolian words and around the Chinese text.
  std::vector<tagVkCode> m = TessinCells(MongolianEscape(0x27));
  ASSERT_EQ(doc.EditCodes(EDITOP_TYPE, 4, 0, 4, m.data(), 1, nullptr, FALSE), 1);
  Delete(7, 2);
  Type(0, Gbk("字"));
  Delete(doc.GetCodeCount() - 2, 1);
  const std::string v1 = Text();
  ASSERT_NE(v1, v0);
  ASSERT_TRUE(doc.SaveVersion());
  ASSERT_TRUE(doc.RestoreVersion(1, 0));
  EXPECT_TRUE(Text() == v0);
  EXPECT_EQ(doc.GetCodeCount(), static_cast<int>(TessinCells(v0).size()));
  ASSERT_TRUE(doc.RestoreVersion(3, 1));
  EXPECT_TRUE(Text() == v1);
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(EditDoc, BytePositionsToCellsClampToTheText) {
  // "a", a Mongolian character (a 10-byte escape), "b".
  Open("a" + MongolianEscape(0x20) + "b");
  ASSERT_EQ(doc.GetCodeCount(), 3);
  struct Case {
    int bytes, cell;
  };
  const Case cases[] = {{-5, 0}, {0, 0}, {1, 1}, {5, 1}, {11, 2}, {12, 3}, {13, 3}, {100000, 3}};
  for (const Case& c : cases) EXPECT_EQ(doc.CellOfByte(c.bytes), c.cell) << c.bytes;
}

TEST(RangePairs, KeptSortedByStart) {
  std::vector<DWORD> pairs;
  CVkWEditDoc::AddRangePair(pairs, 5, 7);
  CVkWEditDoc::AddRangePair(pairs, 1, 2);
  CVkWEditDoc::AddRangePair(pairs, 9, 10);
  CVkWEditDoc::AddRangePair(pairs, 5, 6);  // before the pair of equal start
  CVkWEditDoc::AddRangePair(pairs, 3, -1);  // nothing
  EXPECT_EQ(pairs, (std::vector<DWORD>{1, 2, 5, 6, 5, 7, 9, 10}));
}

}  // namespace

// ---- Operations over several files: power cuts, failed steps, kills -------------

namespace {

// What is read back of a document and its history, through the history's
// own reader: the document's bytes ("none" for a missing or empty file, as
// a power cut leaves a file never flushed), then each version's author,
// remark and text.
std::vector<std::string> ReadBack(const std::string& document) {
  const std::string bytes = PathExists(document) ? ReadWholeFile(document) : "";
  std::vector<std::string> items{bytes.empty() ? "none" : "=" + bytes};
  CEditHistory h;
  h.SetDocPath(document.c_str());
  std::vector<CVersionInfo> versions;
  if (!h.GetVersionList(versions)) {
    if (PathExists(h.GetVersionPath())) items.push_back("an unreadable version file");
    return items;
  }
  for (size_t v = 0; v < versions.size(); ++v) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    const std::string text =
        h.GetVersionText(int(v), block, length) ? CGlobalBlock(block).TakeBytes(length) : "<unreadable>";
    items.push_back(versions[v].m_strAuthor + "|" + versions[v].m_strRemark + "|" + text);
  }
  return items;
}

// Each item read back after a fault is the one from before the operation or
// the one a clean run leaves (an item there is not counts as "none").
void ExpectEachOldOrNew(const std::vector<std::string>& now, const std::vector<std::string>& before,
                        const std::vector<std::string>& clean, const std::string& where) {
  auto at = [](const std::vector<std::string>& items, size_t i) {
    return i < items.size() ? items[i] : std::string("none");
  };
  for (size_t i = 0; i < std::max({now.size(), before.size(), clean.size()}); ++i)
    EXPECT_TRUE(at(now, i) == at(before, i) || at(now, i) == at(clean, i))
        << where << ": item " << i << " reads " << PrintBytes(at(now, i));
}

}  // namespace

// The document, its history and the bundle of them as operations over
// several files leave them.
class EditDocFiles : public EditDoc {
 protected:
  void SetUp() override {
    EditDoc::SetUp();
    bundle = Path("doc.raw");
    unpacked = Path("unpacked");
    ASSERT_EQ(::mkdir(unpacked.c_str(), 0700), 0);
    info.m_time = 0x60000000;  // a fixed time: every run writes the same bytes
    info.m_strAuthor = "amy";
  }
  // Two versions, a bundle of them, a save that left consolidated changes
  // and an edit in the journal, saved when `saved`.
  void Prepare(bool saved) {
    for (const std::string& file : {path, his, hi1, hi2, bundle}) std::remove(file.c_str());
    RemoveHiddenFiles(dir_);
    Open("abc\r\ndef");
    doc.SetUserName("amy");
    ASSERT_EQ(doc.StoreVersion(info), 1);
    Type(3, "xy");
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_EQ(doc.StoreVersion(info), 1);
    ASSERT_TRUE(CRawDataBundle(bundle, CRawDataBundle::DocumentMembers(path)).Pack());
    Type(0, "12");
    ASSERT_TRUE(doc.DoFileSave());
    Delete(0, 1);
    if (saved) {
      ASSERT_TRUE(doc.DoFileSave());
    }
    ASSERT_EQ(Versions().size(), 2u);
  }
  // The bundle read back: unpacked beside the test's files and read as they
  // are, "none" without a bundle.
  std::vector<std::string> BundleReadBack() {
    if (!PathExists(bundle) || ReadWholeFile(bundle).empty()) return {"none"};
    const std::string copy = unpacked + "/doc.kql";
    const std::vector<std::string> members = CRawDataBundle::DocumentMembers(copy);
    for (const std::string& member : members) std::remove(member.c_str());
    if (!CRawDataBundle(bundle, members).Unpack()) return {"an unreadable bundle"};
    return ReadBack(copy);
  }
  // Everything read back, with the pending changes and the journal as they
  // are: the document and its versions, the consolidated changes, the
  // journal, then the bundle.
  std::vector<std::string> State() {
    std::vector<std::string> state = ReadBack(path);
    for (const std::string& pending : FileStates({hi1, hi2})) state.push_back(pending);
    for (const std::string& item : BundleReadBack()) state.push_back("bundle " + item);
    return state;
  }

  std::string bundle, unpacked;
  CVersionInfo info;
};

// Every operation over several files, with the power cut at its n-th file
// operation (folder syncs counted, and the names made, renamed or removed
// since their folder's last sync put back) for n = 1, 2, ... until it runs
// through: the document, every version and the bundle read back as before
// or as after; the document opens again and the next version is stored on
// top of the versions read back.
TEST_F(EditDocFiles, PowerCutsNamesIncludedLeaveEveryFileReadingOldOrNew) {
  PlatformScriptedMessageBoxes boxes;
  const struct {
    const char* name;
    bool saved;  // the document is saved before the operation
    std::function<bool()> run;
  } cases[] = {
      {"save with history", false, [&] { return doc.DoFileSave() != FALSE; }},
      {"consolidation", false,
       [&] {
         const std::string text = Text();
         return doc.GetHistory().CommitJournal(text.data(), DWORD(text.size())) != FALSE;
       }},
      {"version store", false, [&] { return doc.StoreVersion(info) == 1; }},
      {"save and version", false, [&] { return doc.SaveVersion() != FALSE; }},
      {"retrieval", true, [&] { return doc.RestoreVersion(1, 0) != FALSE; }},
      {"bundle save", false, [&] { return doc.SaveBundle(bundle.c_str()) != FALSE; }},
  };
  for (const auto& c : cases) {
    Prepare(c.saved);
    const std::vector<std::string> before = ReadBack(path), bundleBefore = BundleReadBack();
    ASSERT_TRUE(c.run()) << c.name;
    const std::vector<std::string> clean = ReadBack(path), bundleClean = BundleReadBack();
    LoopFaults(
        {Fault::powerLossWithNames}, [&] { Prepare(c.saved); }, c.run,
        [&](Fault fault, int n, bool) {
          const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
          ExpectNoTemporaryFiles(fault, dir_, where);
          const std::vector<std::string> now = ReadBack(path);
          ExpectEachOldOrNew(now, before, clean, where);
          ExpectEachOldOrNew(BundleReadBack(), bundleBefore, bundleClean, where + ", bundle");
          // After the restart: the document opens and stores a version.
          const size_t shown = boxes.m_boxes.size();
          ASSERT_TRUE(doc.OnOpenDocument(path.c_str())) << where;
          doc.SetPathName(path.c_str());
          ASSERT_TRUE(doc.SaveVersion()) << where;
          std::vector<std::string> expected = now;
          expected.push_back("amy||" + now[0].substr(1));
          EXPECT_EQ(ReadBack(path), expected) << where;
          EXPECT_EQ(boxes.m_boxes.size(), shown) << where;
        });
  }
}

// Every operation over several files with its n-th file write, flush,
// rename or removal failing, n = 1, 2, ... until it runs through: every
// file reads back as before or, when the operation completed, as after,
// never as a step between; the text is the one before or after with them.
// A failure is shown in exactly one message.  The document's save stands
// apart: when it succeeds and its history then fails, the document's file
// is new, the history as before, and the history is marked as not holding
// the file's text.
TEST_F(EditDocFiles, AFailedStepLeavesEveryFileAsBeforeAndIsShownOnce) {
  PlatformScriptedMessageBoxes boxes;
  const struct {
    const char* name;
    bool saved;
    bool documentApart;  // the document's file may be new while the rest is old
    std::function<bool()> run;
  } cases[] = {
      {"save with history", false, true, [&] { return doc.DoFileSave() != FALSE; }},
      {"version store", false, false, [&] { return doc.StoreVersion(info) == 1; }},
      {"retrieval", true, false, [&] { return doc.RestoreVersion(1, 0) != FALSE; }},
      {"bundle save", false, false, [&] { return doc.SaveBundle(bundle.c_str()) != FALSE; }},
  };
  for (const auto& c : cases) {
    Prepare(c.saved);
    const std::vector<std::string> before = State();
    const std::string textBefore = Text();
    ASSERT_TRUE(c.run()) << c.name;
    const std::vector<std::string> clean = State();
    const std::string textAfter = Text();
    ASSERT_NE(before, clean) << c.name;
    LoopFaults(
        {Fault::write, Fault::flush, Fault::rename, Fault::remove},
        [&] {
          Prepare(c.saved);
          boxes.m_boxes.clear();
        },
        c.run,
        [&](Fault fault, int n, bool succeeded) {
          const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
          ExpectNoTemporaryFiles(fault, dir_, where);
          const std::vector<std::string> read = State();
          std::vector<std::string> now = read;
          const bool documentNew = now[0] == clean[0];
          if (c.documentApart && documentNew) now[0] = before[0];
          const bool asBefore = now == before, asAfter = read == clean;
          EXPECT_TRUE(asBefore || asAfter) << where;
          if (!asBefore && !asAfter)
            for (size_t i = 0; i < now.size(); ++i)
              ADD_FAILURE() << where << ": item " << i << (i < before.size() && now[i] == before[i] ? " old" : "")
                            << (i < clean.size() && now[i] == clean[i] ? " new" : "") << ": " << PrintBytes(now[i]);
          EXPECT_EQ(boxes.m_boxes.size(), asAfter ? 0u : 1u) << where;
          // The message names the file that failed.
          if (!boxes.m_boxes.empty()) {
            EXPECT_NE(boxes.m_boxes[0].text.find(dir_), std::string::npos) << where;
          }
          EXPECT_EQ(succeeded, asAfter || (c.documentApart && documentNew)) << where;
          if (c.documentApart && documentNew && !asAfter) {
            EXPECT_FALSE(doc.IsHistoryConsistent()) << where;
          }
          EXPECT_EQ(Text(), asAfter ? textAfter : textBefore) << where;
        });
  }
}

// The names the history makes or removes outlast a power cut that comes
// right after the operation: each stands as the operation left it.
TEST_F(EditDoc, NamesTheHistoryMakesOrRemovesOutlastAPowerCut) {
  CVersionInfo info;
  info.m_strAuthor = "amy";
  const struct {
    const char* name;
    std::function<void()> setUp, run;
    std::string file;
    bool exists;
  } cases[] = {
      {"the journal made by an edit", [] {}, [&] { Type(0, "x"); }, hi2, true},
      {"the journal removed by a save's consolidation", [&] { Type(0, "x"); },
       [&] { ASSERT_TRUE(doc.DoFileSave()); }, hi2, false},
      {"the consolidated changes removed by a version",
       [&] {
         Type(0, "x");
         ASSERT_TRUE(doc.DoFileSave());
       },
       [&] { ASSERT_EQ(doc.StoreVersion(info), 1); }, hi1, false},
      {"the journal of unsaved edits removed by the open", [&] { Type(0, "x"); },
       [&] { ASSERT_TRUE(doc.OnOpenDocument(path.c_str())); }, hi2, false},
  };
  for (const auto& c : cases) {
    for (const std::string& side : {his, hi1, hi2}) std::remove(side.c_str());
    Open("abc");
    ASSERT_TRUE(doc.SaveVersion());
    c.setUp();
    ASSERT_EQ(Exists(c.file), !c.exists) << c.name;
    PlatformWatchPowerLossWithNames(0);
    c.run();
    PlatformPowerLoss();
    EXPECT_EQ(Exists(c.file), c.exists) << c.name;
  }
}

namespace {

// The text the k-th save of the killed saves gives the document: a first
// line naming it in front of a body that stays, so that each version's
// change is small.
std::string KilledSaveText(int k) { return "version " + std::to_string(k) + "\r\n" + std::string(3000, 'b'); }

}  // namespace

// A child saving the document with its history over and over (each save
// with a version of its text) is killed at random points, 200 times: each
// time the document holds the text of one save and every version reads
// back as it was stored, none lost, and after the next save no temporary
// file is left.
TEST_F(EditDoc, SavesWithHistoryKilledAtRandomPointsLeaveOldOrNewFiles) {
  PlatformScriptedMessageBoxes boxes;
  WriteWholeFile(path, KilledSaveText(0));
  // One round: open, the first line made that of the next version, saved
  // with its version; `tick` gets a byte after each step.
  auto round = [&](int tick) {
    auto step = [tick] {
      if (tick >= 0 && ::write(tick, "+", 1) != 1) _exit(3);
    };
    if (!doc.OnOpenDocument(path.c_str())) _exit(4);
    doc.SetPathName(path.c_str());
    step();
    const std::string line = "version " + std::to_string(Versions().size());
    const int first = static_cast<int>(Text().find('\r'));
    std::vector<tagVkCode> cells = TessinCells(line);
    if (doc.EditCodes(EDITOP_REPLACESEL, 0, first, 0, cells.data(), static_cast<int>(cells.size()), nullptr, FALSE) !=
        1)
      _exit(5);
    step();
    if (!doc.SaveVersion() || !boxes.m_boxes.empty()) _exit(6);
    step();
  };
  std::mt19937 random(20261216);
  size_t stored = 0;
  int interrupted = 0;
  for (int kill = 0; kill < 200; ++kill) {
    // A round is three steps: the kill lands in the first round or the
    // second, at a step's start or a little later.
    const int steps = static_cast<int>(random() % 6);
    ASSERT_TRUE(KillChildAtStep(round, steps, random() % 2000)) << "kill " << kill << ": the child ended by itself";
    const std::vector<CVersionInfo> versions = Versions();
    ASSERT_GE(versions.size(), stored) << "kill " << kill << ": a version was lost";
    stored = versions.size();
    for (size_t v = 0; v < versions.size(); ++v)
      ASSERT_EQ(VersionText(int(v)), KilledSaveText(int(v))) << "kill " << kill << ", version " << v;
    const std::string now = ReadWholeFile(path);
    ASSERT_TRUE(now == KilledSaveText(int(stored)) || (stored > 0 && now == KilledSaveText(int(stored) - 1)))
        << "kill " << kill << ": the document holds " << now.substr(0, 20) << " beside " << stored << " versions";
    interrupted += !HiddenFiles(dir_).empty() || Exists(hi1);
  }
  EXPECT_GT(stored, 0u);
  EXPECT_GT(interrupted, 0) << "no kill landed inside a save";
  round(-1);
  EXPECT_EQ(Versions().size(), stored + 1);
  EXPECT_EQ(VersionText(int(stored)), KilledSaveText(int(stored)));
  EXPECT_EQ(HiddenFiles(dir_), std::vector<std::string>{});
  EXPECT_TRUE(boxes.m_boxes.empty());
}
