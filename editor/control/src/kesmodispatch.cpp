// The editor control's automation interface: every property and method as
// one row of the dispatch table, the events it raises to its connected
// sinks, and the members the rows need beyond the control's lifecycle.
#include <memory>
#include <string>
#include <vector>

#include "kesmo/KesmoCtrl.h"
#include "kesmo/RawDataBundle.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "ostrel/Ostrel.h"
#include "platform/file.h"

namespace {

using Call = PlatformDispatchCall;
using Row = PlatformDispatchRow<CKesmoCtrl>;
using Handler = PlatformDispatchHandler<CKesmoCtrl>;
// Short names for the two member kinds that every row of the table and every event entry carries.
constexpr PlatformMemberKind kProperty = PlatformMemberKind::Property;
constexpr PlatformMemberKind kMethod = PlatformMemberKind::Method;

// The text that reading or writing UnicodeText inserts.
const char kUnicodeNotice[] =
    "对不起，该属性正在完善之中，如果给您带来不便，敬请原谅。\n如果要使用UNICODE编码的接口，\n"
    "请使用 [ GetUnicodeString / SetUnicodeString ] 方法，\n而非该 [ UnicodeText ] 属性。";

// What an HTML text writes for the byte 0xFF.
const char kHtmlFF[] = "&#63733;";

// The put of a read-only property: accepted, and the value ignored.
void Ignore(CKesmoCtrl&, Call&) {}

// Turns each "&#63733;" into the single byte 0xFF. The text is taken by value, so the caller's
// string is untouched. For example, "a&#63733;b" becomes "a\xFFb". The search resumes at at + 1,
// which is just past the inserted byte, and a one-byte 0xFF cannot start a new mark. So a text
// with no mark, or an empty one, comes back unchanged.
std::string ReplacedHtmlFF(std::string text) {
  const std::string mark = kHtmlFF;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
    text.replace(at, mark.size(), "\xFF");
  return text;
}

}  // namespace

// ---- The table ----------------------------------------------------------------------------------

