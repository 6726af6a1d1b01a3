// Radio groups in a dialog, the file open that waits for a file, and the
// breadth-first file search.
#include "pellax/winfuncs.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "testing/FolderTest.h"
#include "testing/TempFolder.h"

namespace {

// ---- Radio groups ----------------------------------------------------------------------

const RECT kRect{0, 0, 20, 10};

// A dialog of radio buttons 100, 102, 103 and 104 with a static text 101
// between the first two; 100 and 104 start checked with the tab stop.
class RadioDialog {
 public:
  // The child ids run from 100 to 104 with the static 101 among them, so a walk from a first id to
  // a last one crosses a control that is not a radio button.
  RadioDialog() {
    dialog_.Create("#32770", "radio", WS_POPUP, kRect, nullptr, 0);
    b100_.Create("Button", "a", WS_CHILD | BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, kRect, &dialog_, 100);
    text_.Create("Static", "t", WS_CHILD | WS_TABSTOP, kRect, &dialog_, 101);
    b102_.Create("Button", "b", WS_CHILD | BS_RADIOBUTTON, kRect, &dialog_, 102);
    b103_.Create("button", "c", WS_CHILD | BS_RADIOBUTTON, kRect, &dialog_, 103);  // any case
    b104_.Create("Button", "d", WS_CHILD | BS_RADIOBUTTON | WS_TABSTOP, kRect, &dialog_, 104);
    b100_.SetCheck(BST_CHECKED);
    b104_.SetCheck(BST_CHECKED);
  }
  HWND Handle() const { return dialog_.GetSafeHwnd(); }
  // Each button as "c" (checked) or "-", then "t" for the tab stop or "-".
  std::string State() const {
    std::string s;
    // Only the four buttons are listed here; the static text is reported after them by its tab
    // stop alone, since it has no check state.
    for (const CButton* b : {&b100_, &b102_, &b103_, &b104_}) {
      s += b->GetCheck() == BST_CHECKED ? 'c' : '-';
      s += (b->GetStyle() & WS_TABSTOP) ? 't' : '-';
      s += ' ';
    }
    s += (text_.GetStyle() & WS_TABSTOP) ? "text:t" : "text:-";
    return s;
  }

 private:
  CWnd dialog_;
  CButton b100_;
  CWnd text_;
  CButton b102_, b103_, b104_;
};

TEST(CheckRadioButtonEx, SetsExactlyTheSelectedButtonOfTheGroup) {
  // In the expected states the tab stop moves with the check inside the group: selecting 102 takes
  // it from 100, and with 999 no button in 100..103 keeps one. Button 104, outside a 100..103
  // group, and the static text keep theirs.
  const std::string untouched = "ct -- -- ct text:t";
  struct Case {
    int first, last, selected;
    std::string state;
  } cases[] = {
      {100, 103, 102, "-- ct -- ct text:t"},  // the static text between is left alone
      {100, 103, 100, "ct -- -- ct text:t"},
      {100, 103, 103, "-- -- ct ct text:t"},
      {100, 103, 999, "-- -- -- ct text:t"},  // no such item: every button unchecked
      {100, 103, 104, "-- -- -- ct text:t"},  // selected outside the group
      {102, 102, 102, "ct ct -- ct text:t"},  // a group of one
      {102, 100, 103, "ct -- ct -- text:t"},  // last before first: the walk ends at the last item
      {999, 103, 102, untouched},             // no first item: nothing changes
      {100, 999, 102, untouched},             // no last item: nothing changes
  };
  for (const Case& c : cases) {
    // A new dialog is built for each case, so no case inherits the checks another left behind.
    RadioDialog d;
    CheckRadioButtonEx(d.Handle(), c.first, c.last, c.selected);
    EXPECT_EQ(d.State(), c.state) << c.first << ".." << c.last << " selecting " << c.selected;
  }
  CheckRadioButtonEx(nullptr, 100, 103, 102);  // no dialog: nothing happens
}

// ---- Device contexts -------------------------------------------------------------------

TEST(GetWindowFromDC, GivesTheWindowOfItsOwnDcOnly) {
  CWnd window;
  window.Create("Static", "w", WS_POPUP, kRect, nullptr, 0);
  // A DC taken from a window maps back to that window. A memory DC, the screen DC from
  // GetDC(nullptr) and a null handle have no window and give null.
  HDC own = GetDC(window.GetSafeHwnd());
  EXPECT_EQ(GetWindowFromDC(own), window.GetSafeHwnd());
  ReleaseDC(window.GetSafeHwnd(), own);
  HDC memory = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetWindowFromDC(memory), nullptr);
  EXPECT_EQ(GetWindowFromDC(screen), nullptr);
  EXPECT_EQ(GetWindowFromDC(nullptr), nullptr);
  // Each DC is given back the way it was obtained: ReleaseDC for those from GetDC, DeleteDC for
  // the one from CreateCompatibleDC.
  ReleaseDC(nullptr, screen);
  DeleteDC(memory);
}

