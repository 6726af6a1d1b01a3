// The edit document: consistency with the history at open, consolidation on
// save, versions stored, listed, compared and got back into the text.
#include "kesmo/VkWEditDoc.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "kesmo/RawDataBundle.h"
#include "kesmo/VersionDialogs.h"
#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/framework.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "zentor/VkTessin.h"

IMPLEMENT_DYNCREATE(CVkWEditDoc, CVkWTextDoc)

namespace {

const char kSaveFailedUtf8[] = "保存小样文件失败，请先保存小样文件。";

std::string WholeText(CVkWTextDoc& doc) {
  std::string text;
  doc.GetCodesString(0, doc.GetCodeCount(), text);
  return text;
}

// The bytes of a global block handed out by the history, freed.
std::string TakeBlock(HGLOBAL block, DWORD length) { return CGlobalBlock(block).TakeBytes(length); }

// Sets a flag for the time of a scope and puts it back as it was when the
// scope ends, by an exception too.
class CFlagForScope {
 public:
  explicit CFlagForScope(BOOL& flag) : m_flag(flag), m_was(flag) { m_flag = TRUE; }
  ~CFlagForScope() { m_flag = m_was; }
  CFlagForScope(const CFlagForScope&) = delete;
  CFlagForScope& operator=(const CFlagForScope&) = delete;

