#pragma once
// The editor control's document: the text document with its version
// history.  It checks at open whether the document file holds the text the
// history stored last (only then may saves consolidate the journal), keeps
// the author stored in versions, stores versions, runs the version list and
// gets an old version back into the text as journaled edits.  A document
// without a path is never asked about and never saved under a chosen name.
#include <string>
#include <vector>

#include "kesmo/VkWTextDoc.h"

class CVkWEditDoc : public CVkWTextDoc {
  DECLARE_DYNCREATE(CVkWEditDoc)

 public:
  CVkWEditDoc();
  ~CVkWEditDoc() override;

  void Serialize(CArchive& ar) override;
  // Takes the side-file paths and the consistency of the file with the
  // history, then loads.  A consistent file's stale journal (edits never
  // saved) is deleted; an inconsistent file gets a journal that leads from
  // the history's stored text to the text loaded, so that a later version is
  // right.
  BOOL OnOpenDocument(LPCSTR pathName) override;
  // Saves, then consolidates the journal when the file held the history's
  // text and a version file exists.  A consolidation that fails on a file
  // after the document's file was saved is reported once, with the
  // framework's message for the failed file, and marks the history as not
  // holding the file's text; the save succeeds.
  BOOL OnSaveDocument(LPCSTR pathName) override;
  // TRUE at once for a document without a path.
  BOOL SaveModified() override;
  // Without a name: TRUE, nothing written, for a document without a path;
  // else the document's own path (a missing file is made there, a file that
  // cannot be written fails).
  BOOL DoSave(LPCSTR pathName, BOOL replace = TRUE) override;

  void SetUserName(LPCSTR name) { m_strAuthor = name ? name : ""; }
  const std::string& GetUserName() const { return m_strAuthor; }
  BOOL IsHistoryConsistent() const { return m_bConsistent; }

  // Stores the whole text as a new version with `info` and the range pairs:
  // 1, or 0 with the history's files as they were (a file error reported
  // as the save's are, and the history marked as not holding the file's
  // text).
  int StoreVersion(const CVersionInfo& info);
  // Saves, then stores a version of the current time with an empty remark.
  // FALSE when the save fails, or its history or the version.
  BOOL SaveVersion();
  // Saves a version, then packs the document's files into the bundle at
  // `bundlePath` (see CRawDataBundle).  When the bundle cannot be written,
  // the document's files are put back as they were before the save: FALSE,
  // a file error shown as the save's are.  FALSE without a path.
  BOOL SaveBundle(LPCSTR bundlePath);
  // Saves a modified document, runs the version list and gets or compares
  // what the user chose.  FALSE when the save or the chosen action failed.
  BOOL ShowVersions();
  // Makes version v the text, `last` being the index of the newest version.
  // A retrieval that fails at any step after its first save (a version not
  // stored, the text not saved, its edits failing part-way as memory runs
  // out) puts the text, its marks and the document's files back as they
  // were after that save: FALSE, or the memory exception thrown on.
  BOOL RestoreVersion(int last, int v);

  // Inserts (a, b) into sorted range pairs before the first pair whose start
  // is >= a; nothing when b < 0.
  static void AddRangePair(std::vector<DWORD>& pairs, DWORD a, LONG b);

 protected:
  // The largest cell whose byte offset is at most `bytePos`, within the text.
  int CellOfByte(int bytePos);
  // The version info of a version stored now: kind 0, `time`, the author.
  CVersionInfo MakeInfo(DWORD time, const std::string& remark) const;
  // The modification time of the document's file, or 0.
  DWORD FileTime() const;
  // The edits of a retrieval: the inserts, then the deletes of the changes
  // (`inserts` and `deletes` hold position and index pairs), `middle` being
  // the text with the inserts made.
  void ApplyVersionChanges(const CChangeList& changes, const std::vector<DWORD>& inserts,
                           const std::vector<DWORD>& deletes, const std::string& middle);
  // Makes the text `original` again after a retrieval that failed part-way;
  // FALSE when the text was `original` already.
  BOOL PutTextBack(const std::vector<tagVkCode>& original);
  // The steps of a retrieval after its first save; FALSE at the first that
  // fails.
  BOOL RetrieveVersion(int last, int v);
  // Shows the file error that ended a history operation, once, and marks
  // the history as not holding the file's text.  Nothing for a failure of
  // another kind (a side file that is not of this text).
  void ReportHistoryFailure();
  // The document's file and its side files, in the order a snapshot puts
  // them back; a snapshot of them, a read error reported.
  std::vector<std::string> HistoryFiles() const;
  BOOL TakeSnapshot(CFileSnapshot& files);

  BOOL m_bConsistent = TRUE;
  // The last save or version stored reported a failure of the history.
  BOOL m_bHistoryFailed = FALSE;
  std::string m_strAuthor;
};