// POINT has no equality operator, so points are compared field by field.
bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(PointConversions, FollowTheDcsOriginAndScale) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 10, -10, nullptr);
  SetWindowOrgEx(dc, 2, 0, nullptr);
  SetViewportOrgEx(dc, 50, 60, nullptr);
  // With window extent 1x1, viewport extent 10x-10, window origin (2,0) and viewport origin
  // (50,60), logical (3,1) maps to x = (3-2)*10+50 = 60 and y = (1-0)*-10+60 = 50.
  EXPECT_TRUE(Same(LPtoDP(dc, POINT{3, 1}), POINT{60, 50}));
  EXPECT_TRUE(Same(DPtoLP(dc, POINT{60, 50}), POINT{3, 1}));
  // Backwards, (64,56) gives x = (64-50)/10+2 = 3.4 and y = (56-60)/-10 = 0.4, each rounded to the
  // nearest whole unit.
  EXPECT_TRUE(Same(DPtoLP(dc, POINT{64, 56}), POINT{3, 0})) << "0.4 of a unit rounds to none";
  struct Case {
    tagDPOINT logical;
    POINT device;
  } cases[] = {
      {{3.4, 1.0}, {60, 50}},   // rounded first: 3, not 3.4 scaled to 64
      {{2.5, -0.5}, {60, 70}},  // halves away from zero: 3 and -1
      {{-2.5, 0.49}, {0, 60}},
  };
  // Each double point is rounded to whole logical units before the mapping. (-2.5, 0.49) becomes
  // (-3, 0), so x = (-3-2)*10+50 = 0 and y stays 60.
  for (const Case& c : cases)
    EXPECT_TRUE(Same(LPtoDP(dc, c.logical), c.device)) << c.logical.x << ", " << c.logical.y;
  DeleteDC(dc);

  // No DC: the point comes back as it was.
  EXPECT_TRUE(Same(LPtoDP(nullptr, POINT{7, -7}), POINT{7, -7}));
  EXPECT_TRUE(Same(DPtoLP(nullptr, POINT{7, -7}), POINT{7, -7}));
  // The double overload still rounds when there is no DC: 6.5 and -6.5 go to 7 and -7.
  EXPECT_TRUE(Same(LPtoDP(nullptr, tagDPOINT{6.5, -6.5}), POINT{7, -7}));
}

// ---- Waiting for a file -------------------------------------------------------------------

class OpenFileAndWaitTest : public testsupport::FolderTest {
 protected:
  // Every test starts with held.dat present and holding data, inside the fixture's folder.
  void SetUp() override {
    FolderTest::SetUp();
    path_ = Path("held.dat");
    testsupport::WriteWholeFile(path_, "data");
  }
  std::string path_;
};