const PlatformDispatchTable<CKesmoCtrl>& CKesmoCtrl::DispatchTable() {
  // A statistics property: one field of a record filled afresh on every
  // read, 0 without a view.
  auto statistic = [](int32_t tagTextStatistics::*field) -> Handler {
    // The record is local and is cleared before each count. So nothing is cached between reads,
    // and each of the six statistics properties counts the whole text again on its own.
    return [field](CKesmoCtrl& c, Call& k) {
      tagTextStatistics stats;
      CVkWEditView::ClearTextStatistics(&stats);
      if (c.m_pView != nullptr) c.m_pView->CountCharacters(&stats);
      k.ReturnNumber(stats.*field);
    };
  };
  // A caret property: a line or column + 1, 0 without a view.
  auto caret = [](bool paragraph, bool column) -> Handler {
    // The two flags pick among the four caret rows. CurrentRow is (false, false), CurrentColumn is
    // (false, true), CurrentParagraph is (true, false) and CurrentChar is (true, true).
    return [paragraph, column](CKesmoCtrl& c, Call& k) {
      if (c.m_pView == nullptr) return k.ReturnNumber(0);
      // Paragraph rows read the view's paragraph position. Line and column rows read its Caret.
      const CVkPos pos = paragraph ? c.m_pView->GetCaretParaPos() : c.m_pView->Caret;
      // Adding 1 gives the from-1 numbers the rows promise. A position whose Line is 4 reads as
      // CurrentRow 5.
      k.ReturnNumber((column ? pos.Column : pos.Line) + 1);
    };
  };
  // A view command; with `changed` TextChanged follows (also without a
  // view), with `repaint` the control's window is painted at once.
  auto command = [](void (CVkWEditView::*run)(), bool changed, bool repaint) -> Handler {
    // The order is the view command, then the event, then the paint. Paste, Cut and Replace use
    // both flags. Delete repaints without the event. Undo and Redo raise the event without
    // repainting.
    return [run, changed, repaint](CKesmoCtrl& c, Call&) {
      if (c.m_pView != nullptr) (c.m_pView->*run)();
      if (changed) c.FireTextChanged();
      if (repaint) c.RepaintNow();
    };
  };
  // These five builders only read or write one control field through a member pointer. A put
  // reaches the view only where other code reads that field later. HeaderInfo, RawDataFileName and
  // the four margins work this way.
  auto text = [](std::string CKesmoCtrl::*member) -> Handler {
    return [member](CKesmoCtrl& c, Call& k) { k.ReturnText(c.*member); };
  };
  auto storeText = [](std::string CKesmoCtrl::*member) -> Handler {
    return [member](CKesmoCtrl& c, Call& k) { c.*member = k.Text(0); };
  };
  auto number = [](short CKesmoCtrl::*member) -> Handler {
    return [member](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.*member); };
  };
  auto storeNumber = [](short CKesmoCtrl::*member) -> Handler {
    // The argument is read as a short, the type of the margin fields.
    return [member](CKesmoCtrl& c, Call& k) { c.*member = k.Short(0); };
  };
  auto flag = [](BOOL CKesmoCtrl::*member) -> Handler {
    return [member](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.*member); };
  };
  // Without a view each of these flags reads 0. So CanUndo, CanRedo, CanPaste and HaveSelection
  // are false until a view exists.
  auto viewFlag = [](BOOL (*ask)(CVkWEditView&)) -> Handler {
    return [ask](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.m_pView != nullptr && ask(*c.m_pView)); };
  };
  // A frame bar's property: the stored value, the bar shown or hidden and
  // the frame's own flag.
  auto frameBar = [](BOOL CKesmoCtrl::*stored, BOOL CMainFrame::*frameFlag, auto bar) -> Handler {
    // The bar getter is taken as auto. This lets the tool bar and status bar getters, which return
    // different types, share one builder.
    return [stored, frameFlag, bar](CKesmoCtrl& c, Call& k) {
      // The value is stored before the frame check. The getter returns the new value even when no
      // frame exists yet to show it.
      c.*stored = k.Bool(0);
      if (c.m_pMainFrame == nullptr) return;
      // The getter returns a reference to the frame's bar, and its address is what ShowFrameBar
      // needs.
      c.ShowFrameBar(&(c.m_pMainFrame->*bar)(), c.*stored);
      c.m_pMainFrame->*frameFlag = c.*stored;
    };
  };
  // Parameter descriptions shared by the rows that take a single text or path argument.
  const PlatformDispatchParam bstrText{VT_BSTR, "text"};
  const PlatformDispatchParam bstrPath{VT_BSTR, "path"};

  // The table is built once, on the first call, and then shared by every control. Each row gives
  // the dispatch id, name, kind, result type, parameters and description. Then come the handlers:
  // a getter and a putter for a property, or a single call handler for a method.
  static const PlatformDispatchTable<CKesmoCtrl> table("Kesmo", {
    // ---- Properties ----
    {1, "HeaderInfo", kProperty, VT_BSTR, {}, "the text New puts at the start of every new text",
     text(&CKesmoCtrl::m_strHeaderInfo), storeText(&CKesmoCtrl::m_strHeaderInfo)},
    {2, "ParaMarks", kProperty, VT_BSTR, {}, "the paragraph-mark phrases of the context menu",
     text(&CKesmoCtrl::m_strParaMarks),
     [](CKesmoCtrl& c, Call& k) {
       // The text is stored even without a view, so the getter still returns it. The view receives
       // it only when one exists.
       c.m_strParaMarks = k.Text(0);
       if (c.m_pView != nullptr) c.m_pView->ParaMarks = c.m_strParaMarks;
     }},
    {3, "UserName", kProperty, VT_BSTR, {}, "the author of stored versions",
     [](CKesmoCtrl& c, Call& k) { k.ReturnText(c.GetUserName()); },
     [](CKesmoCtrl& c, Call& k) { c.SetUserName(k.Text(0).c_str()); }},
    {4, "FontSize", kProperty, VT_I2, {}, "the font size in points", number(&CKesmoCtrl::m_nFontSize),
     [](CKesmoCtrl& c, Call& k) { c.SetFontSize(k.Short(0)); }},
    {5, "RowGap", kProperty, VT_I2, {}, "the gap between lines", number(&CKesmoCtrl::m_nRowGap),
     [](CKesmoCtrl& c, Call& k) {
       // Same pattern as ParaMarks: the field is kept and passed to a view that exists at this
       // moment.
       c.m_nRowGap = k.Short(0);
       if (c.m_pView != nullptr) c.m_pView->SetRowGap(c.m_nRowGap);
     }},
    {6, "FontName", kProperty, VT_BSTR, {}, "the Mongolian font's face name", text(&CKesmoCtrl::m_strFontName),
     [](CKesmoCtrl& c, Call& k) {
       // The face name is kept in the field whether or not a view is there to apply it.
       c.m_strFontName = k.Text(0);
       if (c.m_pView != nullptr) c.m_pView->SetFontName(c.m_strFontName);
     }},
    {7, "ShowToolBar", kProperty, VT_BOOL, {}, "whether the tool bar shows", flag(&CKesmoCtrl::m_bShowToolBar),
     frameBar(&CKesmoCtrl::m_bShowToolBar, &CMainFrame::m_bShowToolBar, &CMainFrame::GetToolBar)},
    {8, "ShowStatusBar", kProperty, VT_BOOL, {}, "whether the status bar shows",
     flag(&CKesmoCtrl::m_bShowStatusBar),
     frameBar(&CKesmoCtrl::m_bShowStatusBar, &CMainFrame::m_bShowStatusBar, &CMainFrame::GetStatusBar)},
    {9, "HaveSelection", kProperty, VT_BOOL, {}, "whether text is selected, read-only",
     viewFlag([](CVkWEditView& v) { return v.CanCopy(); }), Ignore},
    {10, "IsModified", kProperty, VT_BOOL, {}, "whether the text was changed since it was saved",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.m_pDoc != nullptr && c.m_pDoc->IsModified()); },
     [](CKesmoCtrl& c, Call& k) {
       // Without a document the put does nothing, and the getter keeps reading 0.
       if (c.m_pDoc != nullptr) c.m_pDoc->SetModifiedFlag(k.Bool(0));
     }},
    {11, "TotalCharacters", kProperty, VT_I4, {}, "all characters, read-only",
     statistic(&tagTextStatistics::TotalCount), Ignore},
    {12, "MongolianCharacters", kProperty, VT_I4, {}, "Mongolian characters, read-only",
     statistic(&tagTextStatistics::MongolianCount), Ignore},
    {13, "NonMongolianCharacters", kProperty, VT_I4, {}, "non-Mongolian characters, read-only",
     statistic(&tagTextStatistics::NonMongolianCount), Ignore},
    {14, "ControlCharacters", kProperty, VT_I4, {}, "control characters, read-only",
     statistic(&tagTextStatistics::ControlCount), Ignore},
    {15, "OtherCharacters", kProperty, VT_I4, {}, "other characters, read-only",
     statistic(&tagTextStatistics::OtherCount), Ignore},
    {16, "ReadOnly", kProperty, VT_BOOL, {}, "whether the text may not be edited",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.GetReadOnly()); },
     [](CKesmoCtrl& c, Call& k) { c.SetReadOnly(k.Bool(0)); }},
    {17, "CanUndo", kProperty, VT_BOOL, {}, "whether an edit can be undone, read-only",
     viewFlag([](CVkWEditView& v) { return v.CanUndo(); }), Ignore},
    {18, "CanRedo", kProperty, VT_BOOL, {}, "whether an undone edit can be redone, read-only",
     viewFlag([](CVkWEditView& v) { return v.CanRedo(); }), Ignore},
    {19, "CanPaste", kProperty, VT_BOOL, {}, "whether the clipboard holds text, read-only",
     viewFlag([](CVkWEditView& v) { return v.CanPaste(); }), Ignore},
    {20, "CurrentRow", kProperty, VT_I4, {}, "the caret's line, from 1, read-only", caret(false, false), Ignore},
    {21, "CurrentColumn", kProperty, VT_I4, {}, "the caret's column, from 1, read-only", caret(false, true),
     Ignore},
    {22, "CurrentParagraph", kProperty, VT_I4, {}, "the caret's paragraph, from 1, read-only",
     caret(true, false), Ignore},
    {23, "CurrentChar", kProperty, VT_I4, {}, "the caret's character in its paragraph, from 1, read-only",
     caret(true, true), Ignore},
    {24, "TextFileName", kProperty, VT_BSTR, {}, "the path of the text",
     [](CKesmoCtrl& c, Call& k) { k.ReturnText(c.GetTextFileName()); },
     [](CKesmoCtrl& c, Call& k) { c.SetTextFileName(k.Text(0).c_str()); }},
    {25, "RawDataFileName", kProperty, VT_BSTR, {}, "the bundle OpenRawData and SaveRawData use",
     text(&CKesmoCtrl::m_strRawDataFileName), storeText(&CKesmoCtrl::m_strRawDataFileName)},
    {26, "MongolianWords", kProperty, VT_I4, {}, "Mongolian words, read-only",
     statistic(&tagTextStatistics::MongolianWordCount), Ignore},
    {27, "TopMargin", kProperty, VT_I2, {}, "the top margin", number(&CKesmoCtrl::m_nTopMargin),
     storeNumber(&CKesmoCtrl::m_nTopMargin)},
    {28, "BottomMargin", kProperty, VT_I2, {}, "the bottom margin", number(&CKesmoCtrl::m_nBottomMargin),
     storeNumber(&CKesmoCtrl::m_nBottomMargin)},
    {29, "LeftMargin", kProperty, VT_I2, {}, "the left margin", number(&CKesmoCtrl::m_nLeftMargin),
     storeNumber(&CKesmoCtrl::m_nLeftMargin)},
    {30, "RightMargin", kProperty, VT_I2, {}, "the right margin", number(&CKesmoCtrl::m_nRightMargin),
     storeNumber(&CKesmoCtrl::m_nRightMargin)},
    {31, "ShowHscroll", kProperty, VT_BOOL, {}, "whether the view shows its scroll bars",
     flag(&CKesmoCtrl::m_bShowHscroll), [](CKesmoCtrl& c, Call& k) { c.SetShowHscroll(k.Bool(0)); }},
    {32, "AnsiText", kProperty, VT_BSTR, {}, "the whole text, as GetString and SetString",
     [](CKesmoCtrl& c, Call& k) { k.ReturnText(c.m_pView != nullptr ? c.m_pView->GetString() : ""); },
     [](CKesmoCtrl& c, Call& k) { c.SetString(k.Text(0).c_str()); }},
    {33, "UnicodeText", kProperty, VT_BSTR, {}, "not in use: inserts a notice",
     [](CKesmoCtrl& c, Call& k) {
       // Reading this property also changes the text. The notice is converted from UTF-8 to code
       // page 936 and inserted through SetString, and the read returns an empty text.
       c.SetString(PlatformUtf8ToCodePage(kUnicodeNotice, 936).c_str());
       // The property's value is always empty; only the inserted notice carries information.
       k.ReturnText("");
     },
     [](CKesmoCtrl& c, Call&) { c.SetString(PlatformUtf8ToCodePage(kUnicodeNotice, 936).c_str()); }},
    {34, "HTMLText", kProperty, VT_BSTR, {}, "the text in the legacy Mongolian form, 0xFF as \"&#63733;\"",
     [](CKesmoCtrl& c, Call& k) { k.ReturnText(c.GetVarnokMngText()); },
     [](CKesmoCtrl& c, Call& k) { c.SetVarnokMngText(ReplacedHtmlFF(k.Text(0)).c_str()); }},
    {35, "VarnokMngText", kProperty, VT_BSTR, {}, "the text in the legacy Mongolian form",
     [](CKesmoCtrl& c, Call& k) { k.ReturnText(c.GetVarnokMngText()); },
     [](CKesmoCtrl& c, Call& k) { c.SetVarnokMngText(k.Text(0).c_str()); }},
    {36, "Vertical", kProperty, VT_BOOL, {}, "whether the text runs vertically",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.GetVertical()); },
     [](CKesmoCtrl& c, Call& k) { c.SetVertical(k.Bool(0)); }},

    // ---- Methods ----
    {37, "OpenFile", kMethod, VT_EMPTY, {bstrPath}, "opens a text file (none: a new text)",
     [](CKesmoCtrl& c, Call& k) { c.OpenFile(k.Text(0).c_str()); }},
    {38, "ShowSetFontDialog", kMethod, VT_EMPTY, {}, "the Mongolian font dialog",
     command(&CVkWEditView::OnSetMngFont, false, false)},
    {39, "InsertString", kMethod, VT_EMPTY, {bstrText}, "inserts Tessin text at the caret",
     [](CKesmoCtrl& c, Call& k) { c.InsertString(k.Text(0).c_str()); }},
    {40, "AppendString", kMethod, VT_EMPTY, {bstrText}, "appends Tessin text at the end",
     [](CKesmoCtrl& c, Call& k) {
       // TextChanged is raised even when there is no view and nothing was appended.
       if (c.m_pView != nullptr) c.m_pView->AppendString(k.Text(0).c_str());
       c.FireTextChanged();
     }},
    {41, "ShowVersions", kMethod, VT_EMPTY, {}, "the version list",
     [](CKesmoCtrl& c, Call&) {
       // Without a document the call does nothing.
       if (c.m_pDoc != nullptr) c.m_pDoc->ShowVersions();
     }},
    {42, "Print", kMethod, VT_EMPTY, {}, "prints the text", command(&CVkWEditView::DoPrint, false, false)},
    {43, "New", kMethod, VT_EMPTY, {}, "a new text with the initial texts", [](CKesmoCtrl& c, Call&) { c.New(); }},
    {44, "SaveFileAs", kMethod, VT_EMPTY, {bstrPath, {VT_I2, "fileType"}},
     "saves as Tessin text (0), UCS text (1) or Unicode text (2)",
     [](CKesmoCtrl& c, Call& k) { c.SaveFileAs(k.Text(0).c_str(), k.Short(1)); }},
    {45, "Copy", kMethod, VT_EMPTY, {}, "copies the selection", command(&CVkWEditView::OnEditCopy, false, false)},
    {46, "Paste", kMethod, VT_EMPTY, {}, "pastes the clipboard", command(&CVkWEditView::OnEditPaste, true, true)},
    {47, "Cut", kMethod, VT_EMPTY, {}, "cuts the selection", command(&CVkWEditView::OnEditCut, true, true)},
    {48, "Delete", kMethod, VT_EMPTY, {}, "deletes the selection", command(&CVkWEditView::OnEditClear, false, true)},
    {49, "Find", kMethod, VT_EMPTY, {}, "the find dialog", command(&CVkWEditView::OnEditFind, false, false)},
    {50, "Replace", kMethod, VT_EMPTY, {}, "the replace dialog", command(&CVkWEditView::OnEditReplace, true, true)},
    {51, "Goto", kMethod, VT_EMPTY, {}, "the go-to dialog", command(&CVkWEditView::OnEditGoto, false, false)},
    {52, "Undo", kMethod, VT_EMPTY, {}, "undoes the last edit", command(&CVkWEditView::OnEditUndo, true, false)},
    {53, "Redo", kMethod, VT_EMPTY, {}, "redoes the last undone edit",
     command(&CVkWEditView::OnEditRedo, true, false)},
    {54, "SelectAll", kMethod, VT_EMPTY, {}, "selects the whole text",
     command(&CVkWEditView::OnEditSelectAll, false, false)},
    {55, "FindNext", kMethod, VT_EMPTY, {}, "the next match", command(&CVkWEditView::OnFindDown, false, false)},
    {56, "FindPrev", kMethod, VT_EMPTY, {}, "the previous match", command(&CVkWEditView::OnFindUp, false, false)},
    {57, "ToggleUnderline", kMethod, VT_EMPTY, {}, "underlines the selection or takes it away",
     [](CKesmoCtrl& c, Call&) {
       // The toggle runs only when the view says the selection can be toggled. Otherwise the call
       // does nothing.
       if (c.m_pView != nullptr && c.m_pView->CanToggleUnderline()) c.m_pView->OnToggleUnderline();
     }},
    {58, "ClearContent", kMethod, VT_EMPTY, {}, "deletes the whole text",
     [](CKesmoCtrl& c, Call&) {
       // Clearing is done by selecting everything and deleting the selection, so it goes through
       // the view's own edit path.
       if (c.m_pView != nullptr) {
         c.m_pView->OnEditSelectAll();
         c.m_pView->OnEditClear();
       }
       // The repaint happens with or without a view. Like Delete, this row raises no TextChanged.
       c.RepaintNow();
     }},
    {59, "OpenRawData", kMethod, VT_BOOL, {}, "opens the bundle RawDataFileName names",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.OpenRawData2(c.m_strRawDataFileName.c_str())); }},
    {60, "SaveRawData", kMethod, VT_BOOL, {}, "saves the bundle RawDataFileName names",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.SaveRawData2(c.m_strRawDataFileName.c_str())); }},
    {61, "SetFontInfo", kMethod, VT_EMPTY, {{VT_BSTR, "face"}, {VT_I2, "size"}, {VT_BOOL, "forcedLigature"}},
     "the view's font, leaving FontName and FontSize",
     [](CKesmoCtrl& c, Call& k) {
       // The arguments go straight to the view. The FontName and FontSize fields keep their old
       // values, so their getters do not reflect this call.
       if (c.m_pView != nullptr) c.m_pView->SetFontInfo(k.Text(0), k.Short(1), k.Bool(2));
     }},
    {62, "SetFocus", kMethod, VT_EMPTY, {}, "gives the text the keyboard focus",
     [](CKesmoCtrl& c, Call&) {
       if (c.m_pView != nullptr) c.m_pView->SetFocus();
     }},
    {63, "PrintPreview", kMethod, VT_EMPTY, {}, "the print preview", [](CKesmoCtrl& c, Call&) { c.PrintPreview(); }},
    {64, "PrintFile", kMethod, VT_EMPTY, {bstrPath}, "opens a file and prints it without the dialog",
     [](CKesmoCtrl& c, Call& k) { c.PrintFile(k.Text(0).c_str()); }},
    {65, "OpenRawData2", kMethod, VT_BOOL, {{VT_BSTR, "bundlePath"}}, "opens a raw-data bundle",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.OpenRawData2(k.Text(0).c_str())); }},
    {66, "SaveRawData2", kMethod, VT_BOOL, {{VT_BSTR, "bundlePath"}}, "saves a version and packs a bundle",
     [](CKesmoCtrl& c, Call& k) { k.ReturnNumber(c.SaveRawData2(k.Text(0).c_str())); }},
    {67, "GetString", kMethod, VT_BSTR, {}, "the whole text",
     [](CKesmoCtrl& c, Call& k) { k.ReturnText(c.m_pView != nullptr ? c.m_pView->GetString() : ""); }},
    {68, "SetString", kMethod, VT_EMPTY, {bstrText}, "inserts Tessin text at the caret",
     [](CKesmoCtrl& c, Call& k) { c.SetString(k.Text(0).c_str()); }},
    {69, "GetUnicodeString", kMethod, VT_BSTR, {}, "the whole text in UTF-16",
     [](CKesmoCtrl& c, Call& k) {
       // The view hands over an owned UTF-16 buffer. The unique_ptr frees it when the handler
       // returns.
       std::unique_ptr<WCHAR[]> wide = c.m_pView != nullptr ? c.m_pView->GetUnicodeString(FALSE) : nullptr;
       // The text is copied into a new BSTR for the caller. Without a view or a buffer a null BSTR
       // is returned, which COM callers read as an empty string.
       k.ReturnWide(wide ? SysAllocString(wide.get()) : nullptr);
     }},
    {70, "SetUnicodeString", kMethod, VT_EMPTY, {{VT_BSTR, "wideText"}}, "replaces the text by a UTF-16 text",
     [](CKesmoCtrl& c, Call& k) { c.SetUnicodeString(k.Wide(0)); }},
    {71, "SetBackgroundColor", kMethod, VT_EMPTY, {{VT_UI4, "colour"}}, "the background colour (an OLE colour)",
     [](CKesmoCtrl& c, Call& k) { c.SetBackgroundColor(k.Unsigned(0)); }},
    {72, "ReplaceString", kMethod, VT_I4, {bstrText, {VT_BSTR, "replacement", true}, {VT_BOOL, "report", true}},
     "replaces every occurrence of a text: the number replaced, -1 when none was looked for",
     [](CKesmoCtrl& c, Call& k) {
       // The replacement is read before the call. Its text is passed only when argument 1 was
       // given; otherwise ReplaceString receives null.
       const std::string replacement = k.Text(1);
       // An absent report argument counts as TRUE. A call with only the search text therefore
       // reports, and it passes a null replacement.
       k.ReturnNumber(c.ReplaceString(k.Text(0).c_str(), k.Has(1) ? replacement.c_str() : nullptr,
                                      k.Has(2) ? k.Bool(2) : TRUE));
     }},
  });
  // The same static table answers both name lookups and invocations.
  return table;
}

