#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "JournalBytes.h"
#include "kesmo/EditHistory.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "testing/FaultLoop.h"
#include "testing/FolderTest.h"

namespace {

using namespace testsupport;

// Takes a text block handed out by the history and frees it.
std::string Take(HGLOBAL block, DWORD length) {
  if (!block) return "<null>";
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string s(p, length);
  EXPECT_EQ(p[length], '\0') << "a handed-out text is zero-terminated";
  GlobalUnlock(block);
  GlobalFree(block);
  return s;
}

std::string Apply(const CChangeList& list, int split, const std::string& text) {
  HGLOBAL out = nullptr;
  DWORD length = 0;
  if (!list.Apply(text.data(), DWORD(text.size()), out, length, split)) return "<does not apply>";
  return Take(out, length);
}

// Each test works in a folder of its own, on the document "doc.kql" there.
class EditHistoryTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    doc_ = dir_ + "/doc.kql";
    history_.SetDocPath(doc_.c_str());
  }

  std::string Side(const char* ext) const { return dir_ + "/doc." + ext; }
  // The names of the files in the folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    if (DIR* dp = opendir(dir_.c_str())) {
      while (dirent* e = readdir(dp))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
      closedir(dp);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // An edit as the document journals it: the removed text before the
  // change, the length of the inserted text after it.
  void Edit(std::string& text, size_t at, size_t removed, const std::string& inserted) {
    if (removed) {
      ASSERT_TRUE(history_.AppendJournal(2, DWORD(at), text.data() + at, DWORD(removed)));
    }
    text.replace(at, removed, inserted);
    if (!inserted.empty()) {
      ASSERT_TRUE(history_.AppendJournal(1, DWORD(at), nullptr, DWORD(inserted.size())));
    }
  }
  // A save: the document file, then the consolidation.
  void Save(const std::string& text) {
    WriteWholeFile(doc_, text);
    ASSERT_TRUE(history_.CommitJournal(text.data(), DWORD(text.size())));
  }
  // A stored version.
  BOOL Store(const std::string& text, const std::string& remark = "", std::vector<DWORD> marks = {}) {
    CVersionInfo info;
    info.m_time = 0x5F000000u + unsigned(remark.size());
    info.m_strAuthor = "editor";
    info.m_strRemark = remark;
    if (!history_.CommitJournal(text.data(), DWORD(text.size()))) return FALSE;
    return history_.AddVersion(info, text.data(), DWORD(text.size()), marks);
  }
  std::string VersionText(int v) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    if (!history_.GetVersionText(v, block, length)) return "<failed>";
    return Take(block, length);
  }

  std::string doc_;
  CEditHistory history_;
};

TEST_F(EditHistoryTest, SideFilesAreNamedAfterTheDocumentInLowerCase) {
  EXPECT_EQ(history_.GetJournalPath(), Side("hi2"));
  EXPECT_EQ(history_.GetChangesPath(), Side("hi1"));
  EXPECT_EQ(history_.GetVersionPath(), Side("his"));
  EXPECT_EQ(CEditHistory::SideFilePath("/a.b/notes", "his"), "/a.b/notes.his");

  EXPECT_FALSE(HistoryFileExists(doc_.c_str()));
  WriteWholeFile(Side("his"), "");
  EXPECT_TRUE(HistoryFileExists(doc_.c_str()));
  EXPECT_FALSE(HistoryFileExists(""));
  EXPECT_FALSE(HistoryFileExists(nullptr));
}

TEST_F(EditHistoryTest, ADocumentWithoutPathTouchesNoSideFile) {
  CEditHistory none;
  none.SetDocPath("");
  std::string text = "abc";
  EXPECT_FALSE(none.AppendJournal(1, 0, nullptr, 3));
  EXPECT_FALSE(none.CommitJournal(text.data(), 3));
  EXPECT_FALSE(none.AddVersion(CVersionInfo(), text.data(), 3, {}));
  std::vector<CVersionInfo> list;
  EXPECT_FALSE(none.GetVersionList(list));
  EXPECT_TRUE(Names().empty());
}

