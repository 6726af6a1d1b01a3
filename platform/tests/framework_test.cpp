// The framework's object model and document: run-time classes, command
// routing and update handlers, the view list, the modified flag and names,
// and loading and saving through an archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "platform/codepage.h"
#include "platform/document.h"
#include "platform/file.h"
#include "platform/framework.h"
#include "platform/msgbox.h"
#include "testing/FolderTest.h"

namespace {

using namespace testsupport;

std::string Utf8(const std::string& gbk) { return PlatformCodePageToUtf8(gbk, 936); }

// A document whose contents are one string, stored as it stands.
class CTextDoc : public CDocument {
  DECLARE_DYNCREATE(CTextDoc)

 public:
  CTextDoc() { m_bAutoDelete = FALSE; }
  void DeleteContents() override {
    ++deletes;
    text.clear();
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      if (failStore) AfxThrowFileException(CFileException::diskFull);
      ar.Write(text.data(), static_cast<UINT>(text.size()));
    } else {
      char buf[256];
      UINT n;
      while ((n = ar.Read(buf, sizeof(buf))) > 0) text.append(buf, n);
      if (text == "bad") AfxThrowArchiveException(CArchiveException::badSchema);
    }
  }
  void OnUpdateFileSave(CCmdUI* ui) { ui->Enable(IsModified()); }
  void OnFileNew() { ++news; }

  std::string text;
  int deletes = 0;
  int news = 0;
  bool failStore = false;

  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTextDoc, CDocument)

BEGIN_MESSAGE_MAP(CTextDoc, CDocument)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

class CLogView : public CView {
  DECLARE_DYNAMIC(CLogView)

 public:
  void OnUpdate(CView* sender, LPARAM hint, CObject*) override {
    log << (sender == nullptr ? "-" : "v") << hint << ";";
  }
  void OnEditCopy() { ++copies; }
  void OnEditRange(UINT id) { lastRangeId = id; }
  BOOL OnEditEx(UINT) { return passOn ? FALSE : TRUE; }
  void OnUpdateEditCopy(CCmdUI* ui) {
    ui->SetCheck(1);
    if (continueRouting) ui->ContinueRouting();
  }
  std::stringstream log;
  int copies = 0;
  UINT lastRangeId = 0;
  bool passOn = false;
  bool continueRouting = false;

  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CLogView, CView)

BEGIN_MESSAGE_MAP(CLogView, CView)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND_RANGE(0x8000, 0x8010, OnEditRange)
ON_COMMAND_EX(ID_EDIT_CUT, OnEditEx)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
END_MESSAGE_MAP()

// A folder of its own for each test's files.
class DocumentFiles : public FolderTest {};

}  // namespace

TEST(RuntimeClass, KindsAndDynamicCreation) {
  EXPECT_TRUE(RUNTIME_CLASS(CTextDoc)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(RUNTIME_CLASS(CDocument)->IsDerivedFrom(RUNTIME_CLASS(CTextDoc)));
  EXPECT_STREQ(RUNTIME_CLASS(CTextDoc)->m_lpszClassName, "CTextDoc");
  EXPECT_EQ(RUNTIME_CLASS(CTextDoc)->m_wSchema, 0xFFFFu);

  CObject* made = RUNTIME_CLASS(CTextDoc)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDocument)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CView)));
  EXPECT_NE(DYNAMIC_DOWNCAST(CTextDoc, made), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CView, made), nullptr);
  delete made;
  // Without dynamic creation there is nothing to make.
  EXPECT_EQ(RUNTIME_CLASS(CLogView)->CreateObject(), nullptr);
}