 private:
  BOOL& m_flag;
  BOOL m_was;
};

// Removes a journal that was not kept for the document's text.  When it
// cannot be removed it is emptied (a file of no bytes is an empty journal),
// since its records would keep every later consolidation from applying.
// Side-file errors end quietly.
void DropJournal(CEditHistory& history) {
  const std::string& path = history.GetJournalPath();
  if (!IsFileExist(path.c_str())) return;
  try {
    history.RemoveJournal();
    return;
  } catch (CFileException* e) {
    e->Delete();
  }
  try {
    CFile emptied(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    emptied.Close();
  } catch (CFileException* e) {
    e->Delete();
  }
}

}  // namespace

CVkWEditDoc::CVkWEditDoc() = default;

CVkWEditDoc::~CVkWEditDoc() = default;

void CVkWEditDoc::Serialize(CArchive& ar) { m_CodeBuffer.Serialize(ar); }

BOOL CVkWEditDoc::OnOpenDocument(LPCSTR pathName) {
  m_History.SetDocPath(pathName);
  const BOOL history = HistoryFileExists(pathName);
  m_bConsistent = !history || m_History.IsTextConsistent(pathName);
  if (!CVkWTextDoc::OnOpenDocument(pathName)) return FALSE;
  if (!history) return TRUE;

  try {
    if (m_bConsistent) {
      // The file holds the stored text: a journal left beside it holds edits
      // that were never saved and would lead later versions astray.
      m_History.RemoveJournal();
      return TRUE;
    }
    // The file's text is not the stored one: the journal from now on must
    // start from the stored text, so it gets the one change from there to
    // the text loaded.
    HGLOBAL block = nullptr;
    DWORD length = 0;
    const BOOL fromVersions = !IsFileExist(m_History.GetChangesPath().c_str());
    if (!m_History.ReadStoredText(block, length, fromVersions)) return TRUE;
    const std::string stored = TakeBlock(block, length);
    const std::string now = WholeText(*this);
    size_t head = 0, tail = 0;
    TextCommonEnds(stored, now, head, tail);
    m_History.RemoveJournal();
    const DWORD removed = static_cast<DWORD>(stored.size() - head - tail);
    const DWORD inserted = static_cast<DWORD>(now.size() - head - tail);
    if (removed != 0) m_History.AppendJournal(2, static_cast<DWORD>(head), stored.data() + head, removed);
    if (inserted != 0) m_History.AppendJournal(1, static_cast<DWORD>(head), nullptr, inserted);
  } catch (CFileException* e) {
    e->Delete();  // side-file errors end quietly
  }
  return TRUE;
}

BOOL CVkWEditDoc::OnSaveDocument(LPCSTR pathName) {
  m_bHistoryFailed = FALSE;
  if (!CVkWTextDoc::OnSaveDocument(pathName)) return FALSE;
  const std::string journal = m_History.GetJournalPath();
  m_History.SetDocPath(pathName);
  if (m_History.GetJournalPath() != journal) {
    // Saved to another file: its history is judged for that file.  A journal
    // beside it was kept for the text that file held, not for this one, so
    // it goes; the consolidation then stores this text as one change from
    // the history's last text, as it does for any text it has no journal
    // for, and the journal from now on starts from this text.
    m_bConsistent = TRUE;
    if (HistoryFileExists(pathName)) DropJournal(m_History);
  }
  if (m_bConsistent && HistoryFileExists(pathName)) {
    const std::string text = WholeText(*this);
    if (!m_History.CommitJournal(text.c_str(), static_cast<DWORD>(text.size()))) ReportHistoryFailure();
  }
  m_UndoBuffer.MarkSavePoint();
  return TRUE;
}

BOOL CVkWEditDoc::SaveModified() {
  if (GetPathName().empty()) return TRUE;
  return CVkWTextDoc::SaveModified();
}

BOOL CVkWEditDoc::DoSave(LPCSTR pathName, BOOL replace) {
  if (pathName != nullptr && *pathName != 0) return CVkWTextDoc::DoSave(pathName, replace);
  if (GetPathName().empty()) return TRUE;  // no path: nothing to ask, nothing written
  // The framework asks for a name when the file is missing or read-only:
  // save under the document's own path, which makes a missing file and fails
  // for one that cannot be written.
  const std::string own = GetPathName();
  return CVkWTextDoc::DoSave(own.c_str(), replace);
}

void CVkWEditDoc::AddRangePair(std::vector<DWORD>& pairs, DWORD a, LONG b) {
  if (b < 0) return;
  size_t k = 0;
  while (k + 1 < pairs.size() && pairs[k] < a) k += 2;
  if (k + 1 >= pairs.size()) k = pairs.size();
  pairs.insert(pairs.begin() + static_cast<std::ptrdiff_t>(k), {a, static_cast<DWORD>(b)});
}

CVersionInfo CVkWEditDoc::MakeInfo(DWORD time, const std::string& remark) const {
  CVersionInfo info;
  info.m_nKind = 0;
  info.m_time = time;
  info.m_strAuthor = m_strAuthor;
  info.m_strRemark = remark;
  return info;
}

DWORD CVkWEditDoc::FileTime() const {
  CFileStatus status;
  if (GetPathName().empty() || !CFile::GetStatus(GetPathName().c_str(), status)) return 0;
  return static_cast<DWORD>(status.m_mtime);
}

void CVkWEditDoc::ReportHistoryFailure() {
  CFileException error;
  if (!m_History.TakeFileError(error)) return;
  m_bConsistent = FALSE;
  m_bHistoryFailed = TRUE;
  ReportSaveLoadException(error.m_strFileName.c_str(), &error, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
}

int CVkWEditDoc::StoreVersion(const CVersionInfo& info) {
  m_bHistoryFailed = FALSE;
  // A document without a path has no history to store into.
  if (m_History.GetVersionPath().empty()) return 1;
  const std::string text = WholeText(*this);
  const DWORD length = static_cast<DWORD>(text.size());
  // A version is added only on a journal consolidated completely, and the
  // file counts as the history's text only when the version is there.
  if (m_History.StoreVersion(info, text.c_str(), length, m_RangePairs)) {
    m_bConsistent = TRUE;
    return 1;
  }
  ReportHistoryFailure();
  return 0;
}

BOOL CVkWEditDoc::SaveVersion() {
  // A history the save could not consolidate was reported: no version.
  m_bHistoryFailed = FALSE;
  if (!DoFileSave() || m_bHistoryFailed) return FALSE;
  return StoreVersion(MakeInfo(static_cast<DWORD>(std::time(nullptr)), std::string())) != 0;
}

std::vector<std::string> CVkWEditDoc::HistoryFiles() const {
  // The document first, the version file last: see CEditHistory::StoreVersion.
  return {GetPathName(), m_History.GetJournalPath(), m_History.GetChangesPath(), m_History.GetVersionPath()};
}

BOOL CVkWEditDoc::TakeSnapshot(CFileSnapshot& files) {
  try {
    files.Take(HistoryFiles());
    return TRUE;
  } catch (CFileException* e) {
    ReportSaveLoadException(e->m_strFileName.c_str(), e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
  }
  return FALSE;
}

BOOL CVkWEditDoc::SaveBundle(LPCSTR bundlePath) {
  if (GetPathName().empty()) return FALSE;
  // The document's files as they are, put back when the bundle cannot be
  // written: the version stored for it goes again, and so does the save.
  CFileSnapshot files;
  if (!TakeSnapshot(files)) return FALSE;
  const BOOL modified = IsModified();
  const BOOL consistent = m_bConsistent;
  auto putBack = [&] {
    if (files.Restore()) m_bConsistent = consistent;
    SetModifiedFlag(modified);
  };
  BOOL packed = FALSE;
  try {
    packed = SaveVersion() &&
             CRawDataBundle(bundlePath != nullptr ? bundlePath : "", CRawDataBundle::DocumentMembers(GetPathName()))
                 .Pack();
  } catch (CFileException* e) {
    // The bundle's file error, shown as the save's are.
    putBack();
    ReportSaveLoadException(e->m_strFileName.c_str(), e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    return FALSE;
  } catch (...) {
    putBack();
    throw;
  }
  if (!packed) putBack();
  return packed;
}

BOOL CVkWEditDoc::ShowVersions() {
  if (IsModified() && !DoFileSave()) {
    static const std::string message = PlatformUtf8ToCodePage(kSaveFailedUtf8, 936);
    AfxMessageBox(message.c_str(), MB_OK);
    return FALSE;
  }
  CVersionListDlg dlg;
  m_History.GetVersionList(dlg.m_versions);
  if (dlg.DoModal() != IDOK) return TRUE;
  const int count = static_cast<int>(dlg.m_versions.size());
  if (dlg.m_nResult == CVersionListDlg::resultGet) return RestoreVersion(count - 1, dlg.m_nChosenVersion);
  if (dlg.m_nResult == CVersionListDlg::resultCompare) {
    int a = dlg.m_nCompareVersions[0], b = dlg.m_nCompareVersions[1];
    if (a < b) std::swap(a, b);
    CVersionCompareDlg compare(GetPathName().c_str(), a, b);
    return compare.DoModal() != -1;
  }
  return TRUE;
}

int CVkWEditDoc::CellOfByte(int bytePos) {
  // The largest cell at or before the byte, never past the text.
  if (bytePos <= 0) return 0;
  return GetCodeBuffer().GetCellOfByte(bytePos);
}

void CVkWEditDoc::ApplyVersionChanges(const CChangeList& changes, const std::vector<DWORD>& inserts,
                                      const std::vector<DWORD>& deletes, const std::string& middle) {
  // Inserts in ascending position: the text before each one already is
  // that of the intermediate text.
  for (size_t k = 0; k + 1 < inserts.size(); k += 2) {
    const CJournalRecord* record = changes.GetAt(static_cast<int>(inserts[k + 1]));
    const DWORD p = record->GetPosition(), n = record->GetLength();
    if (p > middle.size() || n > middle.size() - p) continue;  // ApplyInserts checked it; kept safe
    // The cells' block has one owner, so it goes also when the edit throws.
    CGlobalBlock cellsBlock;
    int cellCount = 0;
    VkCodeTextRevConvert(GetTextKind(), middle.data() + p, static_cast<int>(n), cellsBlock.Out(), cellCount,
                         nullptr);
    CGlobalLock<tagVkCode> cells(cellsBlock.Get());
    const int at = CellOfByte(static_cast<int>(p));
    if (cells.Get() != nullptr && cellCount > 0)
      EditCodes(EDITOP_INSERTTEXT, at, 0, at, cells.Get(), cellCount, nullptr, FALSE);
  }
  // Deletes in descending position, so each leaves the ones before it in place.
  for (size_t k = deletes.size(); k >= 2; k -= 2) {
    const CJournalRecord* record = changes.GetAt(static_cast<int>(deletes[k - 1]));
    const DWORD p = record->GetPosition(), n = record->GetLength();
    const int start = CellOfByte(static_cast<int>(p));
    const int end = CellOfByte(static_cast<int>(p + n));
    if (end > start) EditCodes(EDITOP_DELETE, start, end - start, start, nullptr, 0, nullptr, FALSE);
  }
}

BOOL CVkWEditDoc::PutTextBack(const std::vector<tagVkCode>& original) {
  // The cells that differ, between the ends the edits left as they were,
  // go back in one edit, journaled as every edit is, so that the journal
  // still leads from the text to the history's.
  const int count = GetCodeCount(), wanted = static_cast<int>(original.size());
  auto same = [&](int i, int j) { return std::memcmp(GetCodeAt(i), &original[size_t(j)], sizeof(tagVkCode)) == 0; };
  int head = 0;
  while (head < count && head < wanted && same(head, head)) ++head;
  int tail = 0;
  while (tail < count - head && tail < wanted - head && same(count - 1 - tail, wanted - 1 - tail)) ++tail;
  std::vector<tagVkCode> cells(original.begin() + head, original.end() - tail);
  if (count - head - tail == 0 && cells.empty()) return FALSE;
  EditCodes(EDITOP_REPLACESEL, head, count - head - tail, head, cells.empty() ? nullptr : cells.data(),
            static_cast<int>(cells.size()), nullptr, FALSE);
  return TRUE;
}

BOOL CVkWEditDoc::RestoreVersion(int last, int v) {
  if (v < 0 || last < v) return FALSE;
  m_bHistoryFailed = FALSE;
  if (!DoFileSave() || m_bHistoryFailed) return FALSE;
  // The files and the text as saved: a retrieval that fails at a later step
  // puts them back, so that it is made whole or not at all.
  CFileSnapshot files;
  if (!TakeSnapshot(files)) return FALSE;
  const std::vector<tagVkCode> original(GetCodeCount() > 0 ? GetCodeAt(0) : nullptr,
                                        GetCodeCount() > 0 ? GetCodeAt(0) + GetCodeCount() : nullptr);
  const std::vector<DWORD> pairs = m_RangePairs;
  const BOOL consistent = m_bConsistent;
  auto putBack = [&] {
    {
      // The retrieval's edits are never kept for undo, nor is this one.
      CFlagForScope agreed(m_bEditWithoutUndoAgreed);
      if (PutTextBack(original)) m_UndoBuffer.Reset();
    }
    m_RangePairs = pairs;
    // The text's edits went to the journal, which goes back with the rest.
    if (files.Restore()) m_bConsistent = consistent;
    SetModifiedFlag(FALSE);
  };
  BOOL done = FALSE;
  try {
    done = RetrieveVersion(last, v);
  } catch (...) {
    putBack();
    throw;
  }
  if (!done) {
    putBack();
    return FALSE;
  }
  POSITION pos = GetFirstViewPosition();
  if (CView* first = GetNextView(pos)) {
    if (auto* sink = dynamic_cast<CVkWTextDocViewSink*>(first)) sink->SetSelOffsets(0, 0);
  }
  UpdateAllViews(nullptr);
  return TRUE;
}

BOOL CVkWEditDoc::RetrieveVersion(int last, int v) {
  char remark[64];
  std::snprintf(remark, sizeof(remark), "Before Geting Label %d", v + 1);
  if (!StoreVersion(MakeInfo(FileTime(), remark))) return FALSE;

  // The changes from the version just stored back to version v, and the
  // text they start from, which must be the text the document holds.
  CChangeList changes;
  int split = 0;
  HGLOBAL block = nullptr;
  DWORD length = 0;
  if (!m_History.GetVersionChanges(last + 1, v, changes, split, block, length)) return FALSE;
  const std::string newest = TakeBlock(block, length);
  if (newest != WholeText(*this)) return FALSE;
  HGLOBAL middleBlock = nullptr;
  DWORD middleLength = 0;
  if (!changes.ApplyInserts(newest.data(), static_cast<DWORD>(newest.size()), middleBlock, middleLength, split))
    return FALSE;
  const std::string middle = TakeBlock(middleBlock, middleLength);

  m_UndoBuffer.Reset();

  // Inserts and deletes, each ordered by position.
  std::vector<DWORD> inserts, deletes;
  for (int i = 0; i < changes.GetSize(); ++i)
    AddRangePair(i < split ? inserts : deletes, changes.GetAt(i)->GetPosition(), i);

  {
    // Edits that fail part-way are put back by RestoreVersion.  The edits of
    // a retrieval are never kept for undo (the store is emptied afterwards),
    // so the question whether to go on without undo is answered Yes without
    // asking; every other box is asked as always.
    CFlagForScope agreed(m_bEditWithoutUndoAgreed);
    ApplyVersionChanges(changes, inserts, deletes, middle);
  }

  // The underlines are those of the ranges version v marked.
  m_RangePairs.clear();
  m_History.GetVersionMarks(v, m_RangePairs);
  const int count = GetCodeCount();
  for (int i = 0; i < count; ++i) GetCodeAt(i)->Attribute = 0;
  for (size_t k = 0; k + 1 < m_RangePairs.size(); k += 2) {
    const DWORD start = m_RangePairs[k], end = m_RangePairs[k + 1];
    for (DWORD i = start; i < end && i < static_cast<DWORD>(count); ++i) GetCodeAt(static_cast<int>(i))->Attribute = 1;
  }
  m_UndoBuffer.Reset();

  if (!DoFileSave() || m_bHistoryFailed) return FALSE;
  std::snprintf(remark, sizeof(remark), "After Geting Label %d", v + 2);
  return StoreVersion(MakeInfo(FileTime(), remark)) != 0;
}