TEST_F(EditHistoryTest, JournalAfterTypingAndDeletingIsByteExact) {
  std::string text = "hello";
  Edit(text, 5, 0, "!!");        // typing two characters at the end
  Edit(text, 1, 2, "");          // deleting "el"
  Edit(text, 0, 1, std::string("\x0E\0\x0F", 3));  // an escape with a zero byte replaces "h"
  EXPECT_EQ(ReadWholeFile(Side("hi2")), List({DeleteRec(5, 2), InsertRec(1, "el"), InsertRec(0, "h"), DeleteRec(0, 3)}));
}

TEST_F(EditHistoryTest, ConsolidationOnSaveIsByteExact) {
  std::string text = "abxycd";
  Edit(text, 2, 2, "");  // "abcd"
  Save(text);
  const std::string block1 = D(1) + List({InsertRec(2, "xy")});
  EXPECT_EQ(ReadWholeFile(Side("hi1")), W(0x0100) + D(4) + D(unsigned(14 + block1.size())) + D(1) + block1 + "abcd");
  EXPECT_FALSE(PathExists(Side("hi2")));

  Edit(text, 4, 0, "ef");  // "abcdef"
  Save(text);
  const std::string block2 = D(0) + List({DeleteRec(4, 2)});
  EXPECT_EQ(ReadWholeFile(Side("hi1")),
            W(0x0100) + D(6) + D(unsigned(14 + block1.size() + block2.size())) + D(2) + block1 + block2 + "abcdef");
  EXPECT_FALSE(PathExists(Side("hi2")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"doc.hi1", "doc.kql"})) << "no temporary file is left behind";
}

TEST_F(EditHistoryTest, TypingAndDeletingAgainLeavesTheJournalAndWritesNoBlock) {
  std::string text = "abc";
  Edit(text, 1, 0, "q");
  Edit(text, 1, 1, "");
  const std::string journal = ReadWholeFile(Side("hi2"));
  EXPECT_TRUE(history_.CommitJournal(text.data(), DWORD(text.size()))) << "an empty merge is a success";
  EXPECT_EQ(ReadWholeFile(Side("hi2")), journal);
  EXPECT_FALSE(PathExists(Side("hi1")));
}

TEST_F(EditHistoryTest, FirstVersionWithNoSideFilesIsByteExact) {
  CVersionInfo info;
  info.m_time = 0xF1020304u;  // past 2038: the time is an unsigned 32-bit value
  info.m_strAuthor = "me";
  std::string text("a\0c", 3);
  ASSERT_TRUE(history_.AddVersion(info, text.data(), 3, {1, 2}));
  const std::string block = D(2) + D(1) + D(2) + W(0x0100) + W(0) + D(0xF1020304u) + Str("me") + Str("") + D(0) + List({});
  const unsigned link1 = unsigned(14 + block.size());
  EXPECT_EQ(ReadWholeFile(Side("his")), W(0x0100) + D(3) + D(link1 + 4) + D(link1) + block + D(0xFFFFFFFF) + text);

  std::vector<CVersionInfo> list;
  ASSERT_TRUE(history_.GetVersionList(list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_time, 0xF1020304u);
  EXPECT_EQ(list[0].m_strAuthor, "me");
  EXPECT_EQ(VersionText(0), text) << "the last version's text is the stored text";
  EXPECT_EQ(VersionText(7), text);
  std::vector<DWORD> marks;
  ASSERT_TRUE(history_.GetVersionMarks(0, marks));
  EXPECT_EQ(marks, (std::vector<DWORD>{1, 2}));
  EXPECT_FALSE(history_.GetVersionMarks(1, marks));
}

TEST_F(EditHistoryTest, VersionsComeBackExactly) {
  std::mt19937 rng(12);
  std::string text = "The first text";
  std::vector<std::string> versions;
  ASSERT_TRUE(Store(text, "v0", {0, 3}));
  versions.push_back(text);
  auto randomText = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(rng() % 4 == 0 ? 0 : 'a' + rng() % 26);
    return s;
  };
  for (int v = 1; v < 8; ++v) {
    const int saves = v == 3 ? 0 : int(rng() % 3);  // version 3 has no edits since version 2
    for (int s = 0; s < saves || (v != 3 && s == 0); ++s) {
      for (int e = int(rng() % 6); e >= 0; --e) {
        const size_t at = rng() % (text.size() + 1);
        const size_t removed = std::min<size_t>(rng() % 4, text.size() - at);
        Edit(text, at, removed, randomText(rng() % 4));
      }
      if (s < saves) Save(text);
    }
    ASSERT_TRUE(Store(text, "v" + std::to_string(v), {DWORD(v), DWORD(v + 1)}));
    versions.push_back(text);
  }
  EXPECT_EQ(versions[3], versions[2]);
  EXPECT_FALSE(PathExists(Side("hi1")));
  EXPECT_FALSE(PathExists(Side("hi2")));

  std::vector<CVersionInfo> list;
  ASSERT_TRUE(history_.GetVersionList(list));
  ASSERT_EQ(list.size(), versions.size());
  for (size_t v = 0; v < versions.size(); ++v) {
    EXPECT_EQ(list[v].m_strRemark, "v" + std::to_string(v));
    EXPECT_EQ(VersionText(int(v)), versions[v]) << "version " << v;
    std::vector<DWORD> marks;
    ASSERT_TRUE(history_.GetVersionMarks(int(v), marks));
    const std::vector<DWORD> expected = v == 0 ? std::vector<DWORD>{0, 3} : std::vector<DWORD>{DWORD(v), DWORD(v + 1)};
    EXPECT_EQ(marks, expected);
  }
  for (int later = 0; later < int(versions.size()); ++later)
    for (int earlier = 0; earlier <= later; ++earlier) {
      CChangeList changes;
      int split = 0;
      HGLOBAL block = nullptr;
      DWORD length = 0;
      ASSERT_TRUE(history_.GetVersionChanges(later, earlier, changes, split, block, length));
      const std::string laterText = Take(block, length);
      EXPECT_EQ(laterText, versions[size_t(later)]);
      EXPECT_EQ(Apply(changes, split, laterText), versions[size_t(earlier)]) << later << " back to " << earlier;
    }
}

