#pragma once
// The edit history of a document: three side files beside the document file,
// named as the document with the extensions "hi2", "hi1" and "his".
//
//   hi2  the edit journal: every edit appends its reverse operations at once.
//        WORD 0x0100, DWORD record count, the records in time order.
//   hi1  the consolidated changes: on save the journal is merged into one
//        change list and added as a block, together with the text as saved.
//        WORD 0x0100, DWORD L, DWORD O, DWORD N, N blocks (DWORD split count,
//        change list), then at O the L bytes of the stored text.
//   his  the versions: when a version is stored, the consolidated changes
//        become one version block linked into a chain, together with the
//        version's text.  WORD 0x0100, DWORD L, DWORD O, link 0, then block 1,
//        link 1, ..., block n, link n, then at O the newest version's text.
//        Link k holds the offset of link k + 1; the last link is 0xFFFFFFFF.
//        A block: DWORD M, M DWORD range values, the version's info, DWORD
//        split count, change list.
//
// Every offset in these files is a byte offset into the document's Tessin
// text, and every text travels with its length: Tessin text may hold zero
// bytes inside escapes.  Numbers are little-endian.
//
// Every operation ends quietly on a file error, on a side file that is
// corrupt or truncated, and on an archive error: no message, and a FALSE
// result where the operation has one.  The file error that ended a
// consolidation or a version is kept for the caller to report.  Readers check every length, offset,
// count and link against the bytes there are before they use it.  The files
// that are rewritten (hi1 on consolidation, his on a new version) are written
// beside their targets and renamed over them only when complete; the journal
// gets each record before the count that includes it.  An operation of
// several steps (a file replaced, then the file it consolidated removed)
// puts back the files of the steps done when a later one fails.  A file made
// or removed has its folder synced, so that its name is durable too.  Memory exhaustion is
// not caught here: it reaches the caller as the framework's memory exception.
#include <string>
#include <vector>

#include "kesmo/Journal.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/windef.h"

class CArchive;

// The tag that opens each side file and each version's info.
constexpr WORD HISTORY_FILE_TAG = 0x0100;
// The value of the last link of the version chain.
constexpr DWORD HISTORY_CHAIN_END = 0xFFFFFFFF;

// The bytes of some files (and which of them did not exist), taken before an
// operation of several steps, so that a step that fails can put every file
// back as it was.  Side files go through the history's store.
class CFileSnapshot {
 public:
  // Reads every file; empty paths are left out.  Throws the framework's file
  // exception when a file cannot be read.
  void Take(const std::vector<std::string>& paths);
  // Puts back, in the order taken, every file that is not as it was: its
  // bytes written whole beside it and renamed over it, or a file that did
  // not exist removed.  Never throws; FALSE when a file could not be put
  // back (the others are).
  BOOL Restore();

 private:
  struct Kept {
    std::string path;
    bool existed = false;
    std::vector<BYTE> bytes;
  };
  std::vector<Kept> m_files;
};

// One stored version.
class CVersionInfo {
 public:
  CVersionInfo() = default;
  CVersionInfo(const CVersionInfo&) = default;
  CVersionInfo& operator=(const CVersionInfo&) = default;

  // WORD 0x0100, WORD kind, DWORD time, string author, string remark (the
  // framework archive's counted strings).  Loading reads the other fields
  // only when the first WORD is 0x0100.
  void Serialize(CArchive& ar);

  WORD m_nKind = 0;     // always 0
  DWORD m_time = 0;     // seconds since 1970, an unsigned 32-bit value as stored
  std::string m_strAuthor;
  std::string m_strRemark;
};

// TRUE when the version file beside the document exists: the document
// journals its edits only then.
BOOL HistoryFileExists(LPCSTR documentPath);

// The lengths of the longest common start and, behind it, the longest
// common end of two texts: the bytes between them are the one change that
// turns either text into the other.
void TextCommonEnds(const std::string& older, const std::string& newer, size_t& head, size_t& tail);

class CEditHistory {
 public:
  CEditHistory() = default;

  // The side file of a document with the given extension, or an empty string
  // when the document has no path or the name does not fit a path buffer.
  static std::string SideFilePath(const std::string& documentPath, LPCSTR ext);

