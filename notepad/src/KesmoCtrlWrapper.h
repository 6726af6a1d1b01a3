#pragma once
// The wrapper window of one editor control: every call goes to the control
// by dispatch id through the framework's automation calls on this window
// (the site that hosts the control).  Strings cross as code page 936 bytes.
#include <string>

#include "platform/wnd.h"

class CKesmoctrl : public CWnd {
  DECLARE_DYNCREATE(CKesmoctrl)

 public:
  using CWnd::Create;
  // Creates the control by its class id as child `id` of `parent`.
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ---- Properties ----
  BOOL GetShowToolBar();
  void SetShowToolBar(BOOL value);
  BOOL GetShowStatusBar();
  void SetShowStatusBar(BOOL value);
  BOOL GetHaveSelection();
  BOOL GetIsModified();
  void SetIsModified(BOOL value);
  BOOL GetCanUndo();
  BOOL GetCanRedo();
  BOOL GetCanPaste();
  std::string GetTextFileName();
  void SetTextFileName(const std::string& path);
  BOOL GetShowHscroll();
  void SetShowHscroll(BOOL value);

  // ---- Methods ----
  void OpenFile(const std::string& path);
  void ShowSetFontDialog();
  void InsertString(const std::string& text);
  void Print();
  void New();
  void SaveFileAs(const std::string& path, short fileType);
  void Copy();
  void Paste();
  void Cut();
  void Delete();
  void Find();
  void Replace();
  void Undo();
  void Redo();
  void SelectAll();
  void ClearContent();
  void SetFocus();
  void PrintPreview();
  // The text given as UTF-16 code units (no terminator inside).
  void SetUnicodeString(const std::u16string& text);
  // Replaces every occurrence of `text` by `replacement` (both UTF-16,
  // NUL-terminated) under the find settings' options: the number replaced,
  // -1 when the control looked for none.  With `report` FALSE the control
  // shows no count of its own.
  long ReplaceString(LPCWSTR text, LPCWSTR replacement, BOOL report);
  void SetBackgroundColor(unsigned long color);

 private:
  BOOL GetBool(DISPID id);
  void SetBool(DISPID id, BOOL value);
  std::string GetText(DISPID id);
  void SetText(DISPID id, const std::string& value);
  void Call(DISPID id);
  void CallText(DISPID id, const std::string& value);
};
