// Menus from module templates, the pop-up menu and its driver, and
// accelerator tables.
#include "platform/menu.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "menuwindow.h"
#include "platform/codepage.h"
#include "platform/display.h"
#include "platform/msgloop.h"

// A menu is an ordered list of items; an item with MF_POPUP owns its sub-menu, which Destroy,
// ModifyMenuA and DeleteMenu free along with it.
struct HMENU__ {
  struct Item {
    UINT flags;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    UINT id;
    std::string text;  // code page 936
    // Null for command items and separators; for a pop-up it is a live menu, and the item's id is
    // then (UINT)-1.
    HMENU popup;
  };
  std::vector<Item> items;
};

// A loaded accelerator handle is a pointer to one of these. The table map owns it, and nothing
// here frees it.
struct HACCEL__ {
  std::vector<ACCEL> entries;
};

namespace {

// Every live menu; a handle not in it is refused.
// Any thread, under g_menuLock, as are the templates, their texts and the
// accelerator tables below.
std::recursive_mutex g_menuLock;
// A function-local static, so it is built on first use from any thread. Callers must hold
// g_menuLock.
std::set<HMENU>& LiveMenus() {
  static std::set<HMENU> menus;
  return menus;
}

// Keyed by module and resource id; registering the same pair again replaces that template's items.
std::map<std::pair<HINSTANCE, UINT>, std::vector<PlatformMenuTemplateItem>>& MenuTemplates() {
  static std::map<std::pair<HINSTANCE, UINT>, std::vector<PlatformMenuTemplateItem>> templates;
  return templates;
}
// The texts of the copied templates, converted once.
std::deque<std::string>& TemplateTexts() {
  // A deque, because push_back never moves its strings, so the c_str() pointers stored in
  // MenuTemplates stay valid. Texts of replaced templates are kept too.
  static std::deque<std::string> texts;
  return texts;
}
// The unique_ptr's address is the HACCEL handed out, so it must not change while the map entry
// lives.
std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<HACCEL__>>& AcceleratorTables() {
  static std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<HACCEL__>> tables;
  return tables;
}

// The driver that tracks menus.  Any thread may set or read it; it is atomic.
std::atomic<PlatformMenuDriver*> g_menuDriver{nullptr};

// Only the low 16 bits of the name take part, so MAKEINTRESOURCE(101) looks up id 101. A string
// name is not matched by its text.
UINT IdOfName(LPCSTR name) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(name) & 0xFFFF); }

// Every menu made here is registered as live; the caller holds g_menuLock.
HMENU NewMenu() {
  HMENU m = new HMENU__;
  LiveMenus().insert(m);
  return m;
}

bool Live(HMENU m) { return m != nullptr && LiveMenus().count(m) != 0; }

// The handle is erased before its pop-ups are visited, so a pop-up reached twice is seen as dead
// the second time and not deleted again.
void Destroy(HMENU m) {
  if (!Live(m)) return;
  LiveMenus().erase(m);
  for (const HMENU__::Item& item : m->items)
    if (item.popup) Destroy(item.popup);
  delete m;
}

// The item named by position or command (pop-ups searched depth first);
// its owning menu in *owner.
HMENU__::Item* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr) {
  if (!Live(menu)) return nullptr;
  // By position, only the menu's own items count; pop-ups are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    return &menu->items[item];
  }
  // By command, each pop-up is searched before the items after it, so a matching item in an
  // earlier sub-menu wins over a later one with the same id. Pop-up items' own ids are never
  // compared.
  for (HMENU__::Item& i : menu->items) {
    if (i.popup) {
      if (HMENU__::Item* inner = FindItem(i.popup, item, flags, owner)) return inner;
    } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
      if (owner) *owner = menu;
      return &i;
    }
  }
  return nullptr;
}

// Builds the items from position *at up to the closing MF_END entry.
void Build(HMENU menu, const std::vector<PlatformMenuTemplateItem>& t, size_t* at) {
  // `at` is shared with the nested calls, so on return it lies past the pop-up's items and its end
  // marker. For [File|POPUP, Open, END, Help], the menu gets File (holding Open) and Help. The END
  // entry itself adds no item.
  while (*at < t.size()) {
    const PlatformMenuTemplateItem& e = t[(*at)++];
    if (e.flags & MF_END) return;
    HMENU__::Item item{e.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR),
                       e.flags & (MF_POPUP | MF_SEPARATOR) ? 0u : e.id, e.utf8Text ? e.utf8Text : "", nullptr};
    if (e.flags & MF_POPUP) {
      item.id = static_cast<UINT>(-1);
      item.popup = NewMenu();
      Build(item.popup, t, at);
    }
    menu->items.push_back(std::move(item));
  }
}

}  // namespace

