// The view's find, replace and go-to operations, and the module's find
// settings.
#include <cstdio>
#include <memory>

#include "kesmo/FindDlg.h"
#include "kesmo/KeyComposer.h"
#include "kesmo/VkWTextView.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/module.h"
#include "platform/stringtable.h"

// ---- Settings ---------------------------------------------------------------------------

// Shared by every view's find and replace; touched on the user-interface
// thread only, where the dialogs and the views run.
CFindSettings g_FindSettings;

// Each field goes back to its starting value. The option flags are set after a fresh CVkFindState,
// so they override whatever that default chose. Both histories are emptied as well as the current
// texts.
void CFindSettings::Reset() {
  Options = CVkFindState();
  Options.SetCase(1);
  Options.SetWord(0);
  Options.SetSBCOrDBC(1);
  Options.SetFiltedCR(0);
  Options.SetFiltedFVS(1);
  FindText.clear();
  FindHistory.RemoveAll();
  ReplaceText.clear();
  ReplaceHistory.RemoveAll();
  SearchDown = 1;
  Scope = FINDSCOPE_ALL;
}

// Keeps one copy of each text, newest at the head. An existing entry is moved to the head with the
// count unchanged. A new entry drops the tail first once FIND_HISTORY_SIZE is reached. Empty text
// is skipped unless allowEmpty is set.
void CFindSettings::AddHistory(const std::string& text, CStringList& list, BOOL allowEmpty) {
  if (!allowEmpty && text.empty()) return;
  if (POSITION old = list.Find(text)) {
    list.RemoveAt(old);
  } else if (list.GetCount() >= FIND_HISTORY_SIZE) {
    list.RemoveTail();
  }
  list.AddHead(text);
}

namespace {

// The two count messages that ReportMatchCount looks up by id. Each holds one %d for the number.
const PlatformStringEntry kFindStrings[] = {
    {IDS_FIND_MATCH_COUNT, "一共找到了 %d 处匹配！"},
    {IDS_REPLACE_COUNT, "一共完成了 %d 处替换！"},
};
PLATFORM_STRING_TABLE(kFindStrings);

// Converts a UTF-8 literal to code page 936 bytes, the form given to the narrow message boxes
// below.
std::string Gbk(const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

// Cells in a block that frees itself.
struct Cells {
  // StringToCodes fills data through its out-pointer, and delete[] releases it when the Cells
  // leaves scope. So every return path of the callers frees its pattern.
  tagVkCode* data = nullptr;
  int count = 0;
  ~Cells() { delete[] data; }
};

// The replace dialog a handle names: a live window of this process that is
// a replace dialog, looked up among the windows; null for anything else.
CReplaceDlg* ReplaceDialogOf(HWND dialog) {
  // IsWindow is checked before FromHandle, so a destroyed dialog's handle gives null rather than a
  // wrapper. DYNAMIC_DOWNCAST also gives null for a window of any other class.
  if (dialog == nullptr || !::IsWindow(dialog)) return nullptr;
  return DYNAMIC_DOWNCAST(CReplaceDlg, CWnd::FromHandle(dialog));
}

}  // namespace

// ---- Selection and pattern ------------------------------------------------------------------

void CVkWTextView::GetSelText(std::string* out) {
  // On no text or an empty selection the string stays empty. Otherwise GetCodesString turns the
  // selected codes into bytes.
  if (out == nullptr) return;
  out->clear();
  if (!HasText()) return;
  int start = 0, count = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &start, nullptr, &count);
  if (count > 0) Layout.Text->GetCodesString(start, count, *out);
}

// True only when the selection's string is non-empty, so a selection whose codes yield no bytes
// counts as none.
BOOL CVkWTextView::HasSelText() {
  std::string text;
  GetSelText(&text);
  return !text.empty();
}

// which 0 selects the find text and any other value the replace text. Both go through the paste
// kind, the same conversion pasted text gets.
void CVkWTextView::GetFindPattern(tagVkCode** cells, int* count, int which) {
  const std::string& text = which == 0 ? g_FindSettings.FindText : g_FindSettings.ReplaceText;
  StringToCodes(GetPasteKind(), text.data(), static_cast<int>(text.size()), cells, count);
}

