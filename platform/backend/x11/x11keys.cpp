// X key symbols to virtual keys: letters and digits by their ASCII value,
// the rest by a table.
#include "x11keys.h"

#include <X11/keysym.h>

#include <string>

#include "platform/msgloop.h"

namespace {

// One mapping from an X key symbol to a virtual key; VirtualKeyOf falls back to these rows only
// after its range checks.
struct KeyRow {
  unsigned long keysym;
  UINT key;
};

// VirtualKeyOf scans these rows in order and the first match wins. Several symbols share one key:
// both Tab symbols give VK_TAB, each keypad navigation symbol gives the same key as its main-block
// twin, and a shifted punctuation symbol gives the key of its unshifted one. So the mapping runs
// only from symbol to key.
const KeyRow kKeys[] = {
    {XK_BackSpace, VK_BACK},   {XK_Tab, VK_TAB},          {XK_ISO_Left_Tab, VK_TAB}, {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},    {XK_KP_Enter, VK_RETURN},  {XK_Pause, VK_PAUSE},      {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE},    {XK_space, VK_SPACE},      {XK_Prior, VK_PRIOR},      {XK_Next, VK_NEXT},
    {XK_End, VK_END},          {XK_Home, VK_HOME},        {XK_Left, VK_LEFT},        {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},      {XK_Down, VK_DOWN},        {XK_Print, VK_SNAPSHOT},   {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},    {XK_KP_Prior, VK_PRIOR},   {XK_KP_Next, VK_NEXT},     {XK_KP_End, VK_END},
    {XK_KP_Home, VK_HOME},     {XK_KP_Left, VK_LEFT},     {XK_KP_Up, VK_UP},         {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},     {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE}, {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},       {XK_KP_Separator, VK_SEPARATOR}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE}, {XK_Shift_L, VK_SHIFT},   {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},      {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},      {XK_Meta_R, VK_MENU},      {XK_Super_L, VK_LWIN},     {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},        {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL},
    {XK_semicolon, VK_OEM_1},  {XK_colon, VK_OEM_1},      {XK_equal, VK_OEM_PLUS},   {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},  {XK_less, VK_OEM_COMMA},   {XK_minus, VK_OEM_MINUS},  {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD}, {XK_greater, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},   {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3},      {XK_asciitilde, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},  {XK_bar, VK_OEM_5},        {XK_bracketright, VK_OEM_6}, {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7}, {XK_quotedbl, VK_OEM_7},
    // The shifted digits name the digit's key.
    {XK_exclam, '1'}, {XK_at, '2'}, {XK_numbersign, '3'}, {XK_dollar, '4'}, {XK_percent, '5'},
    {XK_asciicircum, '6'}, {XK_ampersand, '7'}, {XK_asterisk, '8'}, {XK_parenleft, '9'}, {XK_parenright, '0'},
};

// The rows of letters and digits, from the left, as the US layout has them.
struct PlaceRow {
  // The two-letter XKB row name such as "AC"; only its first two characters are compared.
  const char* prefix;
  // The row's keys from column 01 on, so column n is keys[n - 1].
  const char* keys;
};
// The rows differ in length, so the valid columns depend on the row: "AB" has 7 keys and "AE" has
// 10.
const PlaceRow kPlaces[] = {{"AE", "1234567890"}, {"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"}, {"AB", "ZXCVBNM"}};

}  // namespace

namespace platform_x11 {

// Letters and digits give the ASCII code of the upper-case letter or digit. Keypad digits and
// function keys map by their offset in a run. Anything else goes to the table.
UINT VirtualKeyOf(unsigned long keysym) {
  // Lower-case symbols fold onto the upper-case letter, so 'q' and 'Q' give one key: XK_q minus
  // XK_a is 16, and 'A' plus 16 is 'Q'.
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>(keysym - XK_a + 'A');
  // The X symbols for upper-case letters and for digits equal their ASCII codes, which are also
  // the virtual keys of letters and digits.
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>(keysym);
  // Keypad digits run in order in both sets, so XK_KP_7 gives VK_NUMPAD0 + 7.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
  // F1 to F24 also run in order in both sets: XK_F3 gives VK_F1 + 2.
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
  for (const KeyRow& row : kKeys)
    if (row.keysym == keysym) return row.key;
  // 0 stands for no key; nothing in the table maps to 0.
  return 0;
}

// Expects a two-letter row followed by a two-digit column; any characters after the fourth are not
// looked at.
UINT VirtualKeyOfPlace(const char* name) {
  // The short-circuit order keeps every read inside the string. A terminator at index 0 or 1 stops
  // before index 2 is read. A terminator at index 2 fails the digit test before index 3 is read.
  if (name == nullptr || name[0] == 0 || name[1] == 0 || name[2] < '0' || name[2] > '9' || name[3] < '0' ||
      name[3] > '9')
    return 0;
  // "AC02" gives column 2.
  const int column = (name[2] - '0') * 10 + (name[3] - '0');
  for (const PlaceRow& row : kPlaces) {
    // A name whose row is not listed falls through every row and gives 0.
    if (name[0] != row.prefix[0] || name[1] != row.prefix[1]) continue;
    const int count = static_cast<int>(std::char_traits<char>::length(row.keys));
    // Column 2 of "ASDFGHJKL" is 'S'. Column 00, or a column past the row's end such as "AB08",
    // gives 0.
    return column >= 1 && column <= count ? static_cast<UINT>(row.keys[column - 1]) : 0;
  }
  return 0;
}

}  // namespace platform_x11