// Texts are converted from UTF-8 to code page 936 once, here, so that LoadMenuA only copies
// pointers.
extern "C" void PlatformRegisterMenuTemplate(HINSTANCE module, const PlatformMenuTemplate* menu) {
  if (menu == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  std::vector<PlatformMenuTemplateItem> items;
  for (size_t i = 0; i < menu->itemCount; ++i) {
    PlatformMenuTemplateItem e = menu->items[i];
    if (e.utf8Text) {
      TemplateTexts().push_back(PlatformUtf8ToCodePage(e.utf8Text, 936));
      e.utf8Text = TemplateTexts().back().c_str();
    }
    items.push_back(e);
  }
  MenuTemplates()[std::make_pair(module, menu->id)] = std::move(items);
}

extern "C" void PlatformRegisterAcceleratorTemplate(HINSTANCE module, const PlatformAcceleratorTemplate* table) {
  if (table == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  auto& slot = AcceleratorTables()[std::make_pair(module, table->id)];
  if (!slot) slot.reset(new HACCEL__);  // a handle already given out stays valid
  // The entries are replaced in place, so a HACCEL already returned now translates with the new
  // entries.
  slot->entries.assign(table->entries, table->entries + table->entryCount);
}

// ---- Menus ---------------------------------------------------------------------------

extern "C" HMENU LoadMenuA(HINSTANCE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  // A missing template gives null. Each call builds a fresh menu tree that the caller must
  // destroy.
  auto found = MenuTemplates().find(std::make_pair(module, IdOfName(name)));
  if (found == MenuTemplates().end()) return nullptr;
  HMENU menu = NewMenu();
  size_t at = 0;
  Build(menu, found->second, &at);
  return menu;
}

extern "C" HMENU CreateMenu() {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  return NewMenu();
}

// Pop-up menus and bar menus are the same kind of object here.
extern "C" HMENU CreatePopupMenu() { return CreateMenu(); }

extern "C" BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  if (!Live(menu)) return FALSE;
  Destroy(menu);
  return TRUE;
}

extern "C" BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  return Live(menu);
}

extern "C" HMENU GetSubMenu(HMENU menu, int pos) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  // Null both for an out-of-range position and for an item that is not a pop-up.
  if (!Live(menu) || pos < 0 || static_cast<size_t>(pos) >= menu->items.size()) return nullptr;
  return menu->items[static_cast<size_t>(pos)].popup;
}

extern "C" int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  return Live(menu) ? static_cast<int>(menu->items.size()) : -1;
}

extern "C" UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  // (UINT)-1 for a bad position and also for a pop-up item.
  if (!Live(menu) || pos < 0 || static_cast<size_t>(pos) >= menu->items.size()) return static_cast<UINT>(-1);
  return menu->items[static_cast<size_t>(pos)].id;
}

extern "C" UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  const HMENU__::Item* i = FindItem(menu, item, flags);
  // Only the five kept flags are reported; (UINT)-1 means the item was not found.
  return i ? i->flags : static_cast<UINT>(-1);
}

extern "C" int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  const HMENU__::Item* i = FindItem(menu, item, flags);
  if (!i) return 0;
  // With no buffer the text's length is returned, terminator not counted; EntriesOf sizes its
  // string this way, then passes length + 1.
  if (!buffer) return static_cast<int>(i->text.size());
  if (size <= 0) return 0;
  // The text is cut to size - 1 bytes: size 4 with "Open..." copies "Ope" plus a terminator and
  // returns 3. A cut may split a two-byte 936 character.
  const size_t n = std::min(i->text.size(), static_cast<size_t>(size - 1));
  std::copy(i->text.begin(), i->text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

namespace {

// The item AppendMenu, InsertMenu and ModifyMenu make of their arguments;
// false for a pop-up that is no live menu or is `menu` itself.
bool MakeItem(HMENU menu, UINT flags, uintptr_t idOrPopup, LPCSTR text, HMENU__::Item* item) {
  *item = HMENU__::Item{flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR),
                        static_cast<UINT>(idOrPopup), text && !(flags & MF_SEPARATOR) ? text : "", nullptr};
  // A separator carries no id and no text.
  if (flags & MF_SEPARATOR) item->id = 0;
  if (flags & MF_POPUP) {
    HMENU popup = reinterpret_cast<HMENU>(idOrPopup);
    // Only `menu` itself is refused as its own pop-up; a menu deeper in its tree is not checked.
    if (!Live(popup) || popup == menu) return false;
    item->popup = popup;
    item->id = static_cast<UINT>(-1);
  }
  return true;
}

}  // namespace