// The three outgoing events, with their dispatch ids and names. They are built once and shared.
const std::vector<PlatformDispatchMember>& CKesmoCtrl::EventMembers() {
  static const std::vector<PlatformDispatchMember> members = {
      {eventBeginPrintPreview, "BeginPrintPreview", kMethod, VT_EMPTY, {}, "the print preview started"},
      {eventEndPrintPreview, "EndPrintPreview", kMethod, VT_EMPTY, {}, "the print preview ended"},
      {eventTextChanged, "TextChanged", kMethod, VT_EMPTY, {}, "the text changed"},
  };
  return members;
}

// Names are resolved against the same table that Invoke uses, so the ids a caller receives always
// match the rows.
HRESULT CKesmoCtrl::GetDispatchIDs(LPOLESTR* names, UINT count, DISPID* ids) {
  return DispatchTable().GetIDsOfNames(names, count, ids);
}

// The table picks the row by id and the get, put or call handler by flags, and converts the
// arguments and result.
HRESULT CKesmoCtrl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 UINT* argError) {
  return DispatchTable().Invoke(*this, id, flags, params, result, exception, argError);
}

// ---- Events -------------------------------------------------------------------------------------

void CKesmoCtrl::FireTextChanged() {
  // The counter is raised before the sinks are called, so it already includes this change while
  // they run.
  ++m_nTextChanged;
  m_connections.Fire(DIID__DKesmoEvents, eventTextChanged);
}

