// The X11 display's cursors: X's own for the system's arrow and I-beam, a
// picture of the cursor's masks for a cursor of a module's resources.
#include <X11/cursorfont.h>

#include <algorithm>

#include "platform/cursor.h"
#include "x11display.h"

namespace platform_x11 {

::Cursor X11Display::CursorOf(HCURSOR cursor) {
  auto found = m_cursors.find(cursor);
  if (found != m_cursors.end()) return found->second;
  ::Cursor x = 0;
  PlatformCursorInfo info;
  if (cursor != nullptr && PlatformGetCursorInfo(cursor, &info)) {
    if (info.module == nullptr) {
      x = XCreateFontCursor(m_d, info.id == 32513 ? XC_xterm : XC_left_ptr);
    } else if (info.width > 0 && info.height > 0 && !info.andMask.empty()) {
      // The picture: the AND mask keeps the screen where it is 1 (and the
      // XOR mask 0); elsewhere the XOR mask gives white, else black.
      const int w = info.width, h = info.height;
      const size_t row = static_cast<size_t>((w + 15) / 16) * 2;
      const size_t xrow = static_cast<size_t>((w + 7) / 8);
      std::vector<char> source(xrow * static_cast<size_t>(h)), mask(xrow * static_cast<size_t>(h));
      auto bit = [&](const std::vector<BYTE>& m, int x, int y) {
        const size_t at = static_cast<size_t>(y) * row + static_cast<size_t>(x / 8);
        return at < m.size() && ((m[at] >> (7 - x % 8)) & 1) != 0;
      };
      for (int y = 0; y < h; ++y)
        for (int x1 = 0; x1 < w; ++x1) {
          const bool a = bit(info.andMask, x1, y), o = bit(info.xorMask, x1, y);
          const size_t at = static_cast<size_t>(y) * xrow + static_cast<size_t>(x1 / 8);
          const char b = static_cast<char>(1 << (x1 % 8));  // X bitmaps start at the low bit
          if (!(a && !o)) mask[at] = static_cast<char>(mask[at] | b);
          if (!o || a) source[at] = static_cast<char>(source[at] | b);
        }
      const Window root = RootWindow(m_d, m_screen);
      Pixmap sp = XCreateBitmapFromData(m_d, root, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
      Pixmap mp = XCreateBitmapFromData(m_d, root, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
      XColor black{}, white{};
      white.red = white.green = white.blue = 0xFFFF;
      black.flags = white.flags = DoRed | DoGreen | DoBlue;
      x = XCreatePixmapCursor(m_d, sp, mp, &black, &white, static_cast<unsigned>(std::min(std::max<int>(info.hotSpot.x, 0), w - 1)),
                              static_cast<unsigned>(std::min(std::max<int>(info.hotSpot.y, 0), h - 1)));
      XFreePixmap(m_d, sp);
      XFreePixmap(m_d, mp);
    }
  }
  m_cursors[cursor] = x;
  return x;
}

void X11Display::ShowCursor(HWND hwnd, Top& t) {
  // The cursor the program set last shows over its windows.
  const HCURSOR cursor = platform_door::CurrentCursor();
  auto shown = m_cursorShown.find(hwnd);
  if (shown == m_cursorShown.end() || shown->second != cursor) {
    m_cursorShown[hwnd] = cursor;
    XDefineCursor(m_d, t.xid, CursorOf(cursor));
  }
}

void X11Display::FreeCursors() {
  for (auto& c : m_cursors)
    if (c.second != 0) XFreeCursor(m_d, c.second);
  m_cursors.clear();
}

}  // namespace platform_x11