TEST(CommandRouting, ViewThenDocumentWithEverySignature) {
  CTextDoc doc;
  CLogView view;
  doc.AddView(&view);

  EXPECT_TRUE(view.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(view.copies, 1);
  EXPECT_TRUE(view.OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr));  // routed to the document
  EXPECT_EQ(doc.news, 1);
  EXPECT_TRUE(view.OnCmdMsg(0x8004, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(view.lastRangeId, 0x8004u);
  EXPECT_FALSE(view.OnCmdMsg(0x8011, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(view.OnCmdMsg(ID_EDIT_CUT, CN_COMMAND, nullptr, nullptr));
  view.passOn = true;  // an extended handler that declines
  EXPECT_FALSE(view.OnCmdMsg(ID_EDIT_CUT, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(doc.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));  // never routed back up

  AFX_CMDHANDLERINFO info = {nullptr, nullptr};
  EXPECT_TRUE(view.OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &doc);
  EXPECT_EQ(doc.news, 1);  // asking for the handler does not call it
}

TEST(CommandRouting, UpdateHandlersAndTheSaveCommand) {
  CTextDoc doc;
  CLogView view;
  doc.AddView(&view);

  CCmdUI save;
  save.m_nID = ID_FILE_SAVE;
  EXPECT_TRUE(save.DoUpdate(&view, TRUE));
  EXPECT_FALSE(save.m_bEnabled);
  doc.SetModifiedFlag();
  EXPECT_TRUE(save.DoUpdate(&view, TRUE));
  EXPECT_TRUE(save.m_bEnabled);
  doc.SetModifiedFlag(FALSE);
  save.DoUpdate(&doc, FALSE);
  EXPECT_FALSE(save.m_bEnabled);

  // No update handler: enabled exactly when some target handles the command.
  CCmdUI cut;
  cut.m_nID = ID_EDIT_CUT;
  EXPECT_FALSE(cut.DoUpdate(&view, TRUE));
  EXPECT_TRUE(cut.m_bEnabled);
  CCmdUI paste;
  paste.m_nID = ID_EDIT_PASTE;
  EXPECT_FALSE(paste.DoUpdate(&view, TRUE));
  EXPECT_FALSE(paste.m_bEnabled);
  CCmdUI pasteKept;
  pasteKept.m_nID = ID_EDIT_PASTE;
  pasteKept.DoUpdate(&view, FALSE);
  EXPECT_TRUE(pasteKept.m_bEnabled);

  // A handler that continues routing counts as not handled.
  CCmdUI copy;
  copy.m_nID = ID_EDIT_COPY;
  EXPECT_TRUE(copy.DoUpdate(&view, TRUE));
  EXPECT_EQ(copy.m_nCheck, 1);
  view.continueRouting = true;
  EXPECT_FALSE(copy.DoUpdate(&view, FALSE));
}

TEST(DocumentViews, ListOrderUpdatesAndAutoDelete) {
  CTextDoc doc;
  CLogView a, b, c;
  doc.AddView(&a);
  doc.AddView(&b);
  doc.AddView(&c);
  doc.AddView(&b);  // already there
  std::vector<CView*> order;
  for (POSITION pos = doc.GetFirstViewPosition(); pos != nullptr;) order.push_back(doc.GetNextView(pos));
  EXPECT_EQ(order, (std::vector<CView*>{&a, &b, &c}));
  EXPECT_EQ(b.GetDocument(), &doc);

  doc.UpdateAllViews(&b, 7);
  doc.UpdateAllViews(nullptr);
  EXPECT_EQ(a.log.str(), "v7;-0;");
  EXPECT_EQ(b.log.str(), "-0;");
  c.OnInitialUpdate();
  EXPECT_EQ(c.log.str(), "v7;-0;-0;");

  doc.RemoveView(&b);
  EXPECT_EQ(b.GetDocument(), nullptr);
  EXPECT_EQ(doc.GetViewCount(), 2);

  // An auto-delete document goes with its last view.
  auto* owned = new CTextDoc();
  owned->m_bAutoDelete = TRUE;
  {
    CLogView only;
    owned->AddView(&only);
    EXPECT_EQ(only.GetDocument(), owned);
  }  // the view leaves and the document deletes itself (ASan checks the rest)
}

TEST(DocumentNames, PathTitleAndModifiedFlag) {
  CTextDoc doc;
  EXPECT_FALSE(doc.IsModified());
  doc.SetModifiedFlag();
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(FALSE);
  EXPECT_FALSE(doc.IsModified());

  doc.SetPathName("/a/b/../c/./d.kql");
  EXPECT_EQ(doc.GetPathName(), "/a/c/d.kql");
  EXPECT_EQ(doc.GetTitle(), "d.kql");
  doc.SetPathName("rel.kql");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(doc.GetPathName(), std::string(cwd) + "/rel.kql");
  doc.SetTitle("x");
  EXPECT_EQ(doc.GetTitle(), "x");

  doc.SetModifiedFlag();
  doc.text = "abc";
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_EQ(doc.text, "");
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentFiles, OpenAndSaveThroughAnArchive) {
  PlatformScriptedMessageBoxes boxes;
  CTextDoc doc;
  std::string path = Path("a.kql");
  WriteWholeFile(path, "hello");
  doc.SetModifiedFlag();
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  EXPECT_EQ(doc.text, "hello");
  EXPECT_FALSE(doc.IsModified());

  // An empty file is not serialised at all.
  std::string empty = Path("empty.kql");
  WriteWholeFile(empty, "");
  doc.text = "left";
  ASSERT_TRUE(doc.OnOpenDocument(empty.c_str()));
  EXPECT_EQ(doc.text, "");

  doc.text = "saved text";
  doc.SetModifiedFlag();
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  EXPECT_EQ(ReadWholeFile(path), "saved text");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(DocumentFiles, FailuresAreReportedAndLeaveTheFileAlone) {
  PlatformScriptedMessageBoxes boxes;
  CTextDoc doc;
  std::string path = Path("a.kql");

  // A missing file: reported, contents untouched, the flag as it was.
  doc.text = "keep";
  doc.SetModifiedFlag();
  EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
  EXPECT_EQ(doc.text, "keep");
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_NE(Utf8(boxes.m_boxes[0].text).find("找不到"), std::string::npos);
  EXPECT_NE(boxes.m_boxes[0].text.find(path), std::string::npos);

  // A file that does not read as the document: contents deleted.
  WriteWholeFile(path, "bad");
  EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
  EXPECT_EQ(doc.text, "");
  ASSERT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_NE(Utf8(boxes.m_boxes[1].text).find("格式不正确"), std::string::npos);

  // A save that fails while writing leaves the old file and the flag.
  WriteWholeFile(path, "old");
  doc.text = "new";
  doc.SetModifiedFlag();
  doc.failStore = true;
  EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(boxes.m_boxes.size(), 3u);
  EXPECT_NE(Utf8(boxes.m_boxes[2].text).find("磁盘已满"), std::string::npos);
  doc.failStore = false;

  // A file that cannot be created: the invalid-file-name text.
  std::string nowhere = Path("no/such/folder.kql");
  EXPECT_FALSE(doc.OnSaveDocument(nowhere.c_str()));
  ASSERT_EQ(boxes.m_boxes.size(), 4u);
  EXPECT_EQ(boxes.m_boxes[3].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));

  // Only a save that could not even start falls back to 61696.
  std::string text;
  AfxFormatString1(text, AFX_IDP_INVALID_FILENAME, "x");
  EXPECT_EQ(Utf8(text), "无效的文件名。");
  EXPECT_EQ(Utf8(AfxLoadFrameworkString(AFX_IDP_FAILED_TO_SAVE_DOC)), "保存文档失败。");
  EXPECT_EQ(Utf8(AfxLoadFrameworkString(AFX_IDP_FAILED_TO_CREATE_DOC)), "建立空文档失败。");
}

TEST_F(DocumentFiles, SaveModifiedAndFileSave) {
  PlatformScriptedMessageBoxes boxes;
  CTextDoc doc;
  EXPECT_TRUE(doc.SaveModified());  // not modified: nobody is asked
  EXPECT_TRUE(boxes.m_boxes.empty());

  std::string path = Path("d.kql");
  WriteWholeFile(path, "");
  doc.SetPathName(path.c_str());
  doc.text = "typed";
  doc.SetModifiedFlag();
  boxes.Answer(IDCANCEL);
  EXPECT_FALSE(doc.SaveModified());
  boxes.Answer(IDNO);
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_EQ(ReadWholeFile(path), "");
  boxes.Answer(IDYES);
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_EQ(ReadWholeFile(path), "typed");
  EXPECT_FALSE(doc.IsModified());
  ASSERT_EQ(boxes.m_boxes.size(), 3u);
  EXPECT_EQ(boxes.m_boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
  EXPECT_NE(boxes.m_boxes[0].text.find("d.kql"), std::string::npos);

  // The Save command writes the document's file; a read-only or missing file
  // would need a new name, and there is no dialog to ask for one.
  doc.text = "again";
  EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(ReadWholeFile(path), "again");
  chmod(path.c_str(), 0444);
  if (access(path.c_str(), W_OK) != 0) {  // not when the tests run as root
    doc.text = "refused";
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(ReadWholeFile(path), "again");
  }
  chmod(path.c_str(), 0644);
  doc.SetPathName(Path("missing.kql").c_str());
  EXPECT_FALSE(doc.DoFileSave());
  EXPECT_FALSE(doc.DoSave(nullptr));
  EXPECT_EQ(boxes.m_boxes.size(), 3u);

  std::string other = Path("other.kql");
  EXPECT_TRUE(doc.DoSave(other.c_str(), FALSE));
  EXPECT_EQ(doc.GetPathName(), Path("missing.kql"));
  EXPECT_TRUE(doc.DoSave(other.c_str()));
  EXPECT_EQ(doc.GetPathName(), other);
  EXPECT_EQ(doc.GetTitle(), "other.kql");
}