// Raised when the print preview ends; nothing else in this file raises it.
void CKesmoCtrl::FireEndPrintPreview() { m_connections.Fire(DIID__DKesmoEvents, eventEndPrintPreview); }

// Raised only from PrintPreview, after the view reports that the preview started.
void CKesmoCtrl::FireBeginPrintPreview() { m_connections.Fire(DIID__DKesmoEvents, eventBeginPrintPreview); }

// ---- Members the rows need ------------------------------------------------------------------------

void CKesmoCtrl::ShowFrameBar(CControlBar* bar, BOOL show) {
  // The bar is shown or hidden at once, not delayed. The caller must already have checked that
  // m_pMainFrame exists, as frameBar does.
  m_pMainFrame->ShowControlBar(bar, show, FALSE);
  // The frame lays out its bars again so the view fills the space a hidden bar leaves.
  m_pMainFrame->RecalcLayout();
}

// An untitled text or a missing document gives an empty path.
std::string CKesmoCtrl::GetTextFileName() const { return m_pDoc != nullptr ? m_pDoc->GetPathName() : ""; }

void CKesmoCtrl::SetTextFileName(LPCSTR path) {
  // A null path is treated like an empty one.
  const std::string name = path != nullptr ? path : "";
  if (m_pDoc == nullptr) return;
  // An empty name makes the text untitled. The stored path is cleared, and the title becomes the
  // framework's standard untitled string.
  if (name.empty()) {
    m_pDoc->ClearPathName();
    m_pDoc->SetTitle(AfxLoadFrameworkString(AFX_IDS_UNTITLED).c_str());
  } else {
    // TRUE also adds the path to the framework's recent-file list, as MFC's SetPathName does with
    // that flag.
    m_pDoc->SetPathName(name.c_str(), TRUE);
  }
}

