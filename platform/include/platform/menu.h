#pragma once
// Menus, pop-up menus and accelerator tables.
//
// A module registers its menu and accelerator templates when it loads, as
// it does its dialog templates; LoadMenu and LoadAccelerators make them from
// the module's template.  Menus are handles to item lists kept by the layer;
// a call given a handle of no live menu does nothing and fails.
//
// On a display with no driver installed, TrackPopupMenu shows the pop-up
// as a window at the point and lets the user choose with the mouse or the
// keys; the owner gets WM_INITMENUPOPUP before each pop-up opens.  A
// top-level frame's menu shows as a bar above its client area there: a
// click on an item, Alt or F10 and the arrows, or Alt with an item's
// mnemonic open its pop-up, and a chosen item is posted to the frame as
// WM_COMMAND (id, 0).
//
// Nobody sits at a headless screen, so TrackPopupMenu asks a replaceable
// menu driver which item the user picks: it sees the items with their
// states and answers one command id or none.  Without a driver nothing is
// picked.  A pick that names no enabled command item of the menu (a user
// cannot choose a grayed item) counts as none.  The pick reaches the owner
// window as WM_COMMAND (sent before TrackPopupMenu returns), or is answered
// with TPM_RETURNCMD.  A frame's menu bar asks the driver too, on any
// display: the pop-up that a click on the bar or a mnemonic opens is
// prepared by the frame (WM_INITMENUPOPUP) and shown to the driver, and
// its pick is posted to the frame as WM_COMMAND (id, 0).
#include <deque>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/wnd.h"


// Item flags and states.
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_SEPARATOR 0x0800
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400

// Sent to a menu's owner before a pop-up opens: wParam the pop-up,
// LOWORD(lParam) the item's position in the menu above.
#define WM_INITMENUPOPUP 0x0117
// Posted to a frame by the display when its menu bar is asked for:
// SC_KEYMENU with lParam the mnemonic key (upper case; 0 for Alt alone or
// F10), SC_MOUSEMENU with lParam the position of the bar item clicked.
#define WM_SYSCOMMAND 0x0112
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100

// Sent to a menu's owner when an item is highlighted: wParam the item's id
// (a pop-up's: its position) in the low word and its flags (MF_POPUP,
// MF_SEPARATOR, MF_GRAYED ...) in the high word, lParam the menu; flags
// 0xFFFF with no menu when the menus close.
#define WM_MENUSELECT 0x011F

// TrackPopupMenu flags.
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

// The function keys that accelerator tables name (VK_F1 is in wnd.h).
#ifndef VK_F3
#define VK_F3 0x72
#endif
#ifndef VK_F6
#define VK_F6 0x75
#endif

// Accelerator flags.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct HACCEL__;
typedef HACCEL__* HACCEL;

struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef tagACCEL ACCEL;

// ---- Templates --------------------------------------------------------------------

// One entry of a menu template, in the order the items show.  An MF_POPUP
// entry opens a pop-up whose items follow it up to an entry with the flag
// MF_END (that entry carries no item); an MF_SEPARATOR entry is a separator.
struct PlatformMenuTemplateItem {
  UINT flags;
  UINT id;
  const char* utf8Text;  // may be null
};

struct PlatformMenuTemplate {
  UINT id;
  const PlatformMenuTemplateItem* items;
  size_t itemCount;
};

struct PlatformAcceleratorTemplate {
  UINT id;
  const ACCEL* entries;
  size_t entryCount;
};