// Each case is read as tries on the test clock. Released at 250 with retries of 100, the tries at
// 0, 100 and 200 fail and the one at 300 opens after three sleeps. Never released with a time-out
// of 250, the third sleep is cut to 50, so the wait ends exactly at 250.
TEST_F(OpenFileAndWaitTest, RetriesOnTheClockUntilTheFileIsFreeOrTimeRunsOut) {
  // An all-ones release time marks a case in which the holder never closes the file.
  const DWORD kNever = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    DWORD start, timeout, retry, releaseAfter;
    int result;
    std::vector<DWORD> sleeps;
    DWORD elapsed;
  } cases[] = {
      {"released after 250 ms", 0, 1000, 100, 250, 1, {100, 100, 100}, 300},
      {"released before the first retry", 0, 1000, 100, 30, 1, {100}, 100},
      {"never released", 0, 250, 100, kNever, 0, {100, 100, 50}, 250},  // the last sleep stops at the time-out
      {"retry longer than the time-out", 0, 70, 500, kNever, 0, {70}, 70},
      {"a time-out of 0 tries once", 0, 0, 100, 0, 0, {}, 0},
      {"a retry of 0 waits 1 ms", 0, 3, 0, kNever, 0, {1, 1, 1}, 3},
      {"start just before the wrap, released", 0xFFFFFF9Cu, 1000, 100, 150, 1, {100, 100}, 200},
      {"start just before the wrap, never released", 0xFFFFFF9Cu, 300, 100, kNever, 0, {100, 100, 100}, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto holder = std::make_unique<CFile>();
    // The holder opens the file exclusively, so the shared-read open under test meets a sharing
    // violation until the holder closes it. That close is scheduled on the test clock at the
    // case's release time.
    ASSERT_TRUE(holder->Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));
    PlatformTestClock clock(c.start);
    if (c.releaseAfter != kNever) clock.After(c.releaseAfter, [&] { holder->Close(); });

    CFile file;
    CFileException error;
    EXPECT_EQ(OpenFileAndWait(file, path_.c_str(), CFile::modeRead | CFile::shareDenyNone, &error, c.timeout,
                              c.retry),
              c.result);
    // The target file is open exactly when 1 came back. On a time-out the exception must record
    // the sharing violation as its cause.
    EXPECT_EQ(file.IsOpen(), c.result == 1);
    if (c.result == 0) {
      EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    }
    // Sleeps must match one by one, so the order and length of every wait is checked. This
    // includes a shortened last one and the 1 ms used for a retry of 0.
    EXPECT_EQ(clock.Sleeps(), c.sleeps);
    EXPECT_EQ(clock.Elapsed(), c.elapsed);
    // The two wrap cases start 100 ticks before the 32-bit tick count wraps, so elapsed time has
    // to be taken across the wrap; the tick count must equal start plus elapsed modulo 2^32.
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>(c.start + c.elapsed));
  }
}

TEST_F(OpenFileAndWaitTest, WaitsForAFileToAppear) {
  const std::string later = Path("later.dat");
  PlatformTestClock clock(0);
  // The file is written at 120 on the test clock. With retries of 50, the tries at 0, 50 and 100
  // find nothing and the one at 150 opens it.
  clock.After(120, [&] { testsupport::WriteWholeFile(later, "x"); });
  CFile file;
  EXPECT_EQ(OpenFileAndWait(file, later.c_str(), CFile::modeRead, nullptr, 1000, 50), 1);
  EXPECT_EQ(clock.Elapsed(), 150u);
}

// An already open CFile or a null path both return 0 before any sleep, and the open file keeps its
// path.
TEST_F(OpenFileAndWaitTest, OpenFileOrNullPathGiveZeroAtOnce) {
  PlatformTestClock clock(0);
  CFile file;
  ASSERT_TRUE(file.Open(path_.c_str(), CFile::modeRead));
  EXPECT_EQ(OpenFileAndWait(file, Path("other").c_str(), CFile::modeRead, nullptr, 1000, 10), 0);
  EXPECT_EQ(file.GetFilePath(), path_) << "the open file is left as it was";
  CFile closed;
  EXPECT_EQ(OpenFileAndWait(closed, nullptr, CFile::modeRead, nullptr, 1000, 10), 0);
  EXPECT_TRUE(clock.Sleeps().empty());
}

// CPU time used by the calling thread, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// On the real clock the wait must last at least the 200 ms time-out while the thread spends under
// 100 ms of processor time, which tells sleeping apart from busy polling.
TEST_F(OpenFileAndWaitTest, TheRealClockSleepsInsteadOfPolling) {
  CFile holder;
  ASSERT_TRUE(holder.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));
  const DWORD start = GetTickCount();
  const double cpu = ThreadCpuMs();
  CFile file;
  EXPECT_EQ(OpenFileAndWait(file, path_.c_str(), CFile::modeRead, nullptr, 200, 20), 0);
  EXPECT_GE(GetTickCount() - start, 200u);
  EXPECT_LT(ThreadCpuMs() - cpu, 100.0) << "waiting must not keep the processor busy";
}

// ---- File search ---------------------------------------------------------------------------