  // Takes the three side-file paths of the document.  A document without a
  // path has none, and no operation touches a file then.
  void SetDocPath(LPCSTR documentPath);
  const std::string& GetJournalPath() const { return m_strJournalPath; }
  const std::string& GetChangesPath() const { return m_strChangesPath; }
  const std::string& GetVersionPath() const { return m_strVersionPath; }

  // TRUE when the document has no version file, or when its file holds
  // exactly the text the history stored last (that of the consolidated
  // changes when they exist, else that of the version file).
  BOOL IsTextConsistent(LPCSTR documentPath);

  // Appends one record to the journal: a delete record of `length` bytes at
  // `position` for type 1, else an insert record of the `length` bytes of
  // `text`.  FALSE when nothing was appended.  The journal's file stays open
  // afterwards, for the appends to come, until the history's path changes or
  // the history goes; each append checks first that the journal's path still
  // names it.
  BOOL AppendJournal(int type, DWORD position, const char* text, DWORD length);
  // Merges the journal's records into `out` (canonical, `split` inserts).  A
  // missing or empty journal leaves `out` untouched and gives TRUE; a corrupt
  // one leaves it untouched and gives FALSE.
  BOOL ReadJournal(CChangeList& out, int& split);
  // Consolidates the journal: its merged list becomes a new block of the
  // consolidated changes, `text` (the document's whole Tessin text) their
  // stored text, and the journal is deleted.  A journal that merges into
  // nothing stays and counts as success.  FALSE when anything failed: the
  // version that would follow must not be stored then.
  BOOL CommitJournal(const char* text, DWORD length);
  // Empties `out`, then merges every block of the consolidated changes into
  // it.  A missing or empty file gives an empty list and TRUE.
  BOOL ReadPendingChanges(CChangeList& out, int& split);
  // Stores a version: the consolidated changes become its block, with the
  // range values and the info; `text` becomes the stored text; the
  // consolidated changes are deleted.  A version file whose tag is not
  // 0x0100 is never extended.
  BOOL AddVersion(const CVersionInfo& info, const char* text, DWORD length, const std::vector<DWORD>& rangePairs);
  // Consolidates the journal, then adds the version, as one change: when
  // either fails, the journal, the consolidated changes and the version
  // file are put back as they were, and FALSE.
  BOOL StoreVersion(const CVersionInfo& info, const char* text, DWORD length, const std::vector<DWORD>& rangePairs);
  // Removes the journal when there is one, durably.  Throws the framework's
  // file exception when it cannot.
  void RemoveJournal();
  // The file error that ended the last consolidation or version that failed
  // on one, handed over once: FALSE when there is none.
  BOOL TakeFileError(CFileException& error);

  // Appends the info of every version, in chain order (version 0 first).
  BOOL GetVersionList(std::vector<CVersionInfo>& versions);
  // The range values stored with version v; `rangePairs` is untouched when
  // there is no such version.
  BOOL GetVersionMarks(int v, std::vector<DWORD>& rangePairs);
  // The text of version v in a new fixed global block of length + 1 bytes,
  // zero-terminated, that the caller frees; for the last version (or any v
  // past it) the stored text itself.  FALSE, with a null block, on failure.
  BOOL GetVersionText(int v, HGLOBAL& text, DWORD& length);
  // The changes from version `later` back to version `earlier` as one
  // canonical list, and the text of version `later`: applying the list to
  // the text gives version `earlier`'s text.
  BOOL GetVersionChanges(int later, int earlier, CChangeList& list, int& split, HGLOBAL& text, DWORD& length);

  // The stored text of a version file or a consolidated-changes file, in a
  // new fixed global block, zero-terminated.
  static BOOL ReadHistoryText(LPCSTR path, HGLOBAL& text, DWORD& length);
  // The stored text of the version file (flag set) or of the consolidated
  // changes.
  BOOL ReadStoredText(HGLOBAL& text, DWORD& length, BOOL fromVersionFile);

 private:
  std::string m_strJournalPath;
  // The journal, open since the first append (closed when none was made).
  CFile m_journal;
  std::string m_strChangesPath;
  std::string m_strVersionPath;
  CFileException m_fileError;
};