extern "C" BOOL AppendMenuA(HMENU menu, UINT flags, uintptr_t idOrPopup, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  HMENU__::Item item;
  if (!Live(menu) || !MakeItem(menu, flags, idOrPopup, text, &item)) return FALSE;
  menu->items.push_back(std::move(item));
  return TRUE;
}

extern "C" BOOL InsertMenuA(HMENU menu, UINT item, UINT flags, uintptr_t idOrPopup, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  if (!Live(menu)) return FALSE;
  HMENU owner = menu;
  size_t at = menu->items.size();
  // By command, the new item goes before the found one, inside whichever menu owns it, which may
  // be a sub-menu of `menu`.
  if (!(flags & MF_BYPOSITION)) {
    const HMENU__::Item* before = FindItem(menu, item, flags, &owner);
    if (!before) return FALSE;
    at = static_cast<size_t>(before - owner->items.data());
  } else if (item != static_cast<UINT>(-1)) {
    if (item > menu->items.size()) return FALSE;
    at = item;
  }
  HMENU__::Item made;
  // Made against `owner`, so the self check refers to the menu that will hold the item.
  if (!MakeItem(owner, flags, idOrPopup, text, &made)) return FALSE;
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(made));
  return TRUE;
}

extern "C" BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, uintptr_t idOrPopup, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  HMENU owner = nullptr;
  HMENU__::Item* old = FindItem(menu, item, flags, &owner);
  HMENU__::Item made;
  if (!old || !MakeItem(owner, flags, idOrPopup, text, &made)) return FALSE;
  // The replaced item's pop-up is freed unless the new item keeps the same one; the new pop-up
  // becomes owned by this item.
  if (old->popup && old->popup != made.popup) Destroy(old->popup);
  *old = std::move(made);
  return TRUE;
}

extern "C" UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  // `enable` also carries MF_BYPOSITION or MF_BYCOMMAND for the lookup. The previous grayed and
  // disabled bits are returned.
  HMENU__::Item* i = FindItem(menu, item, enable);
  if (!i) return static_cast<UINT>(-1);
  const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

extern "C" DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  HMENU__::Item* i = FindItem(menu, item, check);
  if (!i) return static_cast<DWORD>(-1);
  const DWORD old = i->flags & MF_CHECKED;
  // Only the MF_CHECKED bit of `check` is kept, so MF_UNCHECKED, which is zero, clears it.
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

namespace {

// Takes the item out of its menu; its pop-up is destroyed when `destroy`.
BOOL TakeOut(HMENU menu, UINT item, UINT flags, bool destroy) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  HMENU owner = nullptr;
  HMENU__::Item* i = FindItem(menu, item, flags, &owner);
  if (!i) return FALSE;
  HMENU popup = i->popup;
  // The pop-up handle is read first, because erasing invalidates `i`.
  owner->items.erase(owner->items.begin() + (i - owner->items.data()));
  if (destroy && popup) Destroy(popup);
  return TRUE;
}

}  // namespace

// The pop-up stays live, so the caller owns it afterwards. DeleteMenu frees it instead.
extern "C" BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, false); }

extern "C" BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, true); }

namespace platform_menu {

bool HasDriver() { return g_menuDriver.load() != nullptr; }

// The driver is read once. Only the top-level items are copied, under the lock, and the driver is
// called after the lock is released.
UINT DriverPick(HMENU menu, HWND owner, POINT at, UINT flags) {
  PlatformMenuDriver* driver = g_menuDriver.load();
  PlatformShownMenu shown{owner, at, flags, {}};
  {
    std::lock_guard<std::recursive_mutex> hold(g_menuLock);
    if (!driver || !Live(menu)) return 0;
    for (const HMENU__::Item& i : menu->items) shown.items.push_back(PlatformShownMenuItem{i.id, i.flags, i.text});
  }
  // The driver's answer is checked again against the menu as it is now; a menu destroyed meanwhile
  // gives 0.
  return Choosable(menu, driver->TrackPopupMenu(shown));
}

UINT Choosable(HMENU menu, UINT pick) {
  // Only an enabled command item of the menu (or of its pop-ups) can be
  // chosen.
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  // 0 means nothing was picked, and is passed on as it is.
  const HMENU__::Item* i = pick != 0 ? FindItem(menu, pick, MF_BYCOMMAND) : nullptr;
  return !i || (i->flags & (MF_GRAYED | MF_DISABLED)) ? 0 : pick;
}

}  // namespace platform_menu