// True only when the whole selection equals the pattern under the current find options.
// ReplaceCurrent uses this so a replacement lands only on a selected match.
BOOL CVkWTextView::SelectionMatches(const tagVkCode* pattern, int count) {
  int start = 0, n = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &start, nullptr, &n);
  if (n <= 0 || !HasText()) return FALSE;
  return VkCodeFindIsSame(Layout.Text->GetTextKind(), Layout.Text->GetAt(start), n, pattern, count,
                          &g_FindSettings.Options) != 0;
}

// ---- Finding ----------------------------------------------------------------------------------

void CVkWTextView::FindNext(HWND dialog) {
  // The direction comes from the shared settings, not from the dialog.
  if (g_FindSettings.IsSearchDown())
    FindDown(dialog);
  else
    FindUp(dialog);
}

void CVkWTextView::FindDown(HWND dialog) {
  // An empty find text does nothing. Status 1 with ask FALSE means the search wraps without a
  // question, and report TRUE shows the not-found message.
  if (!g_FindSettings.IsFindTextEmpty()) FindForward(dialog, 1, FALSE, TRUE);
}

void CVkWTextView::FindUp(HWND dialog) {
  if (!g_FindSettings.IsFindTextEmpty()) FindBackward(dialog, 1, FALSE, TRUE);
}

// One search from the selection: forwards from its end to the end of the
// text, backwards from its start to the start; then, when the wrap question
// allows it, over the whole text, so that a match lying across the old
// start is found too.
BOOL CVkWTextView::FindFromSelection(bool forward, HWND dialog, int status, BOOL ask, BOOL report) {
  if (!HasText()) return FALSE;
  int s = 0, e = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &s, &e, nullptr);
  Cells pattern;
  GetFindPattern(&pattern.data, &pattern.count, 0);
  const int kind = Layout.Text->GetTextKind(), count = Layout.Text->GetCount();
  const tagVkCode* text = Layout.Text->GetAt(0);
  const CVkFindState* options = &g_FindSettings.Options;
  int p = 0, n = 0;
  int found = 0;
  if (pattern.count > 0 && forward) {
    // Searching from the selection's end skips the current match. For a selection [10,14) the
    // search starts at 14.
    found = VkCodeFindNext(kind, text, count, e, count, pattern.data, pattern.count, options, p, n);
    // When e is 0 the first search already covered the whole text, so a second would only repeat
    // it. AskWrapAtEnd returning 0 stops the wrap.
    if (!found && e != 0 && AskWrapAtEnd(status, ask))
      found = VkCodeFindNext(kind, text, count, 0, count, pattern.data, pattern.count, options, p, n);
  } else if (pattern.count > 0) {
    found = VkCodeFindPrev(kind, text, count, s, 0, pattern.data, pattern.count, options, p, n);
    // When s equals count the backward search already covered everything, which mirrors the e != 0
    // test.
    if (!found && s != count && AskWrapAtStart(status, ask))
      found = VkCodeFindPrev(kind, text, count, count, 0, pattern.data, pattern.count, options, p, n);
  }
  if (!found) {
    ReportNotFound(report);
    return FALSE;
  }
  // The match [p, p+n) becomes the selection, and the dialog handle goes along to SetSel.
  SetSel(Layout.OffsetToPos(p), Layout.OffsetToPos(p + n), FALSE, dialog);
  return TRUE;
}

BOOL CVkWTextView::FindForward(HWND dialog, int status, BOOL ask, BOOL report) {
  return FindFromSelection(true, dialog, status, ask, report);
}

BOOL CVkWTextView::FindBackward(HWND dialog, int status, BOOL ask, BOOL report) {
  return FindFromSelection(false, dialog, status, ask, report);
}

// ---- Replacing --------------------------------------------------------------------------------

void CVkWTextView::ReplaceSel(const tagVkCode* cells, int count) {
  // A null cells pointer is allowed only with count 0, which deletes the selection.
  if (!HasText() || count < 0 || (count > 0 && cells == nullptr)) return;
  int o = 0, c = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &o, nullptr, &c);
  // The cells are copied so the caller's array keeps its attributes.
  std::vector<tagVkCode> now(cells, cells + count);
  // The replacement takes the underline of the first selected code: Attribute 1 is kept and
  // anything else becomes 0. An empty selection gives 0.
  const WORD underline = c > 0 && Layout.Text->GetAt(o)->Attribute == 1 ? 1 : 0;
  for (tagVkCode& cell : now) cell.Attribute = underline;
  GetDocument()->EditCodes(EDITOP_REPLACESEL, o, c, o, now.data(), count, this, TRUE);
}