TEST_F(EditHistoryTest, PendingChangesOfAMissingFileAreEmpty) {
  CChangeList out(CDeleteRecord(1, 1));
  int split = 5;
  EXPECT_TRUE(history_.ReadPendingChanges(out, split));
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(split, 0);
}

TEST_F(EditHistoryTest, TextConsistency) {
  EXPECT_TRUE(history_.IsTextConsistent(doc_.c_str())) << "no version file";
  std::string text = "stored text";
  ASSERT_TRUE(Store(text));
  struct Case {
    std::string file;
    BOOL consistent;
  } cases[] = {
      {"stored text", TRUE},
      {"stored texT", FALSE},
      {"stored text!", FALSE},
      {"stored tex", FALSE},
  };
  for (const Case& c : cases) {
    WriteWholeFile(doc_, c.file);
    EXPECT_EQ(history_.IsTextConsistent(doc_.c_str()), c.consistent) << c.file;
  }
  std::remove(doc_.c_str());
  EXPECT_FALSE(history_.IsTextConsistent(doc_.c_str())) << "a document that cannot be opened";

  // With consolidated changes, their text is the one compared.
  Edit(text, 0, 0, "new ");
  Save(text);
  EXPECT_TRUE(history_.IsTextConsistent(doc_.c_str()));
  HGLOBAL block = nullptr;
  DWORD length = 0;
  ASSERT_TRUE(history_.ReadStoredText(block, length, TRUE));
  EXPECT_EQ(Take(block, length), "stored text");
  ASSERT_TRUE(history_.ReadStoredText(block, length, FALSE));
  EXPECT_EQ(Take(block, length), "new stored text");
}

TEST_F(EditHistoryTest, DeletingTheVersionFileSwitchesJournalingOff) {
  ASSERT_TRUE(Store("abc"));
  EXPECT_TRUE(HistoryFileExists(doc_.c_str()));
  std::remove(Side("his").c_str());
  EXPECT_FALSE(HistoryFileExists(doc_.c_str()));
}

TEST_F(EditHistoryTest, AVersionFileOfAnotherFormIsNeverExtended) {
  ASSERT_TRUE(Store("abc"));
  std::string his = ReadWholeFile(Side("his"));
  his[1] = 2;  // tag 0x0200
  WriteWholeFile(Side("his"), his);
  EXPECT_FALSE(history_.AddVersion(CVersionInfo(), "abcd", 4, {}));
  EXPECT_EQ(ReadWholeFile(Side("his")), his);
}