void CKesmoCtrl::PrintPreview() {
  // BeginPrintPreview is raised only when the view reports that the preview really started.
  if (m_pView != nullptr && m_pView->DoPrintPreview()) FireBeginPrintPreview();
}

void CKesmoCtrl::PrintFile(LPCSTR path) {
  // Only a text that was opened from the path is printed.
  if (!OpenedFromPath(path)) return;
  // The command is sent synchronously, so printing is done when the call returns. Without a frame
  // the file stays open but nothing is printed.
  if (m_pMainFrame != nullptr) m_pMainFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
}

LONG CKesmoCtrl::ReplaceString(LPCSTR text, const char* replacement, BOOL report) {
  // Without a view nothing is searched, and -1 tells the caller that no search took place.
  if (m_pView == nullptr) return -1;
  // The replacement is this call's: the shared settings keep their own.
  const std::string with = replacement != nullptr ? replacement : "";
  // The view receives a pointer to the local copy, or null when no replacement was given. The
  // count it returns is passed back unchanged.
  const int replaced =
      m_pView->ReplaceString(text != nullptr ? text : "", replacement != nullptr ? &with : nullptr, report);
  // Invalidating and then updating paints the replaced text at once. No TextChanged is raised
  // here.
  m_pView->Invalidate();
  m_pView->UpdateWindow();
  return replaced;
}