// Fills out with (offset, length) pairs in [lo, hi), left to right. Each search resumes at the
// previous match's end, so matches never overlap.
void CVkWTextView::CollectMatches(int lo, int hi, const tagVkCode* pattern, int count,
                                  std::vector<std::pair<int, int>>* out) {
  out->clear();
  if (!HasText() || count <= 0) return;
  const int kind = Layout.Text->GetTextKind(), total = Layout.Text->GetCount();
  const tagVkCode* text = Layout.Text->GetAt(0);
  for (int d = lo; d < hi;) {
    int p = 0, n = 0;
    // A zero-length match stops the loop, since d would otherwise never advance.
    if (!VkCodeFindNext(kind, text, total, d, hi, pattern, count, &g_FindSettings.Options, p, n) || n <= 0) break;
    out->emplace_back(p, n);
    d = p + n;
  }
}

int CVkWTextView::ReplaceMatches(int lo, int hi, const std::string* with, BOOL report) {
  Cells pattern, replacement;
  GetFindPattern(&pattern.data, &pattern.count, 0);
  std::vector<std::pair<int, int>> matches;
  CollectMatches(lo, hi, pattern.data, pattern.count, &matches);
  if (matches.empty()) {
    ReportNotFound(report);
    return 0;
  }
  // An explicit with string is converted with the paste kind. Without one, the replace text from
  // the settings is used.
  if (with != nullptr)
    StringToCodes(GetPasteKind(), with->data(), static_cast<int>(with->size()), &replacement.data, &replacement.count);
  else
    GetFindPattern(&replacement.data, &replacement.count, 1);
  // The span from the first match's start to the last one's end: the text
  // between matches as it is, each match by the replacement with the
  // match's underline.
  const int first = matches.front().first;
  // Worked example: matches (5,3) and (20,3) give first 5 and span 18. built then holds codes
  // 8..20 (12 codes) plus two copies of the replacement, as the reserve computes: 18-6+2*len.
  const int span = matches.back().first + matches.back().second - first;
  size_t matched = 0;
  for (const auto& m : matches) matched += static_cast<size_t>(m.second);
  // ReplaceBlock is a member buffer reused across calls.
  std::vector<tagVkCode>& built = ReplaceBlock;
  built.clear();
  built.reserve(static_cast<size_t>(span) - matched + matches.size() * static_cast<size_t>(replacement.count));
  int from = first;
  for (const auto& m : matches) {
    // GetAt pointers are used as one array here, copying the unmatched codes between the previous
    // match's end and this match's start.
    built.insert(built.end(), Layout.Text->GetAt(from), Layout.Text->GetAt(m.first));
    // Each match keeps its own underline, read from its first code.
    const WORD underline = Layout.Text->GetAt(m.first)->Attribute == 1 ? 1 : 0;
    for (int i = 0; i < replacement.count; ++i) {
      built.push_back(replacement.data[i]);
      built.back().Attribute = underline;
    }
    from = m.first + m.second;
  }
  // All matches go to the document as a single EDITOP_REPLACEALL edit over the span.
  const BOOL edited = GetDocument()->EditCodes(EDITOP_REPLACEALL, first, span, first, built.data(),
                                               static_cast<int>(built.size()), this, TRUE);
  built.clear();
  // The buffer's memory is kept only when KeepsWorkingBlock accepts its capacity. Otherwise a swap
  // with an empty vector frees it.
  if (!Layout.Text->KeepsWorkingBlock(built.capacity()))
    std::vector<tagVkCode>().swap(built);
  // Returns -1 when the document refused the edit, 0 when nothing matched, and otherwise the
  // number of matches.
  if (!edited) return -1;
  ReportMatchCount(report, static_cast<int>(matches.size()), TRUE);
  return static_cast<int>(matches.size());
}

// The dialog's settings are stored and the find text enters the history before searching, and the
// refresh shows the new history.
void CVkWTextView::ReplaceFindRepeat(HWND dialog) {
  CReplaceDlg* dlg = ReplaceDialogOf(dialog);
  if (dlg == nullptr) return;
  dlg->StoreToSettings(&g_FindSettings);
  g_FindSettings.AddFindHistory();
  RefreshFindDialog(dialog);
  FindNext(dialog);
}

