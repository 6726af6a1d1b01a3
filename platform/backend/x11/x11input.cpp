// The X11 display's input: keys through the input method (or Xlib's own
// lookup), the lock keys' indicators, buttons, the wheel, the pointer and
// the keyboard focus, each reported through the backend door.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "x11display.h"
#include "x11keys.h"

namespace platform_x11 {

namespace {

// The MK_ flags of an X event's state.
UINT MouseFlagsOf(unsigned state) {
  UINT flags = 0;
  if (state & Button1Mask) flags |= MK_LBUTTON;
  if (state & Button2Mask) flags |= MK_MBUTTON;
  if (state & Button3Mask) flags |= MK_RBUTTON;
  if (state & ShiftMask) flags |= MK_SHIFT;
  if (state & ControlMask) flags |= MK_CONTROL;
  return flags;
}

}  // namespace

void X11Display::OpenInputMethod() {
  m_lockIndicators[0] = XInternAtom(m_d, "Caps Lock", False);
  m_lockIndicators[1] = XInternAtom(m_d, "Num Lock", False);
  m_lockIndicators[2] = XInternAtom(m_d, "Scroll Lock", False);
  Bool supported = False;
  XkbSetDetectableAutoRepeat(m_d, True, &supported);
  std::setlocale(LC_CTYPE, "");
  if (XSupportsLocale()) {
    XSetLocaleModifiers("");
    m_im = XOpenIM(m_d, nullptr, nullptr, nullptr);
  }
}

void X11Display::MakeInputContext(Top& t) {
  if (m_im != nullptr)
    t.ic = XCreateIC(m_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, t.xid,
                     XNFocusWindow, t.xid, nullptr);
}

void X11Display::ReadLocks() {
  // The server's lock indicators; without them, the Caps Lock modifier.
  static const int kKeys[] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
  for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
    Bool on = False;
    if (XkbGetNamedIndicator(m_d, m_lockIndicators[i], nullptr, &on, nullptr, nullptr)) {
      platform_door::LockState(kKeys[i], on != False);
    } else if (kKeys[i] == VK_CAPITAL) {
      XkbStateRec state{};
      if (XkbGetState(m_d, XkbUseCoreKbd, &state) == Success)
        platform_door::LockState(VK_CAPITAL, (state.locked_mods & LockMask) != 0);
    }
  }
}

UINT X11Display::LatinKeyAt(unsigned keycode) {
  if (m_keyNames == nullptr && (m_keyNames = XkbGetMap(m_d, 0, XkbUseCoreKbd)) != nullptr)
    XkbGetNames(m_d, XkbKeyNamesMask, m_keyNames);
  if (m_keyNames == nullptr || m_keyNames->names == nullptr || m_keyNames->names->keys == nullptr ||
      keycode < m_keyNames->min_key_code || keycode > m_keyNames->max_key_code)
    return 0;
  char name[XkbKeyNameLength + 1] = {};
  std::memcpy(name, m_keyNames->names->keys[keycode].name, XkbKeyNameLength);
  return VirtualKeyOfPlace(name);
}