BOOL CKesmoCtrl::OpenRawData2(LPCSTR bundlePath) {
  // The bundle is unpacked into a fresh temporary document. An empty name means no such file could
  // be made, and the open fails before anything is unpacked.
  const std::string name = NewTemporaryFile();
  if (name.empty()) return FALSE;
  // The member list maps the bundle's entries onto the temporary name, so unpacking writes the
  // document there.
  const std::vector<std::string> members = CRawDataBundle::DocumentMembers(name);
  BOOL unpacked = FALSE;
  // A framework exception from unpacking counts as a failure. It is deleted here, as MFC
  // CException objects must be, and unpacked stays FALSE.
  try {
    unpacked = CRawDataBundle(bundlePath != nullptr ? bundlePath : "", members).Unpack();
  } catch (CException* e) {
    e->Delete();
  }
  // Opened means the bundle's own document came back.
  const BOOL opened = unpacked && OpenedFromPath(name.c_str());
  // This loop removes every path listed for the temporary document that actually exists. Files the
  // open did not create are skipped by the existence check.
  if (!opened) {
    // Nothing of the bundle stays behind: the document and every side file
    // the unpacking or the open may have made.
    for (const std::string& path : TemporaryDocumentFiles(name))
      if (IsFileExist(path.c_str())) DeleteFileA(path.c_str());
    return FALSE;
  }
  // Only a document that opened is registered as temporary. A failed open leaves nothing
  // registered.
  AddTemporaryDocument(name);
  return TRUE;
}

BOOL CKesmoCtrl::SaveRawData2(LPCSTR bundlePath) {
  // An untitled text has no file to pack: the bundle stays as it is.
  if (m_pDoc == nullptr || m_pDoc->GetPathName().empty()) return FALSE;
  try {
    // The document packs the bundle itself, and its result is returned as is.
    return m_pDoc->SaveBundle(bundlePath);
  } catch (CException* e) {
    // A framework exception during packing is deleted and reported as FALSE, so it never reaches
    // the automation caller.
    e->Delete();
    return FALSE;
  }
}