// The first steps of replace current and replace all: a read-only view
// beeps; the dialog's settings are taken and, with a pattern, both enter
// their histories and the dialog shows them.  FALSE when nothing more is to
// be done.
BOOL CVkWTextView::BeginReplace(HWND dialog) {
  if (IsReadOnly()) {
    MessageBeep(0);
    return FALSE;
  }
  CReplaceDlg* dlg = ReplaceDialogOf(dialog);
  if (dlg == nullptr || !HasText()) return FALSE;
  dlg->StoreToSettings(&g_FindSettings);
  // An empty pattern stops here, before either history is touched.
  if (g_FindSettings.IsFindTextEmpty()) return FALSE;
  g_FindSettings.AddFindHistory();
  g_FindSettings.AddReplaceHistory();
  RefreshFindDialog(dialog);
  return TRUE;
}

void CVkWTextView::ReplaceCurrent(HWND dialog) {
  if (!BeginReplace(dialog)) return;
  Cells pattern;
  GetFindPattern(&pattern.data, &pattern.count, 0);
  // Only a selection that is itself a match is replaced. Otherwise the call just moves to the next
  // match, so a first press selects one.
  if (pattern.count > 0 && SelectionMatches(pattern.data, pattern.count)) {
    Cells replacement;
    GetFindPattern(&replacement.data, &replacement.count, 1);
    ReplaceSel(replacement.data, replacement.count);
  }
  FindNext(dialog);
}

void CVkWTextView::ReplaceAll(HWND dialog) {
  if (!BeginReplace(dialog)) return;
  // The caret offset is taken before the switch. BEFORE replaces in [0, caret), AFTER in [caret,
  // end), and SELECTION between the selection's start and end offsets.
  const int count = Layout.Text->GetCount(), caret = Layout.PosToOffset(Caret);
  int lo = 0, hi = count;
  switch (g_FindSettings.GetScope()) {
    case FINDSCOPE_SELECTION:
      GetSelRange(Anchor, Caret, nullptr, nullptr, &lo, &hi, nullptr);
      break;
    case FINDSCOPE_BEFORE:
      hi = caret;
      break;
    case FINDSCOPE_AFTER:
      lo = caret;
      break;
    default:
      break;
  }
  ReplaceMatches(lo, hi);
}

int CVkWTextView::ReplaceString(const std::string& text, const std::string* with, BOOL report) {
  if (IsReadOnly()) {
    MessageBeep(0);
    return -1;
  }
  if (text.empty() || !HasText()) return -1;
  // The shared find text and scope are overwritten, so later dialogs show this text. -1 covers
  // read-only, empty input and no text, as well as a refused edit.
  g_FindSettings.SetFindText(text);
  g_FindSettings.SetScope(FINDSCOPE_ALL);
  return ReplaceMatches(0, Layout.Text->GetCount(), with, report);
}

// ---- Dialog reports ------------------------------------------------------------------------

int CVkWTextView::RefreshFindDialog(HWND dialog) {
  if (dialog == nullptr || !::IsWindow(dialog)) return 0;
  CWnd* window = CWnd::FromHandle(dialog);
  // A replace dialog is checked first so it gets the replace dialog's loading and refill. Returns
  // 1 when either dialog type was refreshed and 0 otherwise, including for a null handle.
  if (auto* replace = DYNAMIC_DOWNCAST(CReplaceDlg, window)) {
    replace->LoadFromSettings(&g_FindSettings);
    replace->RefillHistory();
    return 1;
  }
  if (auto* find = DYNAMIC_DOWNCAST(CFindDlg, window)) {
    find->LoadFromSettings(&g_FindSettings);
    find->RefillHistory();
    return 1;
  }
  return 0;
}

BOOL CVkWTextView::ReportNotFound(BOOL show) {
  if (show) AfxMessageBox(Gbk("找不到匹配的字符串！").c_str(), MB_OK);
  // Returns show, so callers learn whether a box was shown.
  return show;
}

