// Fuzz target of the history's side-file readers.  The first byte picks the
// side file that gets the rest of the input (version file, consolidated
// changes or journal); the other two are valid files made at start.  Every
// reader and writer then runs over the three: none may crash, loop or read
// outside the data; the document's own file never changes; and a writer that
// fails leaves the fuzzed file exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesmo/EditHistory.h"
#include "platform/memory.h"

namespace {

const char* const kExts[] = {"his", "hi1", "hi2"};

std::string g_dir;
std::string g_doc;
std::string g_valid[3];
std::string g_text;  // the text the valid journal leads back from
const std::string kDocument = "the document's own text";

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "history_fuzz: %s\n", what);
    std::abort();
  }
}

std::string side(int i) { return g_dir + "/doc." + kExts[i]; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A valid history: three versions, two consolidations, a journal.
void makeValidFiles(CEditHistory& h) {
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
  for (int i = 0; i < 3; ++i) g_valid[i] = slurp(side(i));
}

void freeBlock(HGLOBAL block, DWORD length) {
  check(block != nullptr, "a successful read gives a text");
  check(static_cast<const char*>(GlobalLock(block))[length] == 0, "a text is zero-terminated");
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(base) + "/history-fuzz-XXXXXX";
  check(mkdtemp(&tmpl[0]) != nullptr, "temporary folder");
  g_dir = tmpl;
  g_doc = g_dir + "/doc.kql";
  CEditHistory h;
  h.SetDocPath(g_doc.c_str());
  makeValidFiles(h);
  std::atexit([] { std::system(("rm -rf '" + g_dir + "'").c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int target = data[0] % 3;
  const std::string fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (int i = 0; i < 3; ++i) put(side(i), i == target ? fuzzed : g_valid[i]);
  put(g_doc, kDocument);

  CEditHistory h;
  h.SetDocPath(g_doc.c_str());
  std::vector<CVersionInfo> list;
  h.GetVersionList(list);
  std::vector<DWORD> marks;
  for (int v = 0; v < 4; ++v) h.GetVersionMarks(v, marks);
  for (int v = 0; v < 4; ++v) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    if (h.GetVersionText(v, block, length)) freeBlock(block, length);
    for (int w = 0; w <= v; ++w) {
      CChangeList changes;
      int split = 0;
      if (h.GetVersionChanges(v, w, changes, split, block, length)) {
        HGLOBAL older = nullptr;
        DWORD olderLength = 0;
        const char* p = static_cast<const char*>(GlobalLock(block));
        if (changes.Apply(p, length, older, olderLength, split)) freeBlock(older, olderLength);
        GlobalUnlock(block);
        freeBlock(block, length);
      }
    }
  }
  for (BOOL fromVersions : {TRUE, FALSE}) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    if (h.ReadStoredText(block, length, fromVersions)) freeBlock(block, length);
  }
  h.IsTextConsistent(g_doc.c_str());
  CChangeList changes;
  int split = 0;
  h.ReadPendingChanges(changes, split);
  h.ReadJournal(changes, split);

  // The writers: a failure leaves the fuzzed file as it was.
  const BOOL committed = h.CommitJournal(g_text.data(), DWORD(g_text.size()));
  if (!committed) check(slurp(side(target)) == fuzzed, "a failed consolidation changed a side file");
  const std::string before = slurp(side(0));
  if (!h.AddVersion(CVersionInfo(), g_text.data(), DWORD(g_text.size()), {5, 6}))
    check(slurp(side(0)) == before, "a failed version changed the version file");
  check(slurp(g_doc) == kDocument, "the document's file changed");
  return 0;
}