// The journal's file stays open from one append to the next.  Whatever
// another program did to it in between, the next record goes into the file
// that the journal's path names then, behind the count that file holds; a
// file moved away keeps its bytes, and a journal nobody may write takes no
// record until it may again.
TEST_F(EditHistoryTest, AnAppendGoesToTheJournalItsPathNamesNow) {
  const std::string first = DeleteRec(5, 2), next = DeleteRec(0, 1), other = InsertRec(3, "xy");
  const std::string hi2 = Side("hi2"), moved = Side("old");
  const struct {
    const char* name;
    std::function<void()> change;
    bool appended;
    std::string journal;  // the journal after the next append
    std::string away;     // the bytes of the file moved away, "" for none
  } cases[] = {
      {"left alone", [] {}, true, List({first, next}), ""},
      {"removed", [&] { std::remove(hi2.c_str()); }, true, List({next}), ""},
      {"replaced by a file renamed over it",
       [&] {
         WriteWholeFile(Side("new"), List({other}));
         std::rename(Side("new").c_str(), hi2.c_str());
       },
       true, List({other, next}), ""},
      {"moved away", [&] { std::rename(hi2.c_str(), moved.c_str()); }, true, List({next}), List({first})},
      {"moved away and made anew",
       [&] {
         std::rename(hi2.c_str(), moved.c_str());
         WriteWholeFile(hi2, List({other}));
       },
       true, List({other, next}), List({first})},
      {"rewritten in place, its count ahead of its records",
       [&] { WriteWholeFile(hi2, std::string(List({first})).replace(2, 4, D(5))); }, true,
       std::string(List({first, next})).replace(2, 4, D(6)), ""},
      {"emptied in place", [&] { WriteWholeFile(hi2, ""); }, true, List({next}), ""},
      {"torn in its header in place", [&] { WriteWholeFile(hi2, List({}).substr(0, 3)); }, true, List({next}), ""},
      {"made read-only", [&] { chmod(hi2.c_str(), 0444); }, false, List({first}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : {hi2, moved}) std::remove(f.c_str());
    ASSERT_TRUE(history_.AppendJournal(1, 5, nullptr, 2));
    c.change();
    EXPECT_EQ(history_.AppendJournal(1, 0, nullptr, 1), c.appended);
    EXPECT_EQ(ReadWholeFile(hi2), c.journal);
    EXPECT_EQ(PathExists(moved) ? ReadWholeFile(moved) : "", c.away);
    chmod(hi2.c_str(), 0644);
    if (!c.appended) {
      ASSERT_TRUE(history_.AppendJournal(1, 0, nullptr, 1)) << "writable again";
      EXPECT_EQ(ReadWholeFile(hi2), List({first, next}));
    }
  }
}

// A failed write leaves every side file as it was, and a failed
// consolidation stops the version that would follow.
TEST_F(EditHistoryTest, FailedWritesChangeNothing) {
  std::string text = "abc";
  ASSERT_TRUE(Store(text));
  Edit(text, 3, 0, "d");
  Save(text);
  Edit(text, 0, 1, "");
  const std::string his = ReadWholeFile(Side("his")), hi1 = ReadWholeFile(Side("hi1")), hi2 = ReadWholeFile(Side("hi2"));

  chmod(Side("hi1").c_str(), 0444);  // the consolidation cannot replace it
  EXPECT_FALSE(Store(text));
  EXPECT_EQ(ReadWholeFile(Side("his")), his);
  EXPECT_EQ(ReadWholeFile(Side("hi1")), hi1);
  EXPECT_EQ(ReadWholeFile(Side("hi2")), hi2);
  chmod(Side("hi1").c_str(), 0644);

  ASSERT_TRUE(history_.CommitJournal(text.data(), DWORD(text.size())));
  const std::string hi1b = ReadWholeFile(Side("hi1"));
  chmod(Side("his").c_str(), 0444);  // the new version cannot replace it
  EXPECT_FALSE(history_.AddVersion(CVersionInfo(), text.data(), DWORD(text.size()), {}));
  EXPECT_EQ(ReadWholeFile(Side("his")), his);
  EXPECT_EQ(ReadWholeFile(Side("hi1")), hi1b) << "the consolidated changes stay for the next try";
  chmod(Side("his").c_str(), 0644);
  EXPECT_EQ(Names(), (std::vector<std::string>{"doc.hi1", "doc.his", "doc.kql"}));

  ASSERT_TRUE(history_.AddVersion(CVersionInfo(), text.data(), DWORD(text.size()), {}));
  EXPECT_EQ(VersionText(0), "abc");
  EXPECT_EQ(VersionText(1), "bcd");
}

// Each writing operation with the n-th allocation, file write, flush or
// rename failing, for n = 1, 2, ... until it runs through: afterwards every
// side file holds its old bytes (the operation reports the failure) or all
// hold their new ones (it reports success), never anything between.  A
// version stored is a consolidation and then the version: a failure may
// come between the two, and leaves the files as the consolidation did.
TEST_F(EditHistoryTest, EveryFaultLeavesTheSideFilesOldOrNew) {
  std::string text;
  // prepare: 0 a version; 1 and a journal; 2 and consolidated changes; 3 and a journal again.
  auto prepare = [&](int stage) {
    for (const char* ext : {"his", "hi1", "hi2", "kql"}) std::remove(Side(ext).c_str());
    text = "one two";
    ASSERT_TRUE(Store(text, "a", {0, 3}));
    if (stage >= 1) Edit(text, 3, 1, "-");
    if (stage >= 2) Save(text);
    if (stage >= 3) Edit(text, 0, 3, "1");
  };
  CVersionInfo info;
  info.m_strRemark = "b";
  const struct {
    const char* name;
    int stage;
    bool twoSteps;  // a consolidation first, then the version
    std::function<BOOL()> run;
  } cases[] = {
      {"start a journal", 0, false, [&] { return history_.AppendJournal(2, 1, "ne", 2); }},
      {"append an insert record", 1, false, [&] { return history_.AppendJournal(2, 1, "n", 1); }},
      {"append a delete record", 3, false, [&] { return history_.AppendJournal(1, 0, nullptr, 4); }},
      {"first consolidation", 1, false, [&] { return history_.CommitJournal(text.data(), DWORD(text.size())); }},
      {"consolidation", 3, false, [&] { return history_.CommitJournal(text.data(), DWORD(text.size())); }},
      {"add a version", 2, false,
       [&] { return history_.AddVersion(info, text.data(), DWORD(text.size()), {1, 2}); }},
      {"store a version", 3, true, [&] { return Store(text, "b", {4, 5}); }},
  };
  const std::vector<std::string> files{Side("his"), Side("hi1"), Side("hi2")};
  for (const auto& c : cases) {
    prepare(c.stage);
    ASSERT_TRUE(history_.CommitJournal(text.data(), DWORD(text.size())));
    const std::vector<std::string> consolidated = FileStates(files);
    prepare(c.stage);
    ASSERT_TRUE(c.run()) << c.name;
    const std::vector<std::string> clean = FileStates(files);
    std::vector<std::string> before;
    LoopFaults(
        AllFaults(),
        [&] {
          prepare(c.stage);
          before = FileStates(files);
        },
        [&] { return c.run() != FALSE; },
        [&](Fault fault, int n, bool succeeded) {
          const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
          const std::vector<std::string> now = FileStatesAfter(fault, files);
          EXPECT_TRUE(now == (succeeded ? clean : before) || (c.twoSteps && !succeeded && now == consolidated))
              << where;
          ExpectNoTemporaryFiles(fault, dir_, where);
        });
  }
}

// A consolidation and a version store with each of their file writes,
// flushes, renames and removals failing in turn, then the history lived on:
// an edit and a version stored cleanly.  Every version then reads back as
// the text it was stored with, the failed operation counting as done or as
// never tried: a side file whose content already went into the next one
// (a removal that failed) never puts its edits into the history twice.
TEST_F(EditHistoryTest, AFailedStepLeavesTheHistoryBeforeOrAfterNeverTwice) {
  std::string text;
  auto prepare = [&] {
    for (const char* ext : {"his", "hi1", "hi2", "kql"}) std::remove(Side(ext).c_str());
    text = "one two";
    ASSERT_TRUE(Store(text, "a"));
    Edit(text, 3, 1, "-");
    Save(text);  // "one-two"
    Edit(text, 0, 3, "1");  // "1-two"
  };
  const struct {
    const char* name;
    std::function<BOOL()> run;
    std::vector<std::string> done;  // the version texts when it went through
  } cases[] = {
      {"consolidation", [&] { return history_.CommitJournal(text.data(), DWORD(text.size())); },
       {"one two", "1-two!"}},
      {"store a version", [&] { return Store(text, "b"); }, {"one two", "1-two", "1-two!"}},
  };
  const std::vector<std::string> untried{"one two", "1-two!"};
  for (const auto& c : cases) {
    LoopFaults(
        {Fault::write, Fault::flush, Fault::rename, Fault::remove}, prepare, c.run,
        [&](Fault fault, int n, bool) {
          const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
          Edit(text, text.size(), 0, "!");
          ASSERT_TRUE(Store(text, "c")) << where;
          std::vector<CVersionInfo> list;
          ASSERT_TRUE(history_.GetVersionList(list)) << where;
          std::vector<std::string> texts;
          for (int v = 0; v < int(list.size()); ++v) texts.push_back(VersionText(v));
          EXPECT_TRUE(texts == c.done || texts == untried) << where << ": " << ::testing::PrintToString(texts);
        });
  }
}

// ---------------------------------------------------------------- corrupt files

// A small valid set of side files: a version file of three versions,
// consolidated changes of two blocks and a journal of three records.
class CorruptHistoryTest : public EditHistoryTest {
 protected:
  void SetUp() override {
    EditHistoryTest::SetUp();
    std::string text = "one two";
    ASSERT_TRUE(Store(text, "a", {0, 1}));
    Edit(text, 3, 1, "-");
    ASSERT_TRUE(Store(text, "b"));
    Edit(text, 0, 3, "1");
    ASSERT_TRUE(Store(text, "c", {2, 3, 4, 5}));
    Edit(text, 1, 0, "x");
    Save(text);
    Edit(text, 0, 1, "");
    Save(text);
    Edit(text, 2, 2, "zz");
    Edit(text, 0, 0, "q");
    text_ = text;
    WriteWholeFile(doc_, "the document");
    for (const char* ext : {"his", "hi1", "hi2"}) valid_[ext] = ReadWholeFile(Side(ext));
  }

  // Runs every reader and writer over the side files as they are.  Returns
  // how many succeeded; nothing may crash, loop or allocate beyond the data.
  int RunAll() {
    int ok = 0;
    std::vector<CVersionInfo> list;
    ok += history_.GetVersionList(list);
    std::vector<DWORD> marks;
    ok += history_.GetVersionMarks(1, marks);
    for (int v = 0; v < 4; ++v) {
      HGLOBAL block = nullptr;
      DWORD length = 0;
      if (history_.GetVersionText(v, block, length)) ++ok, GlobalFree(block);
      CChangeList changes;
      int split = 0;
      if (history_.GetVersionChanges(v, 0, changes, split, block, length)) ++ok, GlobalFree(block);
    }
    for (BOOL fromVersions : {TRUE, FALSE}) {
      HGLOBAL block = nullptr;
      DWORD length = 0;
      if (history_.ReadStoredText(block, length, fromVersions)) ++ok, GlobalFree(block);
    }
    ok += history_.IsTextConsistent(doc_.c_str());
    CChangeList changes;
    int split = 0;
    ok += history_.ReadPendingChanges(changes, split);
    ok += history_.ReadJournal(changes, split);
    return ok;
  }

  BOOL Commit() { return history_.CommitJournal(text_.data(), DWORD(text_.size())); }

  std::string text_;  // the text the journal leads back from
  std::map<std::string, std::string> valid_;
};

TEST_F(CorruptHistoryTest, EveryCutOfEveryFileIsAQuietFailure) {
  const int allValid = RunAll();
  for (const char* ext : {"his", "hi1", "hi2"}) {
    const std::string& good = valid_[ext];
    // A journal cut behind its header keeps its complete records (see
    // below); one cut inside its header is an empty journal (a test of the
    // edit document).
    const size_t cuts = std::string(ext) == "hi2" ? 1 : good.size();
    for (size_t cut = 1; cut < cuts; ++cut) {
      SCOPED_TRACE(std::string(ext) + " cut at " + std::to_string(cut));
      WriteWholeFile(Side(ext), good.substr(0, cut));
      EXPECT_LT(RunAll(), allValid);
      // The writers refuse a cut file and leave it as it is.
      if (std::string(ext) == "his") {
        EXPECT_FALSE(history_.AddVersion(CVersionInfo(), "t", 1, {}));
      } else if (std::string(ext) == "hi1") {
        EXPECT_FALSE(Commit());
        EXPECT_FALSE(history_.AddVersion(CVersionInfo(), "t", 1, {}));
      } else {
        EXPECT_FALSE(Commit());
      }
      EXPECT_EQ(ReadWholeFile(Side(ext)), good.substr(0, cut));
      EXPECT_EQ(ReadWholeFile(doc_), "the document");
      for (const char* other : {"his", "hi1", "hi2"}) {
        if (std::strcmp(other, ext)) {
          EXPECT_EQ(ReadWholeFile(Side(other)), valid_[other]);
        }
      }
    }
    WriteWholeFile(Side(ext), good);
  }
  EXPECT_EQ(RunAll(), allValid);
  EXPECT_EQ(Names(), (std::vector<std::string>{"doc.hi1", "doc.hi2", "doc.his", "doc.kql"}));
  EXPECT_TRUE(Commit()) << "the files were valid again";
}

TEST_F(CorruptHistoryTest, BadLinksCountsAndOffsetsAreQuietFailures) {
  const std::string his = valid_["his"], hi1 = valid_["hi1"], hi2 = valid_["hi2"];
  auto set32 = [](std::string s, size_t at, unsigned v) { return s.replace(at, 4, D(v)); };
  const unsigned link1 = unsigned(uint8_t(his[10]) | uint8_t(his[11]) << 8);
  const unsigned link2 = unsigned(uint8_t(his[link1]) | uint8_t(his[link1 + 1]) << 8);
  struct Case {
    const char* name;
    const char* ext;
    std::string bytes;
    bool readersFail = true;  // else only the consolidation refuses it
  } cases[] = {
      {"link back to link 0", "his", set32(his, link2, 10)},
      {"link to itself", "his", set32(his, link1, link1)},
      {"link to the block's own start", "his", set32(his, 10, 14)},
      {"link behind the file", "his", set32(his, link1, 0x7FFFFFF0)},
      {"link into the stored text", "his", set32(his, link1, unsigned(his.size() - 2))},
      {"chain ends early", "his", set32(his, link1, 0xFFFFFFFF)},
      {"range count too large", "his", set32(his, 14, 0x40000000)},
      {"change count too large", "his", set32(his, link1 - 4, 0xFFFFFFFF)},
      {"split count too large", "his", set32(his, link1 - 10, 7)},
      {"stored text behind the file", "his", set32(his, 6, unsigned(his.size()))},
      {"stored text too long", "his", set32(his, 2, 0xFFFFFFFF)},
      {"stored text over the header", "his", set32(set32(his, 6, 2), 2, 4)},
      {"block count too large", "hi1", set32(hi1, 10, 0xFFFFFFFF)},
      {"block count too small", "hi1", set32(hi1, 10, 1)},
      {"block count zero with blocks", "hi1", set32(hi1, 10, 0)},
      {"changes text behind the file", "hi1", set32(hi1, 6, 0x10000000)},
      {"changes that do not fit their text", "hi1", set32(hi1, 14 + 4 + 6 + 5, 0x7FFFFFFF)},
      {"journal that does not fit the text", "hi2", set32(hi2, 6 + 1, 0x1000), false},
      {"journal of another tag", "hi2", "\x00\x02" + hi2.substr(2)},
  };
  const int allValid = RunAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(Side(c.ext), c.bytes);
    if (c.readersFail) {
      EXPECT_LT(RunAll(), allValid);
    }
    EXPECT_FALSE(Commit() && history_.AddVersion(CVersionInfo(), "t", 1, {}));
    EXPECT_EQ(ReadWholeFile(Side(c.ext)), c.bytes);
    EXPECT_EQ(ReadWholeFile(doc_), "the document");
    WriteWholeFile(Side(c.ext), valid_[c.ext]);
  }
}