BOOL CVkWTextView::ReportMatchCount(BOOL show, int count, BOOL replaced) {
  if (!show) return show;
  LPCSTR format = PlatformGetString(PLATFORM_THIS_MODULE(), replaced ? IDS_REPLACE_COUNT : IDS_FIND_MATCH_COUNT);
  // Falls back to a bare "%d" when the lookup fails. Only the first %d is replaced, by plain
  // substitution; the format never reaches printf.
  std::string text = format ? format : "%d";
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
  AfxMessageBox(text.c_str(), MB_OK);
  return show;
}

int CVkWTextView::AskWrapAtStart(int status, BOOL ask) {
  // Status passes through unchanged when it is 0 or no question is asked. Answering No gives 0,
  // which stops the wrap.
  if (status == 0 || !ask) return status;
  return AfxMessageBox(Gbk("已到达文件头部，是否继续从文件尾部开始查找？").c_str(), MB_YESNO) == IDYES ? status : 0;
}

int CVkWTextView::AskWrapAtEnd(int status, BOOL ask) {
  if (status == 0 || !ask) return status;
  return AfxMessageBox(Gbk("已到达文件尾部，是否继续从文件头部开始查找？").c_str(), MB_YESNO) == IDYES ? status : 0;
}

// ---- Commands ---------------------------------------------------------------------------------

void CVkWTextView::Find() {
  std::string selected;
  GetSelText(&selected);
  // A non-empty selection becomes the find text even if the dialog is then cancelled.
  if (!selected.empty()) g_FindSettings.SetFindText(selected);
  CFindDlg dialog(this);
  dialog.LoadFromSettings(&g_FindSettings);
  if (dialog.DoModal() != IDOK) return;
  dialog.StoreToSettings(&g_FindSettings);
  g_FindSettings.AddFindHistory();
  RefreshFindDialog(nullptr);
  // No modeless dialog is involved, so no handle is passed on.
  FindNext(nullptr);
}

void CVkWTextView::Replace() {
  std::string selected;
  GetSelText(&selected);
  if (!selected.empty()) g_FindSettings.SetFindText(selected);
  CReplaceDlg dialog(this);
  dialog.OwnerView = this;
  dialog.LoadFromSettings(&g_FindSettings);
  // The result of DoModal is not used. Settings reach g_FindSettings through BeginReplace and
  // ReplaceFindRepeat, which read the dialog.
  dialog.DoModal();
}

CVkPos CVkWTextView::GoToTarget(int mode, const CVkPos& paragraphPos, const CVkPos& layoutPos) const {
  // The place after a line break is drawn on that line while typing there
  // goes to the next one: a column or character past the end stops where
  // End puts the caret, before the break.
  if (mode == 1) {
    const CVkPos target = Layout.ClampPos(layoutPos);
    const CVkPos end = Layout.LineEndPos(target);
    // Worked example: on a line whose End position is column 12, asking for column 20 gives column
    // 12.
    return target.Column > end.Column ? end : target;
  }
  CVkPos pp = Layout.ClampParagraphPos(paragraphPos);
  // A paragraph column at or past the paragraph's length, with a break on its last layout line, is
  // pulled back one code. With length 8, column 8 becomes 7, before the break.
  if (Layout.GetParagraphCount() > 0 && pp.Column > 0 && pp.Column >= Layout.GetParagraphLength(pp.Line)) {
    const int last = Layout.GetParagraphFirstLine(pp.Line) + Layout.GetParagraphLineCount(pp.Line) - 1;
    int brk = 0;
    Layout.GetLineInfo(last, nullptr, nullptr, nullptr, &brk);
    if (brk) pp.Column = Layout.GetParagraphLength(pp.Line) - 1;
  }
  return Layout.ParagraphPosToPos(pp);
}

void CVkWTextView::GoTo() {
  if (!HasText()) return;
  const CVkPos layoutPos = Caret;
  const CVkPos paragraphPos = Layout.PosToParagraphPos(Caret);
  CGotoDlg dialog(this);
  dialog.SetPositions(paragraphPos, layoutPos);
  if (dialog.DoModal() != IDOK) return;
  CVkPos p, l;
  dialog.GetPositions(&p, &l);
  const CVkPos target = GoToTarget(dialog.ModeIndex, p, l);
  // Using the target as both anchor and caret collapses the selection there.
  SetSel(target, target, FALSE, nullptr);
}
