#pragma once
// Dialogs, message boxes and file dialogs that a person answers on the
// display (the print preview and the installing of the drivers are
// interactive.h's).
//
// While the display is open (display.h) and no other driver is installed,
// a modal dialog or message box shows as a window of its own over its
// owner, which is disabled until it ends.  A nested message loop runs
// meanwhile: the mouse clicks buttons, picks list items and moves the
// focus; Tab and Shift+Tab go from control to control (the arrows within a
// group, Alt and a mnemonic to its control, see CDialog), Enter presses the
// focused push button or else the default one (or gives IDOK), Escape and
// the window manager's close give IDCANCEL, Space presses a focused
// button, Up and Down move a list's selection.  Input meant for other
// windows of the program is dropped, with a beep for a click.  The
// platform's controls (buttons, check boxes, static texts, edits, list
// views, combo boxes, up-down controls) are painted plainly; a control
// that paints itself (a rich edit, a hosted component) keeps its own look.
// A quit message that arrives cancels the dialog and is posted again.
#include <string>

#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"

// The dialog driver of the display.
class PLATFORM_API PlatformInteractiveDialogs : public PlatformDialogDriver {
 public:
  void RunDialog(CDialog& dialog) override;
};

// The message-box driver of the display: the text above a row of the
// type's buttons ("确定", "取消", "是(&Y)", "否(&N)", "中止(&A)", "重试(&R)",
// "忽略(&I)", "继续(&C)", "重试(&T)"), the default one as MB_DEFBUTTON says.
class PLATFORM_API PlatformInteractiveMessageBoxes : public PlatformMessageBoxDriver {
 public:
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
};

// The file dialog of the display: the folder it looks at (at first the
// folder of the path it is given, else the request's initial folder, else
// the working folder) with an "上一级" button above the list of its
// subfolders (first, each name followed by '/') and then its files that
// match the chosen filter, each part sorted by name, hidden entries left
// out.  Names are shown in code page 936, what that cannot show as '?',
// and an entry is still chosen by its own bytes.  Below the list the file
// name field, the filter list, and the open or save button and "取消".
// A double click or Enter on a folder goes into it, on a file chooses it;
// Backspace in the list goes up.  Enter in the name field takes the name
// or path typed (code page 936, from the folder shown unless it starts
// with '/'): a folder is gone into, anything else chosen.  What the common
// file dialog does with a choice (the extension, the overwrite question)
// stays its own (filedialog.h).
class PLATFORM_API PlatformInteractiveFileDialogs : public PlatformFileDialogDriver {
 public:
  BOOL ChooseFile(const PlatformFileDialogRequest& request, std::string& path, DWORD& filterIndex) override;
};
