// The edit history's side files: the journal (hi2), the consolidated changes
// (hi1) and the version chain (his).  See kesmo/EditHistory.h for their
// layouts.
//
// A side file is read whole and parsed before anything of it is used, so a
// reader never follows an offset, a link or a count that the file does not
// back with bytes.  Files that are rewritten are built in memory and written
// through a safe-save file, which replaces the old file only when the new one
// is complete.
#include "kesmo/EditHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "ostrel/Ostrel.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "sidefilestore.h"

namespace {

constexpr LPCSTR kJournalExt = "hi2";
constexpr LPCSTR kChangesExt = "hi1";
constexpr LPCSTR kVersionExt = "his";

// Both the consolidated changes and the version file start with a 14-byte
// header: tag, L, O, then N (hi1) or link 0 (his).
constexpr size_t kHeaderSize = 14;
constexpr size_t kLengthField = 2;
constexpr size_t kOffsetField = 6;
constexpr size_t kFourthField = 10;
// The journal's header: tag and record count.
constexpr size_t kJournalHeaderSize = 6;
constexpr size_t kJournalCountField = 2;

typedef std::vector<BYTE> Bytes;

WORD GetLE16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

DWORD GetLE32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

void PutLE32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

void AppendLE32(Bytes& out, DWORD v) {
  BYTE b[4];
  PutLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

// A side file that does not hold what its own fields say ends the operation
// as an archive error does.
[[noreturn]] void Corrupt() { AfxThrowArchiveException(CArchiveException::badSchema); }

// Copies what a file error says: its cause, system error and file.
void KeepFileError(CFileException& kept, const CFileException& e) {
  kept.m_cause = e.m_cause;
  kept.m_lOsError = e.m_lOsError;
  kept.m_strFileName = e.m_strFileName;
}

// Runs one history operation: file and archive errors end it quietly with
// FALSE; memory exhaustion reaches the caller as the framework's memory
// exception.  With `kept`, a file error is kept there (its cause, system
// error and file), for the caller to report.
template <class F>
BOOL Quietly(F f, CFileException* kept = nullptr) {
  try {
    return f();
  } catch (CFileException* e) {
    if (kept) KeepFileError(*kept, *e);
    e->Delete();
  } catch (CArchiveException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  return FALSE;
}

// The store that stands for the files, when one is set (see sidefilestore.h).
// Set and read on the user-interface thread only, where documents save and
// open their side files.
CSideFileStore* g_store = nullptr;

bool SideFileExists(const std::string& path) {
  return g_store ? g_store->Exists(path) : IsFileExist(path.c_str()) != FALSE;
}

// Opens a file for reading.  FALSE when it does not exist; any other failure
// throws the framework's file exception.
bool OpenExisting(CFile& file, const std::string& path) {
  CFileException error;
  if (file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) return true;
  if (error.m_cause == CFileException::fileNotFound) return false;
  AfxThrowFileException(error.m_cause, error.m_lOsError, path.c_str());
}

// Reads a whole file.  FALSE when it does not exist.  A file of 4 GiB or more
// cannot be a side file: its offsets are 32 bits.
bool ReadWholeFile(const std::string& path, Bytes& bytes) {
  if (g_store) return g_store->Read(path, bytes);
  CFile file;
  if (!OpenExisting(file, path)) return false;
  const ULONGLONG length = file.GetLength();
  if (length >= 0xFFFFFFFFull) Corrupt();
  bytes.resize(static_cast<size_t>(length));
  size_t got = 0;
  while (got < bytes.size()) {
    UINT n = file.Read(bytes.data() + got, static_cast<UINT>(bytes.size() - got));
    if (n == 0) Corrupt();  // the file became shorter while it was read
    got += n;
  }
  file.Close();
  return true;
}

// Replaces the file at path by bytes: written beside it, renamed over it
// only when complete.
void WriteSafely(const std::string& path, const Bytes& bytes) {
  if (g_store) return g_store->Replace(path, bytes);
  CSafeSaveFile file;
  CFileException error;
  if (!file.Open(path.c_str(), CFile::modeWrite, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, path.c_str());
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Commit();
}

// Makes the name of the file at path (made or removed) durable: its folder
// is synced.  A folder this process may not open for it is left as it is,
// as the safe save leaves it; a sync that fails throws.
void SyncFolderOf(const std::string& path) {
  if (!PlatformFlushFolder(PlatformFolderOf(path).c_str()) && errno != EACCES && errno != EPERM)
    CFileException::ThrowOsError(errno, path.c_str());
}

// Removes a file, durably; a missing one throws the framework's file
// exception.
void RemoveFile(const std::string& path) {
  if (g_store) return g_store->Remove(path);
  CFile::Remove(path.c_str());
  SyncFolderOf(path);
}

void RemoveIfExists(const std::string& path) {
  if (SideFileExists(path)) RemoveFile(path);
}

// The buffer of an archive that loads `size` bytes from memory: no larger
// than they are, since a side file's parts are mostly small.
int ArchiveBufferFor(size_t size) { return static_cast<int>(std::min<size_t>(size, 4096)); }

// Runs f on an archive that loads from bytes [at, end) and returns the
// number of bytes it consumed.
template <class F>
size_t ThroughArchive(Bytes& bytes, size_t at, size_t end, F f) {
  CMemFile file(bytes.data() + at, static_cast<UINT>(end - at));
  CArchive ar(&file, CArchive::load, ArchiveBufferFor(end - at));
  f(ar);
  ar.Flush();
  const size_t used = static_cast<size_t>(file.GetPosition());
  ar.Close();
  return used;
}

// Reads the change list at bytes [at, end) and moves `at` behind it.  The
// list must have the change-list tag and exactly the records its count says.
void ReadChangeList(Bytes& bytes, size_t& at, size_t end, CChangeList& list) {
  if (end - at < 6 || GetLE16(&bytes[at]) != CHANGE_LIST_TAG) Corrupt();
  const DWORD count = GetLE32(&bytes[at + 2]);
  at += ThroughArchive(bytes, at, end, [&](CArchive& ar) { list.Serialize(ar); });
  // A record of an unknown type ends the list early: the file is corrupt.
  if (static_cast<DWORD>(list.GetSize()) != count) Corrupt();
}

// Reads the journal's records in time order: as many as its count says, but
// only up to the first record that is not complete (the data ends inside it,
// its type byte is unknown or its text lacks the terminator).  Such a record
// and everything behind it are what a power loss leaves of appends whose
// writes did not all reach the disk; bytes behind the counted records are an
// append whose count was never written.  Neither is part of the journal.
// A file shorter than the header is what a power loss leaves of the first
// append's header: an empty journal, as a file of no bytes is.
void ReadJournalRecords(Bytes& bytes, CChangeList& sequence) {
  if (bytes.size() < kJournalHeaderSize) return;
  if (GetLE16(bytes.data()) != CHANGE_LIST_TAG) Corrupt();
  const DWORD count = GetLE32(&bytes[kJournalCountField]);
  CMemFile file(bytes.data() + kJournalHeaderSize, static_cast<UINT>(bytes.size() - kJournalHeaderSize));
  CArchive ar(&file, CArchive::load, ArchiveBufferFor(bytes.size() - kJournalHeaderSize));
  // Every record takes at least nine bytes, so the loop ends with the data
  // whatever the count says.
  for (DWORD i = 0; i < count; ++i) {
    try {
      std::unique_ptr<CJournalRecord> r(CreateJournalRecord(ar));
      if (!r) break;
      r->Load(ar);
      sequence.Add(r.release());
    } catch (CArchiveException* e) {
      e->Delete();
      break;
    }
  }
  ar.Abort();
}

DWORD ReadDword(const Bytes& bytes, size_t& at, size_t end) {
  if (end - at < 4) Corrupt();
  DWORD v = GetLE32(&bytes[at]);
  at += 4;
  return v;
}

// Reads a block's DWORD split count and canonical change list at `at`, turns
// the list into a sorted sequence and appends it to `sequence`.
void ReadBlockChanges(Bytes& bytes, size_t& at, size_t end, CChangeList* sequence) {
  const DWORD split = ReadDword(bytes, at, end);
  CChangeList list;
  ReadChangeList(bytes, at, end, list);
  if (split > 0x7FFFFFFF || !list.MergeSorted(static_cast<int>(split))) Corrupt();
  if (sequence) sequence->Append(list);
}

// The stored text's length and offset of a hi1 or his file, checked against
// the file: the text lies behind the header and ends inside the file.
void ReadTextField(const Bytes& bytes, DWORD& length, DWORD& offset) {
  if (bytes.size() < kHeaderSize) Corrupt();
  length = GetLE32(&bytes[kLengthField]);
  offset = GetLE32(&bytes[kOffsetField]);
  if (offset < kHeaderSize || static_cast<unsigned long long>(offset) + length > bytes.size()) Corrupt();
}

// TRUE when the canonical list applies to the text, as the changes of a
// side file must apply to the text they were recorded against.
bool Fits(const CChangeList& list, int split, const BYTE* text, DWORD length) {
  CGlobalBlock out;
  DWORD outLength = 0;
  return list.Apply(reinterpret_cast<const char*>(text), length, out.Out(), outLength, split) != FALSE;
}

// The consolidated changes, parsed.
struct ChangesFile {
  DWORD textLength = 0;
  DWORD textOffset = 0;
  DWORD blockCount = 0;
};

// Parses a non-empty hi1 file; with `sequence`, the blocks' sorted sequences
// are appended to it in order.  The N blocks must fill the bytes between the
// header and the stored text exactly.
// With `units` too, where each block's records start in the sequence.
void ParseChanges(Bytes& bytes, ChangesFile& file, CChangeList* sequence, std::vector<int>* units = nullptr) {
  ReadTextField(bytes, file.textLength, file.textOffset);
  file.blockCount = GetLE32(&bytes[kFourthField]);
  size_t at = kHeaderSize;
  // Every block takes at least 10 bytes, so the loop ends with the data.
  for (DWORD k = 0; k < file.blockCount; ++k) {
    if (units && sequence) units->push_back(sequence->GetSize());
    ReadBlockChanges(bytes, at, file.textOffset, sequence);
  }
  if (at != file.textOffset) Corrupt();
}

// One version block of the his file.
struct VersionBlock {
  std::vector<DWORD> marks;
  CVersionInfo info;
  std::unique_ptr<CChangeList> sequence;  // the block's list as a sorted sequence
};

// The version file, parsed.
struct VersionFile {
  WORD tag = 0;
  DWORD textLength = 0;
  DWORD textOffset = 0;
  size_t lastLink = kFourthField;  // where the chain's end marker is
  std::vector<VersionBlock> blocks;
};

// Parses a version block in bytes [at, end), which it must fill exactly.
void ParseVersionBlock(Bytes& bytes, size_t at, size_t end, VersionBlock& block) {
  const DWORD m = ReadDword(bytes, at, end);
  if (m > (end - at) / 4) Corrupt();
  block.marks.reserve(m);
  for (DWORD i = 0; i < m; ++i) block.marks.push_back(ReadDword(bytes, at, end));
  // The info must be of the known form: its fields are read only then, and
  // the block's other fields follow it.
  if (end - at < 2 || GetLE16(&bytes[at]) != HISTORY_FILE_TAG) Corrupt();
  at += ThroughArchive(bytes, at, end, [&](CArchive& ar) { block.info.Serialize(ar); });
  block.sequence.reset(new CChangeList);
  ReadBlockChanges(bytes, at, end, block.sequence.get());
  if (at != end) Corrupt();
}

// Parses a non-empty his file.  The chain starts at link 0 (offset 10); each
// link must lie strictly behind the block it ends and before the stored
// text, so that the walk always moves forward; the last link (0xFFFFFFFF)
// must stand directly before the stored text.
void ParseVersions(Bytes& bytes, VersionFile& file) {
  ReadTextField(bytes, file.textLength, file.textOffset);
  file.tag = GetLE16(&bytes[0]);
  size_t link = kFourthField;
  for (;;) {
    if (link + 4 > file.textOffset) Corrupt();
    const DWORD next = GetLE32(&bytes[link]);
    if (next == HISTORY_CHAIN_END) break;
    const size_t blockStart = link + 4;
    if (next <= blockStart || static_cast<size_t>(next) + 4 > file.textOffset) Corrupt();
    file.blocks.emplace_back();
    ParseVersionBlock(bytes, blockStart, next, file.blocks.back());
    link = next;
  }
  if (link + 4 != file.textOffset) Corrupt();
  file.lastLink = link;
}

// Reads and parses the version file; FALSE when it is missing.  An empty
// file has no versions and an empty stored text.
bool LoadVersions(const std::string& path, Bytes& bytes, VersionFile& file) {
  if (path.empty() || !ReadWholeFile(path, bytes)) return false;
  if (!bytes.empty()) ParseVersions(bytes, file);
  return true;
}

// A new fixed global block holding the length bytes of text and a zero byte.
HGLOBAL CopyToBlock(const BYTE* text, DWORD length) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, SIZE_T(length) + 1);
  if (!block) AfxThrowMemoryException();
  char* p = static_cast<char*>(GlobalLock(block));
  if (length) std::memcpy(p, text, length);
  p[length] = 0;
  GlobalUnlock(block);
  return block;
}

// The text of version v of a parsed version file: the sequences of the
// blocks after v, merged and applied to the stored text.
BOOL VersionText(const Bytes& bytes, const VersionFile& file, int v, HGLOBAL& text, DWORD& length) {
  const BYTE* stored = bytes.empty() ? nullptr : &bytes[file.textOffset];
  const size_t n = file.blocks.size();
  if (static_cast<size_t>(v) + 1 >= n) {
    text = CopyToBlock(stored, file.textLength);
    length = file.textLength;
    return TRUE;
  }
  CChangeList sequence, merged;
  for (size_t k = size_t(v) + 1; k < n; ++k) sequence.Append(*file.blocks[k].sequence);
  int split = 0;
  sequence.Merge(merged, split);
  return merged.Apply(reinterpret_cast<const char*>(stored), file.textLength, text, length, split);
}

// The canonical changes that turn the text `newer` back into `older`, taken
// from a sequence in time order that is made of units (units[k] is where
// unit k starts).  Units at the front may have been consolidated already:
// the file that held them is removed only after the file they went to was
// replaced, and a removal that failed leaves them behind, with the units
// recorded later appended.  Such units do not lead back from the text the
// later ones started from, so the list is that of the units from the first
// one on from which the rest turns newer into older exactly: the whole
// sequence when it does.  When no such unit is found (the changes were not
// recorded for this text at all), the one change between the texts' common
// ends joins them, so that the history still leads back to older.  FALSE,
// with out untouched, when no unit is found and the whole sequence does not
// even apply to newer: it is not of this text, nor of one the history knows.
bool ChangesLeadingTo(const CChangeList& sequence, const std::vector<int>& units, const std::string& newer,
                      const std::string& older, CChangeList& out, int& split) {
  bool appliesWhole = true;
  for (size_t k = 0; k <= units.size(); ++k) {
    CChangeList rest, merged;
    const int from = k < units.size() ? units[k] : sequence.GetSize();
    for (int i = from; i < sequence.GetSize(); ++i) rest.Add(sequence.GetAt(i)->Clone());
    int restSplit = 0;
    rest.Merge(merged, restSplit);
    CGlobalBlock result;
    DWORD resultLength = 0;
    if (!merged.Apply(newer.data(), static_cast<DWORD>(newer.size()), result.Out(), resultLength, restSplit)) {
      if (k == 0) appliesWhole = false;
      continue;
    }
    CGlobalLock<const char> p(result.Get());
    if (resultLength != older.size() || (resultLength != 0 && std::memcmp(p.Get(), older.data(), resultLength) != 0))
      continue;
    out.RemoveAll();
    out.Append(merged);
    split = restSplit;
    return true;
  }
  if (!appliesWhole) return false;
  size_t head = 0, tail = 0;
  TextCommonEnds(older, newer, head, tail);
  // As a journal has it: the removed text re-inserted, then the inserted
  // bytes deleted.
  CChangeList change;
  const DWORD removed = static_cast<DWORD>(older.size() - head - tail);
  const DWORD inserted = static_cast<DWORD>(newer.size() - head - tail);
  if (removed != 0) change.Add(new CInsertRecord(static_cast<DWORD>(head), older.data() + head, removed));
  if (inserted != 0) change.Add(new CDeleteRecord(static_cast<DWORD>(head), inserted));
  out.RemoveAll();
  change.Merge(out, split);
  return true;
}

// Parses a non-empty hi1 file as ParseChanges does, and reads a hi1 file by
// path (FALSE when it is missing or empty).  The changes lead back from the
// stored text; ones that do not fit it would make every earlier version
// unreadable once stored, so they make the file corrupt.
void ParseFittingChanges(Bytes& bytes, ChangesFile& file, CChangeList& sequence, std::vector<int>* units) {
  ParseChanges(bytes, file, &sequence, units);
  CChangeList merged;
  int split = 0;
  sequence.Merge(merged, split);
  if (!Fits(merged, split, bytes.data() + file.textOffset, file.textLength)) Corrupt();
}
bool LoadPendingChanges(const std::string& path, CChangeList& sequence, std::vector<int>* units) {
  Bytes bytes;
  if (path.empty() || !ReadWholeFile(path, bytes) || bytes.empty()) return false;
  ChangesFile file;
  ParseFittingChanges(bytes, file, sequence, units);
  return true;
}

// Replaces `target` by bytes, then removes `consolidated`, whose content the
// target holds now.  A failure at either step puts the files back as they
// were (see CFileSnapshot) and throws on.  Should they not go back (the disk
// failing for good), what a consolidated file still holds is recognised as
// consolidated and left out (see ChangesLeadingTo).
void ReplaceThenRemove(const std::string& target, const Bytes& bytes, const std::string& consolidated) {
  CFileSnapshot before;
  before.Take({consolidated, target});
  try {
    WriteSafely(target, bytes);
    RemoveIfExists(consolidated);
  } catch (...) {
    before.Restore();
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------- snapshots

void CFileSnapshot::Take(const std::vector<std::string>& paths) {
  m_files.clear();
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    Kept kept;
    kept.path = path;
    kept.existed = ReadWholeFile(path, kept.bytes);
    m_files.push_back(std::move(kept));
  }
}

BOOL CFileSnapshot::Restore() {
  BOOL whole = TRUE;
  for (const Kept& kept : m_files) {
    try {
      Bytes now;
      const bool exists = ReadWholeFile(kept.path, now);
      if (exists == kept.existed && (!exists || now == kept.bytes)) continue;
      if (kept.existed)
        WriteSafely(kept.path, kept.bytes);
      else
        RemoveFile(kept.path);
    } catch (CException* e) {
      e->Delete();
      whole = FALSE;
    } catch (const std::bad_alloc&) {
      whole = FALSE;
    }
  }
  return whole;
}

void SetSideFileStore(CSideFileStore* store) { g_store = store; }

// ---------------------------------------------------------------- version info

void CVersionInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << HISTORY_FILE_TAG << m_nKind << m_time << m_strAuthor << m_strRemark;
    return;
  }
  WORD tag = 0;
  ar >> tag;
  if (tag != HISTORY_FILE_TAG) return;
  ar >> m_nKind >> m_time >> m_strAuthor >> m_strRemark;
}

// ---------------------------------------------------------------- paths

std::string CEditHistory::SideFilePath(const std::string& documentPath, LPCSTR ext) {
  char buffer[MAX_PATH];
  if (documentPath.empty() || documentPath.size() >= sizeof buffer) return std::string();
  std::memcpy(buffer, documentPath.c_str(), documentPath.size() + 1);
  return ReplaceExt(buffer, ext) ? std::string(buffer) : std::string();
}

void TextCommonEnds(const std::string& older, const std::string& newer, size_t& head, size_t& tail) {
  head = 0;
  while (head < older.size() && head < newer.size() && older[head] == newer[head]) ++head;
  tail = 0;
  while (tail < older.size() - head && tail < newer.size() - head &&
         older[older.size() - 1 - tail] == newer[newer.size() - 1 - tail])
    ++tail;
}

BOOL HistoryFileExists(LPCSTR documentPath) {
  const std::string path = CEditHistory::SideFilePath(documentPath ? documentPath : "", kVersionExt);
  return !path.empty() && SideFileExists(path);
}

void CEditHistory::SetDocPath(LPCSTR documentPath) {
  const std::string document = documentPath ? documentPath : "";
  const std::string journal = SideFilePath(document, kJournalExt);
  // The journal kept open belongs to the old path.
  if (journal != m_strJournalPath) m_journal.Abort();
  m_strJournalPath = journal;
  m_strChangesPath = SideFilePath(document, kChangesExt);
  m_strVersionPath = SideFilePath(document, kVersionExt);
}

// ---------------------------------------------------------------- stored texts

BOOL CEditHistory::ReadHistoryText(LPCSTR path, HGLOBAL& text, DWORD& length) {
  text = nullptr;
  length = 0;
  if (!path || !*path) return FALSE;
  return Quietly([&] {
    Bytes bytes;
    if (!ReadWholeFile(path, bytes)) return FALSE;
    DWORD l = 0, o = 0;
    ReadTextField(bytes, l, o);
    text = CopyToBlock(bytes.data() + o, l);
    length = l;
    return TRUE;
  });
}

BOOL CEditHistory::ReadStoredText(HGLOBAL& text, DWORD& length, BOOL fromVersionFile) {
  return ReadHistoryText((fromVersionFile ? m_strVersionPath : m_strChangesPath).c_str(), text, length);
}

BOOL CEditHistory::IsTextConsistent(LPCSTR documentPath) {
  if (!HistoryFileExists(documentPath)) return TRUE;
  const std::string document = documentPath;
  const std::string changes = SideFilePath(document, kChangesExt);
  const std::string source = SideFileExists(changes) ? changes : SideFilePath(document, kVersionExt);
  CGlobalBlock stored;
  DWORD storedLength = 0;
  if (!ReadHistoryText(source.c_str(), stored.Out(), storedLength)) return FALSE;
  return Quietly([&] {
    Bytes bytes;
    if (!ReadWholeFile(document, bytes)) return FALSE;
    CGlobalLock<const void> p(stored.Get());
    return static_cast<BOOL>(bytes.size() == storedLength &&
                             (storedLength == 0 || (p.Get() && std::memcmp(bytes.data(), p.Get(), storedLength) == 0)));
  });
}

// ---------------------------------------------------------------- journal

BOOL CEditHistory::AppendJournal(int type, DWORD position, const char* text, DWORD length) {
  if (m_strJournalPath.empty() || (type != JOURNAL_RECORD_DELETE && length > 0 && !text)) return FALSE;
  // The record in its archive form.
  CMemFile record;
  {
    CArchive ar(&record, CArchive::store);
    if (type == JOURNAL_RECORD_DELETE) {
      CDeleteRecord r(position, length);
      r.WriteType(ar);
      r.Store(ar);
    } else {
      CInsertRecord r(position, text ? text : "", length);
      r.WriteType(ar);
      r.Store(ar);
    }
    ar.Close();
  }
  return Quietly([&] {
    // The journal stays open from one append to the next, under the lock its
    // opening took.  Before each append one look at its path tells whether
    // the file there is still this one; a journal removed (by a
    // consolidation, by the document's open) or replaced since, or one
    // whose permissions changed, is opened anew, with every check an
    // opening makes.
    ULONGLONG oldLength = 0;
    bool existed = true;
    if (!m_journal.IsStillAtItsPath(&oldLength)) {
      m_journal.Abort();
      existed = PlatformFileExists(m_strJournalPath.c_str()) != FALSE;
      CFileException error;
      if (!m_journal.Open(m_strJournalPath.c_str(),
                          CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyWrite |
                              CFile::typeBinary,
                          &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, m_strJournalPath.c_str());
      oldLength = m_journal.GetLength();
    }
    CFile& file = m_journal;
    // A journal shorter than its header is empty (a header torn by a power
    // loss): it is written afresh, as a file of no bytes is.
    const bool fresh = oldLength < kJournalHeaderSize;
    BYTE header[kJournalHeaderSize];
    DWORD count = 0;
    if (!fresh) {
      if (oldLength + record.GetLength() >= 0xFFFFFFFFull) Corrupt();
      if (file.ReadAt(kJournalCountField, header, 4) != 4) Corrupt();
      count = GetLE32(header);
      if (count == 0xFFFFFFFF) Corrupt();
    }
    try {
      // A journal made now has its name made durable before any record
      // goes into it.
      if (!existed) SyncFolderOf(m_strJournalPath);
      if (fresh) {
        // A new journal: tag and count 0, so that it is a valid empty journal
        // until the first record is complete.
        header[0] = static_cast<BYTE>(CHANGE_LIST_TAG);
        header[1] = static_cast<BYTE>(CHANGE_LIST_TAG >> 8);
        PutLE32(header + kJournalCountField, 0);
        file.WriteAt(0, header, sizeof header);
      }
      // The record first, then the count that includes it, each written to
      // the file before the append returns; nothing is held back for later.
      // Nothing orders the two writes on the disk, so after a power loss the
      // file may hold a record its count does not include, or a count that
      // includes a record cut short or never written.  The reader copes with
      // both: it takes the records in order up to the count and up to the
      // first one that is not complete, so the edits journaled before the
      // loss stay in the history.  A record appended later behind a cut one
      // is not read.
      file.WriteAt(fresh ? kJournalHeaderSize : oldLength, record.GetData(), static_cast<UINT>(record.GetLength()));
      BYTE newCount[4];
      PutLE32(newCount, count + 1);
      file.WriteAt(kJournalCountField, newCount, 4);
    } catch (CFileException*) {
      // The journal as it was: the old count (a count written in part would
      // say anything), none of the bytes of this record, and no file at all
      // when this append made it.  The file is opened anew for the next.
      try {
        if (!fresh) file.WriteAt(kJournalCountField, header, 4);
        file.SetLength(oldLength);
      } catch (CFileException* e) {
        e->Delete();
      }
      file.Abort();
      if (!existed) {
        try {
          RemoveIfExists(m_strJournalPath);
        } catch (CFileException* e) {
          e->Delete();
        }
      }
      throw;
    }
    return TRUE;
  });
}

void CEditHistory::RemoveJournal() {
  if (m_strJournalPath.empty()) return;
  RemoveIfExists(m_strJournalPath);
}

BOOL CEditHistory::ReadJournal(CChangeList& out, int& split) {
  if (m_strJournalPath.empty()) return TRUE;
  return Quietly([&] {
    Bytes bytes;
    if (!ReadWholeFile(m_strJournalPath, bytes) || bytes.empty()) return TRUE;
    CChangeList sequence;
    ReadJournalRecords(bytes, sequence);
    sequence.Merge(out, split);
    return TRUE;
  });
}

BOOL CEditHistory::CommitJournal(const char* text, DWORD length) {
  if (m_strChangesPath.empty() || (length > 0 && !text)) return FALSE;
  return Quietly([&] {
    CChangeList sequence;
    {
      Bytes journal;
      if (ReadWholeFile(m_strJournalPath, journal) && !journal.empty()) ReadJournalRecords(journal, sequence);
    }
    Bytes bytes;
    ChangesFile file;
    const bool hasChanges = ReadWholeFile(m_strChangesPath, bytes) && !bytes.empty();
    if (hasChanges) {
      CChangeList blocks;
      ParseFittingChanges(bytes, file, blocks, nullptr);
      if (file.blockCount == 0xFFFFFFFF) Corrupt();
    }
    // The text the journal leads back to: the one stored by the last
    // consolidation, else that of the newest version.  Before the first
    // version there is none to hold the journal to.
    std::string stored;
    bool held = hasChanges;
    if (hasChanges) {
      stored.assign(reinterpret_cast<const char*>(&bytes[file.textOffset]), file.textLength);
    } else {
      Bytes versionBytes;
      VersionFile versions;
      if (LoadVersions(m_strVersionPath, versionBytes, versions) && !versions.blocks.empty()) {
        stored.assign(reinterpret_cast<const char*>(&versionBytes[versions.textOffset]), versions.textLength);
        held = true;
      }
    }
    CChangeList merged;
    int split = 0;
    if (held) {
      std::vector<int> units(static_cast<size_t>(sequence.GetSize()));
      for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<int>(i);
      if (!ChangesLeadingTo(sequence, units, std::string(text ? text : "", length), stored, merged, split))
        return FALSE;
    } else {
      sequence.Merge(merged, split);
      // The journal's changes lead back from the document's text: a journal
      // that does not fit that text was not recorded against it.
      if (merged.GetSize() != 0 && !Fits(merged, split, reinterpret_cast<const BYTE*>(text), length)) return FALSE;
    }
    // Nothing to consolidate: the journal stays as it is.
    if (merged.GetSize() == 0) return TRUE;
    if (hasChanges) {
      // Drop the stored text; the blocks before it stay as they are.
      bytes.resize(file.textOffset);
    } else {
      bytes.assign(kHeaderSize, 0);
      bytes[0] = static_cast<BYTE>(HISTORY_FILE_TAG);
      bytes[1] = static_cast<BYTE>(HISTORY_FILE_TAG >> 8);
    }
    // The new block: split count and the merged list.
    {
      CMemFile block;
      CArchive ar(&block, CArchive::store);
      ar << static_cast<DWORD>(split);
      merged.Serialize(ar);
      ar.Close();
      bytes.insert(bytes.end(), block.GetData(), block.GetData() + block.GetLength());
    }
    if (bytes.size() + length >= 0xFFFFFFFFull) Corrupt();
    PutLE32(&bytes[kLengthField], length);
    PutLE32(&bytes[kOffsetField], static_cast<DWORD>(bytes.size()));
    PutLE32(&bytes[kFourthField], file.blockCount + 1);
    bytes.insert(bytes.end(), text, text + length);
    ReplaceThenRemove(m_strChangesPath, bytes, m_strJournalPath);
    return TRUE;
  }, &m_fileError);
}

// ---------------------------------------------------------------- versions

BOOL CEditHistory::ReadPendingChanges(CChangeList& out, int& split) {
  out.RemoveAll();
  split = 0;
  return Quietly([&] {
    CChangeList sequence;
    if (LoadPendingChanges(m_strChangesPath, sequence, nullptr)) sequence.Merge(out, split);
    return TRUE;
  });
}

BOOL CEditHistory::AddVersion(const CVersionInfo& info, const char* text, DWORD length,
                              const std::vector<DWORD>& rangePairs) {
  if (m_strVersionPath.empty() || (length > 0 && !text)) return FALSE;
  return Quietly([&] {
    Bytes bytes;
    VersionFile file;
    std::string newest;
    if (LoadVersions(m_strVersionPath, bytes, file) && !bytes.empty()) {
      // A version file of another form is never extended.
      if (file.tag != HISTORY_FILE_TAG) return FALSE;
      newest.assign(reinterpret_cast<const char*>(&bytes[file.textOffset]), file.textLength);
      bytes.resize(file.textOffset);
    } else {
      bytes.assign(kHeaderSize, 0);
      bytes[0] = static_cast<BYTE>(HISTORY_FILE_TAG);
      bytes[1] = static_cast<BYTE>(HISTORY_FILE_TAG >> 8);
      PutLE32(&bytes[kFourthField], HISTORY_CHAIN_END);
      file.lastLink = kFourthField;
    }
    // A missing consolidated-changes file is an empty list: the first
    // version, or one with no edits since the last.  Once there are
    // versions, the changes must lead from the text back to the newest
    // one's.
    CChangeList changes;
    int split = 0;
    if (file.blocks.empty()) {
      if (!ReadPendingChanges(changes, split)) return FALSE;
    } else {
      CChangeList sequence;
      std::vector<int> units;
      LoadPendingChanges(m_strChangesPath, sequence, &units);
      if (!ChangesLeadingTo(sequence, units, std::string(text ? text : "", length), newest, changes, split))
        return FALSE;
    }

    if (rangePairs.size() >= 0xFFFFFFFFull / 4) Corrupt();
    AppendLE32(bytes, static_cast<DWORD>(rangePairs.size()));
    for (DWORD value : rangePairs) AppendLE32(bytes, value);
    {
      CMemFile block;
      CArchive ar(&block, CArchive::store);
      CVersionInfo copy(info);
      copy.Serialize(ar);
      ar << static_cast<DWORD>(split);
      changes.Serialize(ar);
      ar.Close();
      bytes.insert(bytes.end(), block.GetData(), block.GetData() + block.GetLength());
    }
    if (bytes.size() + 4 + length >= 0xFFFFFFFFull) Corrupt();
    PutLE32(&bytes[file.lastLink], static_cast<DWORD>(bytes.size()));
    AppendLE32(bytes, HISTORY_CHAIN_END);
    PutLE32(&bytes[kLengthField], length);
    PutLE32(&bytes[kOffsetField], static_cast<DWORD>(bytes.size()));
    bytes.insert(bytes.end(), text, text + length);
    ReplaceThenRemove(m_strVersionPath, bytes, m_strChangesPath);
    return TRUE;
  }, &m_fileError);
}

BOOL CEditHistory::StoreVersion(const CVersionInfo& info, const char* text, DWORD length,
                                const std::vector<DWORD>& rangePairs) {
  if (m_strVersionPath.empty() || (length > 0 && !text)) return FALSE;
  // The journal, the consolidated changes and the versions as they are,
  // put back in this order when a step fails: until the version file goes
  // back, the files left over hold only what it holds already.
  CFileSnapshot before;
  if (!Quietly([&] {
        before.Take({m_strJournalPath, m_strChangesPath, m_strVersionPath});
        return TRUE;
      }, &m_fileError))
    return FALSE;
  BOOL stored = FALSE;
  try {
    stored = CommitJournal(text, length) && AddVersion(info, text, length, rangePairs);
  } catch (...) {
    before.Restore();
    throw;
  }
  if (!stored) before.Restore();
  return stored;
}

BOOL CEditHistory::TakeFileError(CFileException& error) {
  if (m_fileError.m_cause == CFileException::none) return FALSE;
  KeepFileError(error, m_fileError);
  m_fileError.m_cause = CFileException::none;
  return TRUE;
}

BOOL CEditHistory::GetVersionList(std::vector<CVersionInfo>& versions) {
  return Quietly([&] {
    Bytes bytes;
    VersionFile file;
    if (!LoadVersions(m_strVersionPath, bytes, file)) return FALSE;
    for (const VersionBlock& block : file.blocks) versions.push_back(block.info);
    return TRUE;
  });
}

BOOL CEditHistory::GetVersionMarks(int v, std::vector<DWORD>& rangePairs) {
  if (v < 0) return FALSE;
  return Quietly([&] {
    Bytes bytes;
    VersionFile file;
    if (!LoadVersions(m_strVersionPath, bytes, file) || static_cast<size_t>(v) >= file.blocks.size()) return FALSE;
    rangePairs = file.blocks[size_t(v)].marks;
    return TRUE;
  });
}

BOOL CEditHistory::GetVersionText(int v, HGLOBAL& text, DWORD& length) {
  text = nullptr;
  length = 0;
  if (v < 0) return FALSE;
  return Quietly([&] {
    Bytes bytes;
    VersionFile file;
    if (!LoadVersions(m_strVersionPath, bytes, file)) return FALSE;
    return VersionText(bytes, file, v, text, length);
  });
}

BOOL CEditHistory::GetVersionChanges(int later, int earlier, CChangeList& list, int& split, HGLOBAL& text,
                                     DWORD& length) {
  text = nullptr;
  length = 0;
  if (earlier < 0 || later < earlier) return FALSE;
  return Quietly([&] {
    Bytes bytes;
    VersionFile file;
    if (!LoadVersions(m_strVersionPath, bytes, file)) return FALSE;
    // The blocks of versions earlier + 1 .. later, while the chain lasts.
    CChangeList sequence;
    for (size_t k = size_t(earlier) + 1; k <= size_t(later) && k < file.blocks.size(); ++k)
      sequence.Append(*file.blocks[k].sequence);
    sequence.Merge(list, split);
    return VersionText(bytes, file, later, text, length);
  });
}