extern "C" {
// Registers a module's template (copied; texts converted once to code
// page 936).  A template registered again under the same module and id
// replaces the old one.
PLATFORM_API void PlatformRegisterMenuTemplate(HINSTANCE module, const PlatformMenuTemplate* menu);
PLATFORM_API void PlatformRegisterAcceleratorTemplate(HINSTANCE module, const PlatformAcceleratorTemplate* table);

// ---- Menus --------------------------------------------------------------------------

// A new menu from the module's template `name` (MAKEINTRESOURCEA); null when
// the module has no such template.  The caller destroys it.
PLATFORM_API HMENU LoadMenuA(HINSTANCE module, LPCSTR name);
PLATFORM_API HMENU CreateMenu();
PLATFORM_API HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups.
PLATFORM_API BOOL DestroyMenu(HMENU menu);
PLATFORM_API BOOL IsMenu(HMENU menu);
// The pop-up at a position, or null.
PLATFORM_API HMENU GetSubMenu(HMENU menu, int pos);
// -1 for a handle of no menu.
PLATFORM_API int GetMenuItemCount(HMENU menu);
// The command id at a position: 0 for a separator, (UINT)-1 for a pop-up or
// no item.
PLATFORM_API UINT GetMenuItemID(HMENU menu, int pos);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP,
// MF_SEPARATOR), or (UINT)-1 when there is no such item.  By command the
// pop-ups are searched too.
PLATFORM_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text (cut to size - 1 bytes, NUL-terminated) and
// answers the bytes copied; 0 when there is no such item.  A null buffer
// answers the text's length.
PLATFORM_API int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// Appends an item: a string (text in code page 936), a separator, or with
// MF_POPUP the pop-up menu `idOrPopup` (which the menu then owns).
PLATFORM_API BOOL AppendMenuA(HMENU menu, UINT flags, uintptr_t idOrPopup, LPCSTR text);
// MF_ENABLED, MF_GRAYED or MF_DISABLED; answers the previous state
// (MF_GRAYED | MF_DISABLED bits) or (UINT)-1 when there is no such item.
PLATFORM_API UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// MF_CHECKED or MF_UNCHECKED; answers the previous state or (DWORD)-1.
PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Takes an item out without destroying its pop-up.
PLATFORM_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Takes an item out and destroys its pop-up.
PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// Puts a new item (as AppendMenu makes it) before the item named by
// position or command; by command it goes into the menu or pop-up that
// holds that item.  By position, (UINT)-1 or the item count appends.
PLATFORM_API BOOL InsertMenuA(HMENU menu, UINT item, UINT flags, uintptr_t idOrPopup, LPCSTR text);
// Replaces the item with a new one (as AppendMenu makes it) in its place:
// the flags, id and text are all the new ones.  A pop-up the item opened
// is destroyed unless it is the new item's pop-up.
PLATFORM_API BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, uintptr_t idOrPopup, LPCSTR text);
// Shows the pop-up at a screen point and lets the user pick: the driver's
// pick, checked against the menu.  When it closes the owner is sent
// WM_MENUSELECT with flags 0xFFFF.  With TPM_RETURNCMD the answer is the id
// (0 for none) and nothing is sent; otherwise a pick is sent to the owner
// as WM_COMMAND (id, 0) and the answer is TRUE when something was picked.
PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                 const RECT* rect);

// ---- Accelerators -------------------------------------------------------------------

// The module's table `name`, or null.  Tables live as long as the process:
// loading the same table again answers the same handle.
PLATFORM_API HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);
// A WM_KEYDOWN or WM_SYSKEYDOWN whose key matches an FVIRTKEY entry with
// exactly its Ctrl, Shift and Alt state (GetKeyState) is sent to `window`
// as WM_COMMAND (MAKEWPARAM(cmd, 1), 0); 1 when it was, else 0.  Entries
// without FVIRTKEY (characters) are not matched.
PLATFORM_API int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg);
}

#define LoadMenu LoadMenuA
#define GetMenuString GetMenuStringA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define LoadAccelerators LoadAcceleratorsA
#define TranslateAccelerator TranslateAcceleratorA

// Registers `tmpl` (a PlatformMenuTemplate or PlatformAcceleratorTemplate)
// for this module when it loads.
#define PLATFORM_MENU_TEMPLATE(tmpl)                                \
  static const bool platform_menu_registered_##tmpl = [] {           \
    PlatformRegisterMenuTemplate(PLATFORM_THIS_MODULE(), &tmpl);     \
    return true;                                                     \
  }()
#define PLATFORM_ACCELERATOR_TEMPLATE(tmpl)                              \
  static const bool platform_accelerators_registered_##tmpl = [] {        \
    PlatformRegisterAcceleratorTemplate(PLATFORM_THIS_MODULE(), &tmpl);   \
    return true;                                                          \
  }()

// ---- The menu driver --------------------------------------------------------------

// One item of a tracked pop-up as the driver sees it.
struct PlatformShownMenuItem {
  UINT id;     // 0 for a separator, (UINT)-1 for a pop-up
  UINT state;  // GetMenuState's flags
  std::string text;  // code page 936
};

struct PlatformShownMenu {
  HWND owner;
  POINT point;
  UINT flags;
  std::vector<PlatformShownMenuItem> items;
};

class PLATFORM_API PlatformMenuDriver {
 public:
  virtual ~PlatformMenuDriver();
  // The command id the user picks, or 0 for none.
  virtual UINT TrackPopupMenu(const PlatformShownMenu& menu) = 0;
};

// Replaces the driver (null: none); answers the previous one.
PLATFORM_API PlatformMenuDriver* PlatformSetMenuDriver(PlatformMenuDriver* driver);

// A driver for tests: picks the scripted ids in turn (none once they run
// out) and keeps every menu it was shown.  Installed while it lives.
class PLATFORM_API PlatformScriptedMenus : public PlatformMenuDriver {
 public:
  PlatformScriptedMenus();
  ~PlatformScriptedMenus() override;
  PlatformScriptedMenus(const PlatformScriptedMenus&) = delete;
  PlatformScriptedMenus& operator=(const PlatformScriptedMenus&) = delete;

  void Pick(UINT id) { m_picks.push_back(id); }
  UINT TrackPopupMenu(const PlatformShownMenu& menu) override;
  const std::vector<PlatformShownMenu>& Shown() const { return m_shown; }

 private:
  PlatformMenuDriver* m_previous;
  std::deque<UINT> m_picks;
  std::vector<PlatformShownMenu> m_shown;
};
