// The common file dialog: what it asks its driver and what it makes of the
// answer.
#include "platform/filedialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "testing/FolderTest.h"

namespace {

// Four description and pattern pairs separated by '|' and closed by "||". Filter indexes count
// from 1, so index 3 is "Both" with two patterns and index 4, "All", has only "*.*".
const char kFilter[] = "Tessin (*.kql)|*.kql|Text (*.txt)|*.txt|Both (*.wqx;*.xml)|*.wqx;*.xml|All|*.*||";

class FileDialogTest : public testsupport::FolderTest {
 protected:
  void Touch(const std::string& name) { std::ofstream(Path(name)) << "x"; }
  PlatformScriptedFileDialogs m_dialogs;
  PlatformScriptedMessageBoxes m_boxes;
};

TEST_F(FileDialogTest, RequestCarriesTheDialogsSettings) {
  CFileDialog dialog(FALSE, "kql", "*.kql", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
  // The index is set after construction and must still reach the driver's request, as checked
  // below.
  dialog.m_ofn.nFilterIndex = 2;
  // The scripted driver answers its next request by cancelling.
  m_dialogs.Cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(m_dialogs.m_requests.size(), 1u);
  const PlatformFileDialogRequest& r = m_dialogs.m_requests[0];
  EXPECT_FALSE(r.open);
  EXPECT_EQ(r.owner, nullptr);
  EXPECT_EQ(r.defaultExt, "kql");
  EXPECT_EQ(r.initialName, "*.kql");
  EXPECT_EQ(r.filterIndex, 2u);
  EXPECT_EQ(r.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
            static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  ASSERT_EQ(r.filters.size(), 4u);
  EXPECT_EQ(r.filters[2].first, "Both (*.wqx;*.xml)");
  EXPECT_EQ(r.filters[2].second, "*.wqx;*.xml");
  // A cancel leaves the path empty and sets no extended error, so it counts as a choice not made
  // rather than a failure.
  EXPECT_EQ(dialog.GetPathName(), "");
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, ChosenNamesBecomePaths) {
  // Each case scripts one chosen name and the filter picked with it, then checks the resulting
  // path, the index written back into m_ofn and the parts of the name.
  struct Case {
    const char* chosen;  // relative to the test folder unless absolute
    DWORD filter;        // 0: the dialog's own
    const char* path;    // relative to the test folder
    DWORD index;
    const char* ext;
  } cases[] = {
      {"a.kql", 0, "a.kql", 1, "kql"},
      {"notes", 2, "notes.txt", 2, "txt"},      // the filter's extension
      {"notes", 3, "notes.wqx", 3, "wqx"},      // the first of its patterns
      {"notes", 4, "notes.kql", 4, "kql"},      // "*.*" gives none: the default
      {"notes.TXT", 1, "notes.TXT", 1, "TXT"},  // an extension of its own stays
      {"notes", 9, "notes.kql", 1, "kql"},      // an index past the list reads as the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    CFileDialog dialog(FALSE, "kql", "*.kql", OFN_HIDEREADONLY, kFilter);
    // A relative choice is resolved against the initial folder, which is why expected paths go
    // through Path().
    dialog.m_ofn.lpstrInitialDir = dir_.c_str();
    // For "notes" with filter 3, the list "*.wqx;*.xml" supplies its first extension, giving
    // notes.wqx. With filter 9, which is past the four entries, index 1 is used and "kql" is
    // appended.
    m_dialogs.Choose(c.chosen, c.filter);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), Path(c.path));
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, c.index);
    EXPECT_EQ(dialog.GetFileExt(), c.ext);
    EXPECT_EQ(dialog.GetFileName(), c.path);
    // The title is the file name up to its last dot, so "notes.wqx" gives "notes".
    EXPECT_EQ(dialog.GetFileTitle(), std::string(c.path).substr(0, std::string(c.path).rfind('.')));
  }
}

TEST_F(FileDialogTest, ExistingFileIsAskedAboutBeforeItIsReplaced) {
  Touch("old.kql");
  CFileDialog dialog(FALSE, "kql", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
  // Two choices and two answers are queued. No sends the dialog back to the driver for the second
  // choice, and Yes accepts that one.
  m_dialogs.Choose(Path("old.kql"));
  m_dialogs.Choose(Path("old.kql"));
  m_boxes.Answer(IDNO);
  m_boxes.Answer(IDYES);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(m_dialogs.m_requests.size(), 2u);  // No asked the user again
  ASSERT_EQ(m_boxes.m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes.m_boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  // The box text is in code page 936 and is converted to UTF-8 for the comparison; it begins with
  // the full chosen path.
  EXPECT_EQ(PlatformCodePageToUtf8(m_boxes.m_boxes[0].text, 936), Path("old.kql") + " 已存在。\n要替换它吗？");
  EXPECT_EQ(dialog.GetPathName(), Path("old.kql"));

  // Without the flag nothing is asked; a new name is not asked about.
  CFileDialog quiet(FALSE, "kql", nullptr, OFN_HIDEREADONLY, kFilter);
  m_dialogs.Choose(Path("old.kql"));
  EXPECT_EQ(quiet.DoModal(), IDOK);
  CFileDialog fresh(FALSE, "kql", nullptr, OFN_OVERWRITEPROMPT, kFilter);
  m_dialogs.Choose(Path("new"));
  EXPECT_EQ(fresh.DoModal(), IDOK);
  // Neither the unflagged dialog nor the new name raised a box, so the count is still two.
  EXPECT_EQ(m_boxes.m_boxes.size(), 2u);

  // No, and then the user goes: cancelled.
  CFileDialog refused(FALSE, "kql", nullptr, OFN_OVERWRITEPROMPT, kFilter);
  // Only one choice is queued, so after No the driver's next request ends in a cancel and no path
  // is kept.
  m_dialogs.Choose(Path("old.kql"));
  m_boxes.Answer(IDNO);
  EXPECT_EQ(refused.DoModal(), IDCANCEL);
  EXPECT_EQ(refused.GetPathName(), "");
}

TEST_F(FileDialogTest, OpenModeTellsOfMissingFilesAndFolders) {
  Touch("there.txt");
  CFileDialog dialog(TRUE, "kql", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, kFilter);
  // The first choice names a missing folder and the second a missing file, and each is rejected
  // with an OK box. The third exists and is accepted.
  m_dialogs.Choose(Path("nofolder/x.txt"));
  m_dialogs.Choose(Path("missing.txt"));
  m_dialogs.Choose(Path("there.txt"));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), Path("there.txt"));
  ASSERT_EQ(m_boxes.m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes.m_boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  EXPECT_TRUE(m_dialogs.m_requests[0].open);
}

TEST_F(FileDialogTest, NoDriverCancelsAndShortBufferFails) {
  {
    // Setting a driver returns the previous one, which must be restored so the scripted driver
    // still serves later tests.
    PlatformFileDialogDriver* saved = PlatformSetFileDialogDriver(nullptr);
    CFileDialog dialog(TRUE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    PlatformSetFileDialogDriver(saved);
  }
  char small[8] = "";
  // The raw API is called with a zeroed structure and only an 8-byte buffer.
  OPENFILENAMEA ofn{};
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  m_dialogs.Choose("/tmp/a-long-name.kql");
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // When the buffer is too small, its first byte holds the size needed: "/tmp/a-long-name.kql" is
  // 20 characters, plus the terminator that makes 21.
  EXPECT_EQ(static_cast<unsigned char>(small[0]), 21u);  // the room it needs
}

}  // namespace
