#pragma once
// The notepad's only view: a form whose one control is the editor control.
// It keeps the control over its client area, forwards the editing commands
// to it by dispatch id, enables them from its state, runs the file
// commands with the notepad's file types, turns Enter and Tab into text,
// and hides the frame's menu and bars during the control's print preview.
#include <string>

#include "KesmoCtrlWrapper.h"
#include "platform/connpoint.h"
#include "platform/formview.h"

class CTavrelDoc;

// How a file is read and written: the file dialog's filter index - 1.
enum TavrelFileType : short { kTessinFile = 0, kUcsFile = 1, kUnicodeFile = 2 };

// Files read through the byte-order mark are refused above this size.
constexpr long long kTavrelMaxUnicodeFile = 256LL * 1024 * 1024;

// Why a file could not be read through its byte-order mark.
enum class TavrelUnicodeFault { kNone, kUnreadable, kNoMark, kTooBig };

class CTavrelView : public CFormView {
  DECLARE_DYNCREATE(CTavrelView)

 public:
  CTavrelView();
  ~CTavrelView() override;

  CTavrelDoc* GetDocument() const;

  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSize(UINT type, int cx, int cy) override;

  // ---- File commands ----
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();

  // Opens `path` in the control as file type `type`: Tessin text through
  // the control's OpenFile, UCS and Unicode text through the byte-order
  // mark.  TRUE when the control holds the file; only then do the view's
  // path and file type become these.
  BOOL OpenPath(const std::string& path, short type);
  // The title from the control's file name.
  void RefreshTitle();

  std::string m_strPath;
  short m_nFileType = kTessinFile;
  CKesmoctrl m_ctrl;

 protected:
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnEditUndo();
  void OnEditRedo();
  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();
  void OnEditSelectAll();
  void OnEditDelete();
  void OnEditClearAll();
  void OnEditFind();
  void OnEditReplace();
  void OnSetFont();
  void OnSetBackgroundColor();
  void OnDeleteSpecialSymbols();
  void OnBatchDeleteSpecial();
  void OnUpdateEditUndo(CCmdUI* cmdUI);
  void OnUpdateEditRedo(CCmdUI* cmdUI);
  void OnUpdateNeedSelection(CCmdUI* cmdUI);
  void OnUpdateEditPaste(CCmdUI* cmdUI);

 private:
  // Reads a file that starts with FF FE into the control, each Mongolian
  // character in the control's quadruple form; FALSE, with the text and the
  // file as they were, when it cannot be read or lacks the mark.  A file
  // chosen as UCS text (`type`) without the mark is told as one of the wrong
  // format.
  BOOL LoadUnicodeFile(const std::string& path, short type);

  DECLARE_MESSAGE_MAP()
};

// TRUE when `path` names a regular file; else the box "文件 [ <path> ] 不存在"
// tells so and the answer is FALSE.
BOOL TavrelFileExistsOrTell(const std::string& path);

// The UTF-16 code units of a file that starts with FF FE, read within its
// size: the units after the mark, a last odd byte dropped, U+0000 units
// left out.  FALSE, with *fault saying why, when the file cannot be opened
// for reading or is no regular file (kUnreadable), is shorter than the mark
// or starts otherwise (kNoMark), or exceeds `maxBytes` (kTooBig).
BOOL TavrelReadUnicodeFile(const std::string& path, long long maxBytes, std::u16string& units,
                           TavrelUnicodeFault* fault);