extern "C" BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) return FALSE;
  // Without a driver a person chooses on the display, when there is one.
  const bool driven = platform_menu::HasDriver();
  // A driver wins over the display; with neither, nothing is chosen and pick is 0.
  const UINT pick = driven                   ? platform_menu::DriverPick(menu, owner, POINT{x, y}, flags)
                    : PlatformDisplayIsOpen() ? platform_menu::Choosable(
                                                    menu, platform_menu::TrackPopup(menu, owner, POINT{x, y}))
                                              : 0;
  // The display's menus tell their close themselves.
  if (driven && ::IsWindow(owner)) ::SendMessage(owner, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
  // With TPM_RETURNCMD the id, or 0, is returned, and no WM_COMMAND is sent.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(pick);
  if (pick == 0) return FALSE;
  // Sent, not posted, so the owner handles the command before TrackPopupMenu returns.
  if (!(flags & TPM_NONOTIFY)) ::SendMessage(owner, WM_COMMAND, pick, 0);
  return TRUE;
}

// ---- Accelerators --------------------------------------------------------------------

extern "C" HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> hold(g_menuLock);
  auto found = AcceleratorTables().find(std::make_pair(module, IdOfName(name)));
  // The same handle is returned on every load of a pair, and there is nothing to release.
  return found == AcceleratorTables().end() ? nullptr : found->second.get();
}

extern "C" int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) {
  if (!msg || !table) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  // One table at most translates a key on its way (wnd.h's routing).
  if (!PlatformAcceleratorMayTranslate(msg)) return 0;
  UINT cmd = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(g_menuLock);
    bool known = false;
    // Only handles owned by the table map are used; any other pointer translates nothing.
    for (const auto& entry : AcceleratorTables()) known = known || entry.second.get() == table;
    if (!known) return 0;
    // The modifiers are read only once a key of the table is down.
    BYTE state = 0;
    // Only virtual-key entries take part; character entries without FVIRTKEY are skipped.
    for (const ACCEL& a : table->entries) {
      if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
      // The three modifiers are sampled on the first entry whose key matches, then reused for the
      // rest of the scan.
      if (state == 0) {
        state = FVIRTKEY;
        if (PlatformKeyHeld(VK_CONTROL)) state |= FCONTROL;
        if (PlatformKeyHeld(VK_SHIFT)) state |= FSHIFT;
        if (PlatformKeyHeld(VK_MENU)) state |= FALT;
      }
      // Modifiers must match exactly. With Ctrl held, an entry FVIRTKEY|FCONTROL for 'S' matches,
      // but Ctrl+Shift+S gives state FVIRTKEY|FCONTROL|FSHIFT and does not.
      if ((a.fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT)) == state) {
        cmd = a.cmd;
        break;
      }
    }
  }
  // An entry whose command is 0 never fires, and a dead window gets no command.
  if (cmd == 0 || !::IsWindow(window)) return 0;
  // Marks the message, so that another table on its way may not translate it again.
  PlatformAcceleratorTranslated(msg);
  ::SendMessage(window, WM_COMMAND, static_cast<WPARAM>(MAKELONG(cmd, 1)), 0);
  return 1;
}

// ---- Driver ------------------------------------------------------------------------------

PlatformMenuDriver::~PlatformMenuDriver() = default;

// Returns the driver that was set before, so that a caller can put it back.
PlatformMenuDriver* PlatformSetMenuDriver(PlatformMenuDriver* driver) { return g_menuDriver.exchange(driver); }

// Installs itself and keeps the previous driver. Instances must be destroyed in reverse order of
// making, or a stale driver is restored.
PlatformScriptedMenus::PlatformScriptedMenus() : m_previous(PlatformSetMenuDriver(this)) {}

PlatformScriptedMenus::~PlatformScriptedMenus() { PlatformSetMenuDriver(m_previous); }

// Every shown menu is recorded. Picks are used in order, first to last, and with none left the
// answer is 0, meaning no choice.
UINT PlatformScriptedMenus::TrackPopupMenu(const PlatformShownMenu& menu) {
  m_shown.push_back(menu);
  if (m_picks.empty()) return 0;
  const UINT pick = m_picks.front();
  m_picks.pop_front();
  return pick;
}
