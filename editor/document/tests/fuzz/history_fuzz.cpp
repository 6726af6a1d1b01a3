// Fuzz target of the history's side-file readers.  The first byte picks the
// side file that gets the rest of the input (version file, consolidated
// changes or journal); the other two are valid files made at start.  Every
// reader and writer then runs over the three, held in memory: none may crash,
// loop or read outside the data; the document's own file never changes; a
// writer that fails leaves the fuzzed file exactly as it was, and one that
// succeeds leaves files that read back what it wrote.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kesmo/EditHistory.h"
#include "platform/exception.h"
#include "platform/memory.h"
#include "sidefilestore.h"
#include "testing/TempFolder.h"

namespace {

const char* const kExts[] = {"his", "hi1", "hi2"};
const std::string kDir = "/history-fuzz";
const std::string kDoc = kDir + "/doc.kql";
const std::string kDocument = "the document's own text";

typedef std::vector<BYTE> Bytes;

// The files, in memory.
class MemoryFiles : public CSideFileStore {
 public:
  bool Read(const std::string& path, Bytes& bytes) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  }
  void Replace(const std::string& path, const Bytes& bytes) override { files[path] = bytes; }
  void Remove(const std::string& path) override {
    if (!files.erase(path)) AfxThrowFileException(CFileException::fileNotFound, ENOENT, path.c_str());
  }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }

  std::string Get(const std::string& path) const {
    auto it = files.find(path);
    return it == files.end() ? std::string("<none>") : std::string(it->second.begin(), it->second.end());
  }
  void Put(const std::string& path, const std::string& bytes) { files[path] = Bytes(bytes.begin(), bytes.end()); }

  std::map<std::string, Bytes> files;
};

MemoryFiles g_files;
std::string g_valid[3];
std::string g_text;  // the text the valid journal leads back from

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "history_fuzz: %s\n", what);
    std::abort();
  }
}

std::string side(const std::string& dir, int i) { return dir + "/doc." + kExts[i]; }

// A valid history, made on the disk (the journal is appended to there):
// three versions, two consolidations, a journal.
void makeValidFiles() {
  testsupport::TempFolder folder("history-fuzz-");
  check(folder.ok(), "temporary folder");
  CEditHistory h;
  h.SetDocPath(folder.Path("doc.kql").c_str());
  std::string text = "one two three";
  auto edit = [&](size_t at, size_t removed, const std::string& inserted) {
    if (removed) h.AppendJournal(2, DWORD(at), text.data() + at, DWORD(removed));
    text.replace(at, removed, inserted);
    if (!inserted.empty()) h.AppendJournal(1, DWORD(at), nullptr, DWORD(inserted.size()));
  };
  auto store = [&](const char* remark, std::vector<DWORD> marks) {
    CVersionInfo info;
    info.m_time = 1600000000;
    info.m_strAuthor = "fuzz";
    info.m_strRemark = remark;
    check(h.CommitJournal(text.data(), DWORD(text.size())), "commit of the valid history");
    check(h.AddVersion(info, text.data(), DWORD(text.size()), marks), "version of the valid history");
  };
  store("a", {0, 2});
  edit(3, 1, std::string("\x0E\0\x0F", 3));
  store("b", {});
  edit(0, 3, "1");
  edit(5, 0, "xy");
  store("c", {1, 2, 3, 4});
  edit(1, 0, "x");
  check(h.CommitJournal(text.data(), DWORD(text.size())), "first consolidation");
  edit(0, 2, "");
  check(h.CommitJournal(text.data(), DWORD(text.size())), "second consolidation");
  edit(2, 2, "zz");
  edit(0, 0, "q");
  g_text = text;
  for (int i = 0; i < 3; ++i) {
    g_valid[i] = testsupport::ReadWholeFile(side(folder.path(), i));
    check(!g_valid[i].empty(), "a side file of the valid history");
  }
}

