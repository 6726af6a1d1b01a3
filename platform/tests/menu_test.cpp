// Menus from module templates, the pop-up menu through its driver,
// accelerator tables and commands run only when their update handler
// leaves them enabled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/menu.h"
#include "platform/msgloop.h"

namespace {

// The template is one flat list: an MF_POPUP item opens a pop-up whose items follow until its
// matching MF_END, and pop-ups nest. Traced here, the top menu holds the first pop-up and
// "second". The first pop-up holds 100, 101, a separator and the inner pop-up, which holds 102.
// The first MF_END closes the inner pop-up, the second closes the outer one, and the last closes
// "second". The top level needs no MF_END of its own.
const PlatformMenuTemplateItem kItems[] = {
    {MF_POPUP, 0, "编辑"},
    {MF_STRING, 100, "复制(&C)"},
    {MF_STRING | MF_GRAYED, 101, "粘贴(&P)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, "更多"},
    {MF_STRING | MF_CHECKED, 102, "inner"},
    {MF_END, 0, nullptr},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "second"},
    {MF_STRING, 103, "x"},
    {MF_END, 0, nullptr},
};
// Id 300 is what LoadMenu asks for below, and the count comes from the array so added items need
// no edit here.
const PlatformMenuTemplate kMenu = {300, kItems, sizeof kItems / sizeof kItems[0]};
PLATFORM_MENU_TEMPLATE(kMenu);

// Matching below needs the exact modifier set: Ctrl+Shift+A gives 201, never 200, and Ctrl+Alt+A
// gives nothing.
const ACCEL kAccel[] = {
    {FVIRTKEY | FCONTROL, 'A', 200},
    {FVIRTKEY | FCONTROL | FSHIFT, 'A', 201},
    {FVIRTKEY | FALT, VK_BACK, 202},
    {FVIRTKEY, VK_F3, 203},
    {FCONTROL, 'B', 204},  // a character entry: not matched on keys
};
// This shares id 300 with the menu, and the test below loads it only through LoadAccelerators.
const PlatformAcceleratorTemplate kTable = {300, kAccel, sizeof kAccel / sizeof kAccel[0]};
PLATFORM_ACCELERATOR_TEMPLATE(kTable);

// GetMenuString hands back text in code page 936, so expected strings are converted from UTF-8
// before they are compared.
std::string Gbk(const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

// A window whose commands 100-104 log what ran; its update handler of 101
// and 104 enables them as `enable101` says.
class Target : public CWnd {
 public:
  // Holds each handler's entry in call order, so a test sees both which command ran and whether
  // its update handler ran first.
  std::vector<std::string> log;
  // Read by the update handler on each call, so a case can set it just before it sends the
  // command.
  BOOL enable101 = TRUE;
  void On100() { log.push_back("100"); }
  void On101() { log.push_back("101"); }
  // Takes the id of the command that ran, so each id in the range logs itself.
  void OnRange(UINT id) { log.push_back(std::to_string(id)); }
  // Logs m_nID rather than a fixed 101, so its use for 104 shows up as "update 104".
  void OnUpdate101(CCmdUI* ui) {
    log.push_back("update " + std::to_string(ui->m_nID));
    ui->Enable(enable101);
  }
  DECLARE_MESSAGE_MAP()
};

// 101 has its own handler, so only 102 to 204 reach OnRange. That covers the inner menu item 102
// and the accelerator commands 200 to 204.
BEGIN_MESSAGE_MAP(Target, CWnd)
ON_COMMAND(100, On100)
ON_COMMAND(101, On101)
ON_COMMAND_RANGE(102, 204, OnRange)
ON_UPDATE_COMMAND_UI(101, OnUpdate101)
ON_UPDATE_COMMAND_UI(104, OnUpdate101)
END_MESSAGE_MAP()

const RECT kRect{0, 0, 40, 30};

// The key state outlives a test case, so a modifier still held from an earlier case would change
// which entry matches.
void ReleaseKeys() {
  for (int key : {VK_CONTROL, VK_SHIFT, VK_MENU}) PlatformSetKeyState(key, FALSE);
}

}  // namespace

TEST(Menus, ATemplateGivesItsPopupsItemsAndStates) {
  EXPECT_EQ(LoadMenu(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(999)), nullptr);
  HMENU menu = LoadMenu(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(300));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  // An item that opens a pop-up reports -1 as its id.
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));
  HMENU edit = GetSubMenu(menu, 0);
  ASSERT_NE(edit, nullptr);
  // Position 2 is past the two top-level items.
  EXPECT_EQ(GetSubMenu(menu, 2), nullptr);
  EXPECT_EQ(GetSubMenu(edit, 0), nullptr);  // a command item has no pop-up
  ASSERT_EQ(GetMenuItemCount(edit), 4);
  EXPECT_EQ(GetMenuItemID(edit, 0), 100u);
  EXPECT_EQ(GetMenuItemID(edit, 2), 0u);  // the separator
  EXPECT_EQ(GetMenuState(edit, 101, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(edit, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  // By command the pop-ups are searched too, from the top menu down.
  EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  // An id found nowhere in the menu or its pop-ups gives -1, not 0.
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  char text[32];
  // The result is the byte length of the converted text without its terminator.
  EXPECT_EQ(GetMenuString(edit, 100, text, sizeof text, MF_BYCOMMAND), static_cast<int>(Gbk("复制(&C)").size()));
  EXPECT_EQ(std::string(text), Gbk("复制(&C)"));
  // A buffer of 3 leaves room for two bytes and the terminator, and the count reports the two
  // bytes copied.
  EXPECT_EQ(GetMenuString(edit, 100, text, 3, MF_BYCOMMAND), 2);  // cut to the buffer
  EXPECT_EQ(std::string(text), Gbk("复制(&C)").substr(0, 2));
  EXPECT_EQ(GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION), static_cast<int>(Gbk("编辑").size()));

  // Each change answers the earlier state.
  EXPECT_EQ(EnableMenuItem(menu, 101, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  // 101 was enabled just above, and 100 still has its enabled state from the template.
  EXPECT_EQ(EnableMenuItem(menu, 100, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), static_cast<UINT>(-1));
  // By command this reaches 102 in the inner pop-up from the top menu.
  EXPECT_EQ(CheckMenuItem(menu, 102, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(edit, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  // Grayed by the EnableMenuItem call and checked by the CheckMenuItem call, the two flags held
  // together.
  EXPECT_EQ(GetMenuState(edit, 100, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
  EXPECT_TRUE(AppendMenu(edit, MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(AppendMenu(edit, MF_STRING, 110, "new"));
  // Four items from the template plus the two appended.
  EXPECT_EQ(GetMenuItemCount(edit), 6);
  // Removed through the top menu, although 110 sits in the edit pop-up.
  EXPECT_TRUE(RemoveMenu(menu, 110, MF_BYCOMMAND));
  EXPECT_FALSE(RemoveMenu(menu, 110, MF_BYCOMMAND));
  EXPECT_TRUE(RemoveMenu(edit, 0, MF_BYPOSITION));
  // With 100 removed from position 0, 101 moves up into its place.
  EXPECT_EQ(GetMenuItemID(edit, 0), 101u);
  // A second load is a fresh copy of the template.
  HMENU again = LoadMenu(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(300));
  // Still four items: none of the changes made to the first copy show up here.
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(again, 0)), 4);
  EXPECT_TRUE(DestroyMenu(again));

  // Destroying the top menu destroys the pop-ups it holds.
  EXPECT_TRUE(DestroyMenu(menu));
  // The handles of a destroyed menu and its pop-ups are refused.
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(edit));
  EXPECT_EQ(GetMenuItemCount(edit), -1);
  EXPECT_FALSE(AppendMenu(edit, MF_STRING, 1, "x"));
  EXPECT_FALSE(DestroyMenu(menu));
}

TEST(Menus, TheDriverPicksAnEnabledItemWhichReachesTheOwner) {
  Target owner;
  ASSERT_TRUE(owner.Create("Test", "", WS_VISIBLE, kRect, nullptr, 1));
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 100, "a");
  AppendMenu(popup, MF_STRING | MF_GRAYED, 101, "b");
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  HMENU inner = CreatePopupMenu();
  AppendMenu(inner, MF_STRING, 102, "c");
  // For an MF_POPUP item the id argument carries the pop-up's handle.
  AppendMenu(popup, MF_POPUP, reinterpret_cast<uintptr_t>(inner), "more");

  // No driver: nothing is picked.
  EXPECT_FALSE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 5, 6, 0, owner.GetSafeHwnd(), nullptr));
  {
    // Each Pick queues an id, and each TrackPopupMenu call in this scope takes the next one in
    // order.
    PlatformScriptedMenus menus;
    // A pick, a grayed item, an id of no item, an item of the inner pop-up,
    // then the script has run out.
    for (UINT id : {100u, 101u, 555u, 102u}) menus.Pick(id);
    // 100 is enabled, so a WM_COMMAND reaches the owner and logs "100".
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 5, 6, 0, owner.GetSafeHwnd(), nullptr));
    // 101 is grayed, so nothing is picked or sent.
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 5, 6, 0, owner.GetSafeHwnd(), nullptr));
    // No item has id 555.
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 5, 6, 0, owner.GetSafeHwnd(), nullptr));
    // With TPM_RETURNCMD the picked id is returned, here from the inner pop-up, instead of being
    // sent.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 5, 6, 0, owner.GetSafeHwnd(), nullptr), 102);
    // The script is spent, so nothing is picked.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 5, 6, 0, owner.GetSafeHwnd(), nullptr), 0);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"100"}));  // the returned command is not sent

    // Five shows, one for each call made while the driver existed, including the call after the
    // script ran out.
    ASSERT_EQ(menus.Shown().size(), 5u);
    const PlatformShownMenu& shown = menus.Shown()[0];
    EXPECT_EQ(shown.owner, owner.GetSafeHwnd());
    EXPECT_EQ(shown.point.x, 5);
    EXPECT_EQ(shown.point.y, 6);
    EXPECT_EQ(shown.flags, static_cast<UINT>(TPM_RIGHTBUTTON));
    // Only the pop-up's own four items appear here, not the inner pop-up's item.
    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.items[0].id, 100u);
    EXPECT_EQ(shown.items[0].text, "a");
    EXPECT_EQ(shown.items[1].state, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(shown.items[2].state, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(shown.items[3].state, static_cast<UINT>(MF_POPUP));
  }
  EXPECT_TRUE(DestroyMenu(popup));
  // The inner pop-up was destroyed together with the menu that held it.
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, owner.GetSafeHwnd(), nullptr));
}

