#pragma once
// Message boxes and beeps.  Every box asks a replaceable driver; tests install
// one that scripts the answers and logs what was asked.  With no driver the
// text goes to standard error and the answer is Cancel where the box has that
// button, No where it asks Yes or No, Abort for Abort/Retry/Ignore, and OK
// where OK is all it has.
#include <deque>
#include <string>
#include <vector>

#include "platform/windef.h"

// Buttons.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
// Icons.
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
// Default button.
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
// Modality and the rest.
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// The answer a box of this type gives when nobody is there to answer.
extern "C" PLATFORM_API int PlatformDefaultMessageBoxAnswer(UINT type);

class PLATFORM_API PlatformMessageBoxDriver {
 public:
  virtual ~PlatformMessageBoxDriver();
  // Text and caption are code page 936 bytes.  Returns the answer (IDOK ...).
  virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
  virtual void Beep(UINT type);
};

// Installs a driver (0: none) and returns the one it replaces.  The driver
// stays owned by the caller.
PLATFORM_API PlatformMessageBoxDriver* PlatformSetMessageBoxDriver(PlatformMessageBoxDriver* driver);

// A driver for tests: answers from a script, then with the default answer,
// and logs every box and beep.  It installs itself while it lives.
class PLATFORM_API PlatformScriptedMessageBoxes : public PlatformMessageBoxDriver {
 public:
  struct Box {
    HWND owner;
    std::string text;     // code page 936
    std::string caption;  // code page 936
    UINT type;
    int answer;
  };
  PlatformScriptedMessageBoxes();
  ~PlatformScriptedMessageBoxes() override;
  void Answer(int answer) { m_script.push_back(answer); }
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  void Beep(UINT type) override { m_beeps.push_back(type); }

  std::vector<Box> m_boxes;
  std::vector<UINT> m_beeps;

 private:
  std::deque<int> m_script;
  PlatformMessageBoxDriver* m_previous;
};

extern "C" {
// The owner and caption may be 0; a caption of 0 reads "Error", as the system's.
PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
PLATFORM_API BOOL MessageBeep(UINT type);
}