// The text of a block the history handed out, which is then freed.
std::string take(HGLOBAL block, DWORD length) {
  check(block != nullptr, "a successful read gives a text");
  const char* p = static_cast<const char*>(GlobalLock(block));
  check(p[length] == 0, "a text is zero-terminated");
  std::string text(p, length);
  GlobalUnlock(block);
  GlobalFree(block);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  makeValidFiles();
  SetSideFileStore(&g_files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int target = data[0] % 3;
  const std::string fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);
  g_files.files.clear();
  for (int i = 0; i < 3; ++i) g_files.Put(side(kDir, i), i == target ? fuzzed : g_valid[i]);
  g_files.Put(kDoc, kDocument);

  CEditHistory h;
  h.SetDocPath(kDoc.c_str());
  // The readers of the version file; over the valid one they give the same
  // every time, so they run when it is the fuzzed file.
  std::vector<CVersionInfo> list;
  const BOOL listed = h.GetVersionList(list);
  std::vector<DWORD> marks;
  if (target == 0) {
    for (int v = 0; v < 4; ++v) h.GetVersionMarks(v, marks);
    for (int v = 0; v < 4; ++v) {
      HGLOBAL block = nullptr;
      DWORD length = 0;
      if (h.GetVersionText(v, block, length)) take(block, length);
      for (int w = 0; w <= v; ++w) {
        CChangeList changes;
        int split = 0;
        if (h.GetVersionChanges(v, w, changes, split, block, length)) {
          HGLOBAL older = nullptr;
          DWORD olderLength = 0;
          const char* p = static_cast<const char*>(GlobalLock(block));
          if (changes.Apply(p, length, older, olderLength, split)) take(older, olderLength);
          GlobalUnlock(block);
          take(block, length);
        }
      }
    }
  }
  for (BOOL fromVersions : {TRUE, FALSE}) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    if (h.ReadStoredText(block, length, fromVersions)) take(block, length);
  }
  h.IsTextConsistent(kDoc.c_str());
  CChangeList changes;
  int split = 0;
  h.ReadPendingChanges(changes, split);
  h.ReadJournal(changes, split);

  // The writers: a failure leaves the fuzzed file as it was; a consolidation
  // leaves the text as the stored one and no journal behind.
  if (h.CommitJournal(g_text.data(), DWORD(g_text.size()))) {
    if (g_files.Exists(side(kDir, 2))) {
      // Only a journal that merges into nothing stays.
      CChangeList merged;
      check(h.ReadJournal(merged, split) && merged.GetSize() == 0, "a consolidated journal stayed");
    } else {
      HGLOBAL block = nullptr;
      DWORD length = 0;
      check(h.ReadStoredText(block, length, FALSE) && take(block, length) == g_text,
            "the consolidated changes do not hold the text");
      // Blocks of a fuzzed file of consolidated changes were never checked
      // against its text; over valid ones the new block must read back.
      if (target != 1) check(h.ReadPendingChanges(changes, split), "the consolidated changes do not read back");
    }
  } else {
    check(g_files.Get(side(kDir, target)) == fuzzed, "a failed consolidation changed a side file");
  }
  // A new version: the version file reads back with one more version, whose
  // text and marks are the ones stored.
  const std::string before = g_files.Get(side(kDir, 0));
  if (h.AddVersion(CVersionInfo(), g_text.data(), DWORD(g_text.size()), {5, 6})) {
    std::vector<CVersionInfo> now;
    check(h.GetVersionList(now), "the version file does not read back after a new version");
    check(!listed || now.size() == list.size() + 1, "a new version did not add one version");
    const int last = static_cast<int>(now.size()) - 1;
    check(h.GetVersionMarks(last, marks) && marks == std::vector<DWORD>{5, 6}, "a new version's marks");
    HGLOBAL block = nullptr;
    DWORD length = 0;
    check(h.GetVersionText(last, block, length) && take(block, length) == g_text, "a new version's text");
  } else {
    check(g_files.Get(side(kDir, 0)) == before, "a failed version changed the version file");
  }
  check(g_files.Get(kDoc) == kDocument, "the document's file changed");
  return 0;
}