TEST(Accelerators, AKeyWithExactlyItsModifiersSendsTheCommand) {
  EXPECT_EQ(LoadAccelerators(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(999)), nullptr);
  HACCEL table = LoadAccelerators(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(300));
  ASSERT_NE(table, nullptr);
  // Loading the same id again gives back the same table handle.
  EXPECT_EQ(LoadAccelerators(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(300)), table);
  Target w;
  ASSERT_TRUE(w.Create("Test", "", WS_VISIBLE, kRect, nullptr, 1));
  struct Case {
    const char* name;
    std::vector<int> held;
    UINT message;
    WPARAM key;
    // When set, holds the one command id the case expects in the log.
    const char* ran;  // null: not translated
  };
  const Case cases[] = {
      {"Ctrl+A", {VK_CONTROL}, WM_KEYDOWN, 'A', "200"},
      {"Ctrl+Shift+A", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'A', "201"},
      {"A alone", {}, WM_KEYDOWN, 'A', nullptr},
      {"Ctrl+Alt+A", {VK_CONTROL, VK_MENU}, WM_KEYDOWN, 'A', nullptr},
      {"Alt+Backspace as a system key", {VK_MENU}, WM_SYSKEYDOWN, VK_BACK, "202"},
      {"F3", {}, WM_KEYDOWN, VK_F3, "203"},
      {"Shift+F3", {VK_SHIFT}, WM_KEYDOWN, VK_F3, nullptr},
      {"a key going up", {VK_CONTROL}, WM_KEYUP, 'A', nullptr},
      {"a character entry", {VK_CONTROL}, WM_KEYDOWN, 'B', nullptr},
  };
  // Each case starts with every modifier up and an empty log, then presses only its own keys. The
  // result is then 1 exactly when a command was logged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseKeys();
    for (int key : c.held) PlatformSetKeyState(key, TRUE);
    w.log.clear();
    MSG msg{w.GetSafeHwnd(), c.message, c.key, 0, 0, POINT{0, 0}, 0};
    EXPECT_EQ(TranslateAccelerator(w.GetSafeHwnd(), table, &msg), c.ran ? 1 : 0);
    // Translation and dispatch happen in the one call, so the command is in the log as soon as it
    // returns.
    EXPECT_EQ(w.log, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
  }
  ReleaseKeys();
  MSG msg{w.GetSafeHwnd(), WM_KEYDOWN, VK_F3, 0, 0, POINT{0, 0}, 0};
  // A null table, a null message or a window that was never created each give 0.
  EXPECT_EQ(TranslateAccelerator(w.GetSafeHwnd(), nullptr, &msg), 0);
  EXPECT_EQ(TranslateAccelerator(w.GetSafeHwnd(), table, nullptr), 0);
  EXPECT_EQ(TranslateAccelerator(reinterpret_cast<HWND>(0x1234), table, &msg), 0);
}