TEST_F(CorruptHistoryTest, RecordsBehindTheCountAreNotPartOfTheJournal) {
  CChangeList before, after;
  int split = 0;
  ASSERT_TRUE(history_.ReadJournal(before, split));
  WriteWholeFile(Side("hi2"), valid_["hi2"] + DeleteRec(0, 1).substr(0, 5));  // a record whose count was never written
  ASSERT_TRUE(history_.ReadJournal(after, split));
  EXPECT_EQ(after.GetSize(), before.GetSize());
}

// The records of a journal in its archive form, one string each.
std::vector<std::string> JournalRecords(const std::string& journal) {
  std::vector<std::string> out;
  for (size_t at = 6; at < journal.size();) {
    size_t size = 9;
    if (journal[at] == 2) size += uint8_t(journal[at + 5]) | uint8_t(journal[at + 6]) << 8;
    out.push_back(journal.substr(at, size));
    at += size;
  }
  return out;
}

// What a merged list says, record by record.
std::string Describe(const CChangeList& list, int split) {
  std::string s = "split " + std::to_string(split);
  for (int i = 0; i < list.GetSize(); ++i) {
    const CJournalRecord* r = list.GetAt(i);
    s += r->IsKindOf(JOURNAL_RECORD_INSERT) ? " ins(" : " del(";
    s += std::to_string(r->GetPosition()) + "," + std::to_string(r->GetLength());
    if (r->IsKindOf(JOURNAL_RECORD_INSERT)) s += "," + std::string(static_cast<const CInsertRecord*>(r)->GetText(), r->GetLength());
    s += ")";
  }
  return s;
}