void X11Display::Key(HWND top, XKeyEvent& k, bool press) {
  Top* t = TopOf(top);
  // With Ctrl or Alt held a key means what it means in the first keyboard
  // group, whatever layout is chosen, so that shortcuts stay Latin; typing
  // alone keeps the chosen layout's letters.
  // (The group sits in bits 13 and 14 of the state, as XkbBuildCoreState
  // puts it.)
  if ((k.state & (ControlMask | Mod1Mask)) != 0) k.state &= ~static_cast<unsigned>(XkbBuildCoreState(0, 3));
  KeySym keysym = NoSymbol;
  std::string text;
  if (press) {
    char buffer[64];
    Status status = XLookupNone;
    int n;
    if (t != nullptr && t->ic != nullptr) {
      n = Xutf8LookupString(t->ic, &k, buffer, sizeof buffer - 1, &keysym, &status);
      if (status == XBufferOverflow) {
        std::string big(static_cast<size_t>(n), '\0');
        n = Xutf8LookupString(t->ic, &k, &big[0], n, &keysym, &status);
        text = big.substr(0, static_cast<size_t>(std::max(n, 0)));
      } else if (status == XLookupChars || status == XLookupBoth) {
        text.assign(buffer, static_cast<size_t>(std::max(n, 0)));
      }
    } else {
      n = XLookupString(&k, buffer, sizeof buffer - 1, &keysym, nullptr);
      text.assign(buffer, static_cast<size_t>(std::max(n, 0)));
    }
  } else {
    keysym = XLookupKeysym(&k, 0);
  }
  // An input method's commit comes without a key.
  if (k.keycode == 0) {
    platform_door::Commit(top, text);
    return;
  }
  // Delete gives no character, as on the system the program was written for.
  text.erase(std::remove(text.begin(), text.end(), '\x7f'), text.end());
  UINT vk = VirtualKeyOf(keysym);
  if (vk == 0) vk = VirtualKeyOf(XLookupKeysym(&k, 0));
  // A layout without a Latin group (Mongolian alone): with Ctrl or Alt the
  // key is the Latin key at its place, with the character that gives.
  if (vk == 0 && (k.state & (ControlMask | Mod1Mask)) != 0 && (vk = LatinKeyAt(k.keycode)) != 0) {
    const bool letter = vk >= 'A' && vk <= 'Z';
    if (!press) {
      text.clear();
    } else if (k.state & ControlMask) {
      text = letter ? std::string(1, static_cast<char>(vk - 'A' + 1)) : std::string();
    } else {
      text = std::string(1, static_cast<char>(letter ? vk - 'A' + 'a' : vk));
    }
  }
  if (vk == 0) {
    if (press) platform_door::Commit(top, text);
    return;
  }
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) ReadLocks();
  platform_door::KeyEvent key;
  key.vk = vk;
  key.scan = (k.keycode - 8) & 0xFF;
  key.press = press;
  key.shift = (k.state & ShiftMask) != 0;
  key.control = (k.state & ControlMask) != 0;
  key.alt = (k.state & Mod1Mask) != 0;
  key.text = std::move(text);
  key.time = static_cast<DWORD>(k.time);
  key.root = POINT{k.x_root, k.y_root};
  platform_door::Key(top, key);
}

void X11Display::Button(HWND top, XButtonEvent& b, bool press) {
  const UINT flags = MouseFlagsOf(b.state);
  const POINT root{b.x_root, b.y_root};
  // The wheel: a turn of a notch up or down (buttons 4 and 5), or left or
  // right (6 and 7).
  if (b.button >= 4 && b.button <= 7 && press) {
    platform_door::Wheel(top, b.button <= 5, b.button == 4 || b.button == 7 ? 1 : -1, root, flags,
                         static_cast<DWORD>(b.time));
    return;
  }
  // (A wheel's release, like any button's, tells the door of Shift and Ctrl.)
  platform_door::Button(top, static_cast<int>(b.button), press, POINT{b.x, b.y}, root, flags,
                        static_cast<DWORD>(b.time));
}

void X11Display::Motion(HWND top, XMotionEvent& m) {
  platform_door::Motion(top, POINT{m.x, m.y}, POINT{m.x_root, m.y_root}, MouseFlagsOf(m.state),
                        static_cast<DWORD>(m.time));
}

void X11Display::Focus(HWND top, Top& t, bool in) {
  if (in) {
    if (t.ic != nullptr) XSetICFocus(t.ic);
    ReadLocks();  // the locks may have changed in another program
    platform_door::FocusGained(top);
  } else {
    if (t.ic != nullptr) XUnsetICFocus(t.ic);
    platform_door::FocusLost(top);
  }
}

}  // namespace platform_x11