TEST(Commands, AMenuOrAcceleratorCommandRunsOnlyWhenItsUpdateHandlerEnablesIt) {
  Target w;
  ASSERT_TRUE(w.Create("Test", "", WS_VISIBLE, kRect, nullptr, 1));
  CWnd control;
  // The child control gives the commands below a sender other than a menu or an accelerator.
  ASSERT_TRUE(control.Create("Test", "", WS_CHILD | WS_VISIBLE, kRect, &w, 7));
  struct Case {
    const char* name;
    BOOL enable;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::string> log;
  };
  // A nonzero lParam holding a control's handle marks the command as coming from that control.
  const LPARAM fromControl = reinterpret_cast<LPARAM>(control.GetSafeHwnd());
  // A high word of 1 in wParam marks an accelerator and 0 a menu. Only those two kinds ask the
  // update handler first, and a disabled answer stops the command. A control's click runs
  // directly, and any other notification code from a control reaches no ON_COMMAND handler.
  const Case cases[] = {
      {"menu, enabled", TRUE, 101, 0, {"update 101", "101"}},
      {"menu, disabled", FALSE, 101, 0, {"update 101"}},
      {"accelerator, disabled", FALSE, MAKELONG(101, 1), 0, {"update 101"}},
      {"accelerator, enabled", TRUE, MAKELONG(101, 1), 0, {"update 101", "101"}},
      {"no update handler", FALSE, 100, 0, {"100"}},
      {"a range with a disabling handler", FALSE, 104, 0, {"update 104"}},
      {"a control's click is not updated", FALSE, 101, fromControl, {"101"}},
      {"a control's other notification", TRUE, MAKELONG(101, 1), fromControl, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.enable101 = c.enable;
    w.log.clear();
    w.SendMessage(WM_COMMAND, c.wParam, c.lParam);
    EXPECT_EQ(w.log, c.log);
  }
}

namespace {

// The ids of a menu's items in order, with the texts of command items.
std::vector<std::string> ItemsOf(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Starts empty so the text stays valid when an item gives no text, as a separator does. Its
    // entry is then just the id.
    char text[32] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // The cast prints a pop-up's id as -1, not as a large unsigned number.
    out.push_back(std::to_string(static_cast<int>(GetMenuItemID(menu, i))) + (*text ? " " : "") + text +
                  (state & MF_GRAYED ? " grayed" : ""));
  }
  return out;
}

}  // namespace