// Record and count are two writes that a power loss may separate: the count
// may include records that were cut short or never written.  The journal
// then reads as its complete records up to the first one that is not.
TEST_F(CorruptHistoryTest, AJournalAfterAPowerLossReadsAsItsCompleteRecords) {
  const std::string hi2 = valid_["hi2"];
  const std::vector<std::string> records = JournalRecords(hi2);
  ASSERT_EQ(records.size(), 3u);
  ASSERT_EQ(records[0][0], 2) << "the fixture's first record is an insert";
  // The journal of the first k records, as it reads when written whole.
  std::vector<std::string> expected;
  for (size_t k = 0; k <= records.size(); ++k) {
    WriteWholeFile(Side("hi2"), List(std::vector<std::string>(records.begin(), records.begin() + long(k))));
    CChangeList list;
    int split = 0;
    ASSERT_TRUE(history_.ReadJournal(list, split));
    expected.push_back(Describe(list, split));
  }
  ASSERT_NE(expected[3], expected[2]);

  auto set32 = [](std::string s, size_t at, unsigned v) { return s.replace(at, 4, D(v)); };
  struct Case {
    std::string name;
    std::string bytes;
    size_t complete;  // records read
  };
  std::vector<Case> cases = {
      {"count ran ahead of its records", set32(hi2, 2, 5), 3},
      {"count of all ones", set32(hi2, 2, 0xFFFFFFFF), 3},
      {"counted record left as zeros", set32(hi2, 2, 4) + std::string(9, '\0'), 3},
      {"first insert's text longer than the file", set32(hi2, 6 + 5, 0x7FFFFFFF), 0},
      {"first insert's text without its terminator", hi2.substr(0, 6 + records[0].size() - 1) + "x" +
                                                          hi2.substr(6 + records[0].size()), 0},
      {"first record of an unknown type", hi2.substr(0, 6) + "\x03" + hi2.substr(7), 0},
  };
  // Every record torn at every byte, the count including it.
  size_t begin = 6;
  for (size_t k = 0; k < records.size(); ++k) {
    for (size_t cut = 1; cut < records[k].size(); ++cut)
      cases.push_back({"record " + std::to_string(k) + " torn after " + std::to_string(cut) + " bytes",
                       hi2.substr(0, begin + cut), k});
    begin += records[k].size();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(Side("hi2"), c.bytes);
    CChangeList list;
    int split = 0;
    ASSERT_TRUE(history_.ReadJournal(list, split));
    EXPECT_EQ(Describe(list, split), expected[c.complete]);
  }
}

// The edits journaled before the power loss reach the history on the next
// save, as they would have without the loss.
TEST_F(CorruptHistoryTest, AJournalWhoseCountRanAheadIsConsolidated) {
  ASSERT_TRUE(Commit());
  const std::string hi1 = ReadWholeFile(Side("hi1"));
  WriteWholeFile(Side("hi1"), valid_["hi1"]);
  WriteWholeFile(Side("hi2"), std::string(valid_["hi2"]).replace(2, 4, D(4)));
  ASSERT_TRUE(Commit());
  EXPECT_EQ(ReadWholeFile(Side("hi1")), hi1);
  EXPECT_FALSE(PathExists(Side("hi2")));
}

}  // namespace