class SearchFileNameTest : public testsupport::FolderTest {
 protected:
  // Builds a tree with matching files at several depths, a folder named like a match, a symbolic
  // link from Sub1 back to the top folder and a chain of three long folder names.
  void SetUp() override {
    FolderTest::SetUp();
    for (const char* f : {"a.txt", "B.TXT", "c.dat"}) File(f);
    Folder("dir.txt");  // a folder whose name matches: never a result
    Folder("sub0");
    File("sub0/z.txt");
    Folder("Sub1");
    File("Sub1/x.txt");
    Folder("Sub1/Deep");
    File("Sub1/Deep/y.TXT");
    ASSERT_EQ(symlink("..", Path("Sub1/loop").c_str()), 0);  // back to the top
    // Three folders of 200 characters: their file's path is past 600.
    longPath_ = dir_;
    for (char c : {'L', 'M', 'N'}) {
      // Each level adds a slash and 200 characters, so the three levels alone add 603 characters
      // to the folder path.
      longPath_ += "/" + std::string(1, c) + std::string(199, 'x');
      ASSERT_EQ(mkdir(longPath_.c_str(), 0755), 0);
    }
    longPath_ += "/end.txt";
    testsupport::WriteWholeFile(longPath_, "x");
  }
  void File(const std::string& name) { testsupport::WriteWholeFile(Path(name), "x"); }
  void Folder(const std::string& name) { ASSERT_EQ(mkdir(Path(name).c_str(), 0755), 0); }

  // Runs SearchFileName into a fresh array and hands back its return value through `result`. The
  // found paths are copied in order into a vector for comparison.
  std::vector<std::string> Search(const std::string& dir, const char* pattern, BOOL recurse, int* result) {
    CStringArrayEx found;
    *result = SearchFileName(dir.c_str(), pattern, recurse, found);
    std::vector<std::string> out;
    for (int i = 0; i < found.GetTotalStringNum(); ++i) out.push_back(found.GetTempString(i));
    return out;
  }

  std::string longPath_;
};

// The recursive *.txt case shows the breadth-first order: the top folder's files first, then sub0
// and Sub1 one level down, then Sub1/Deep, then end.txt four levels down. Matching ignores case
// (B.TXT, y.TXT), and the folder dir.txt is never listed.
TEST_F(SearchFileNameTest, ListsFilesBreadthFirstInTheSearchOrder) {
  using Paths = std::vector<std::string>;
  struct Case {
    std::string dir;
    const char* pattern;
    BOOL recurse;
    Paths paths;
  } cases[] = {
      {dir_, "*.txt", TRUE,
       {Path("a.txt"), Path("B.TXT"), Path("sub0/z.txt"), Path("Sub1/x.txt"), Path("Sub1/Deep/y.TXT"), longPath_}},
      {dir_, "*.txt", FALSE, {Path("a.txt"), Path("B.TXT")}},
      {dir_ + "/", "?.TXT", FALSE, {Path("a.txt"), Path("B.TXT")}},  // one '/' between
      {dir_, "*.*", FALSE, {Path("a.txt"), Path("B.TXT"), Path("c.dat")}},
      {dir_, "*.DAT", TRUE, {Path("c.dat")}},
      {Path("Sub1"), "*", TRUE, {Path("Sub1/x.txt"), Path("Sub1/Deep/y.TXT"), Path("Sub1/loop/a.txt"),
                                 Path("Sub1/loop/B.TXT"), Path("Sub1/loop/c.dat"), Path("Sub1/loop/sub0/z.txt"),
                                 Path("Sub1/loop") + longPath_.substr(dir_.size())}},
  };
  // From Sub1 the search follows the loop link into the top folder once. The expected list has
  // nothing under loop/Sub1, so the search does not come back into Sub1 through it.
  for (const Case& c : cases) {
    int result = 0;
    EXPECT_EQ(Search(c.dir, c.pattern, c.recurse, &result), c.paths) << c.dir << " " << c.pattern;
    EXPECT_EQ(result, 1);
  }
}

// The array starts with one entry. A missing folder or a file path returns 1 and adds nothing, and
// a null folder or pattern returns 0. Afterwards the entry is still the only one, so results are
// appended rather than replacing what was there.
TEST_F(SearchFileNameTest, MissingFolderAddsNothingAndNullTextsFail) {
  CStringArrayEx found;
  found.AppendString("kept");
  EXPECT_EQ(SearchFileName(Path("missing").c_str(), "*.*", TRUE, found), 1);
  EXPECT_EQ(SearchFileName(Path("a.txt").c_str(), "*.*", TRUE, found), 1);  // a file is no folder
  EXPECT_EQ(SearchFileName(nullptr, "*.*", TRUE, found), 0);
  EXPECT_EQ(SearchFileName(dir_.c_str(), nullptr, TRUE, found), 0);
  ASSERT_EQ(found.GetTotalStringNum(), 1);
  EXPECT_STREQ(found.GetTempString(0), "kept");
}

}  // namespace