TEST(Menus, ItemsAreInsertedReplacedAndDeletedInPlace) {
  struct Case {
    const char* name;
    // Takes both menus, though every case reaches the inner pop-up only through the top menu.
    BOOL (*change)(HMENU top, HMENU inner);
    BOOL result;
    std::vector<std::string> top, inner;
  };
  // Each case starts from top: 1 a, 2 b, [inner: 3 c], 4 d.
  const Case cases[] = {
      {"insert by position", [](HMENU m, HMENU) { return InsertMenu(m, 1, MF_BYPOSITION | MF_STRING, 9, "n"); }, TRUE,
       {"1 a", "9 n", "2 b", "-1 inner", "4 d"}, {"3 c"}},
      {"insert at the count appends",
       [](HMENU m, HMENU) { return InsertMenu(m, 4, MF_BYPOSITION | MF_GRAYED, 9, "n"); }, TRUE,
       {"1 a", "2 b", "-1 inner", "4 d", "9 n grayed"}, {"3 c"}},
      {"insert at -1 appends", [](HMENU m, HMENU) { return InsertMenu(m, UINT(-1), MF_BYPOSITION, 9, "n"); }, TRUE,
       {"1 a", "2 b", "-1 inner", "4 d", "9 n"}, {"3 c"}},
      {"insert past the end", [](HMENU m, HMENU) { return InsertMenu(m, 5, MF_BYPOSITION, 9, "n"); }, FALSE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {"3 c"}},
      {"insert by command goes into the pop-up holding it",
       [](HMENU m, HMENU) { return InsertMenu(m, 3, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr); }, TRUE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {"0", "3 c"}},
      {"insert before no item", [](HMENU m, HMENU) { return InsertMenu(m, 77, MF_BYCOMMAND, 9, "n"); }, FALSE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {"3 c"}},
      {"modify by command replaces id, text and state",
       [](HMENU m, HMENU) { return ModifyMenu(m, 2, MF_BYCOMMAND | MF_GRAYED, 8, "m"); }, TRUE,
       {"1 a", "8 m grayed", "-1 inner", "4 d"}, {"3 c"}},
      {"modify in a pop-up", [](HMENU m, HMENU) { return ModifyMenu(m, 3, MF_BYCOMMAND, 3, "cc"); }, TRUE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {"3 cc"}},
      {"modify no item", [](HMENU m, HMENU) { return ModifyMenu(m, 9, MF_BYPOSITION, 3, "x"); }, FALSE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {"3 c"}},
      {"delete by command", [](HMENU m, HMENU) { return DeleteMenu(m, 3, MF_BYCOMMAND); }, TRUE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {}},
      {"delete by position", [](HMENU m, HMENU) { return DeleteMenu(m, 0, MF_BYPOSITION); }, TRUE,
       {"2 b", "-1 inner", "4 d"}, {"3 c"}},
      {"delete no item", [](HMENU m, HMENU) { return DeleteMenu(m, 5, MF_BYCOMMAND); }, FALSE,
       {"1 a", "2 b", "-1 inner", "4 d"}, {"3 c"}},
  };
  // Each case builds a fresh menu, so no change carries into the next. Destroying the top menu
  // also takes the inner pop-up still attached to it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HMENU top = CreateMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenu(top, MF_STRING, 1, "a");
    AppendMenu(top, MF_STRING, 2, "b");
    AppendMenu(inner, MF_STRING, 3, "c");
    AppendMenu(top, MF_POPUP, reinterpret_cast<uintptr_t>(inner), "inner");
    AppendMenu(top, MF_STRING, 4, "d");
    EXPECT_EQ(c.change(top, inner), c.result);
    EXPECT_EQ(ItemsOf(top), c.top);
    EXPECT_EQ(ItemsOf(inner), c.inner);
    DestroyMenu(top);
  }

  // A pop-up goes with its item when it is deleted or replaced, and stays
  // when the item is only removed.
  struct Going {
    const char* name;
    BOOL (*change)(HMENU top);
    bool popupLives;
  };
  // Deleting an item or modifying it destroys the pop-up it held. Removing it only detaches the
  // pop-up, which stays valid.
  const Going goings[] = {
      {"delete", [](HMENU m) { return DeleteMenu(m, 0, MF_BYPOSITION); }, false},
      {"modify", [](HMENU m) { return ModifyMenu(m, 0, MF_BYPOSITION | MF_STRING, 5, "e"); }, false},
      {"remove", [](HMENU m) { return RemoveMenu(m, 0, MF_BYPOSITION); }, true},
  };
  for (const Going& g : goings) {
    SCOPED_TRACE(g.name);
    HMENU top = CreateMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenu(top, MF_POPUP, reinterpret_cast<uintptr_t>(inner), "inner");
    EXPECT_TRUE(g.change(top));
    EXPECT_EQ(IsMenu(inner) != FALSE, g.popupLives);
    DestroyMenu(top);
    // A removed pop-up no longer belongs to the top menu, so it has to be destroyed on its own.
    if (g.popupLives) DestroyMenu(inner);
  }
}
