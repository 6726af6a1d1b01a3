// The control frame's resources, drawn here and registered with the module
// when it loads: tool bar 128 with its button images, the symbol tool bar
// 212, the symbols' bitmap 217 and the texts of the frame's commands.
#include <cstdint>
#include <vector>

#include "kesmo/ControlFrame.h"
#include "platform/stringtable.h"

namespace {

const UINT kToolBar[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT,
                         ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR, 57607 /* print */};

const DWORD kFace = 0xC0C0C0;    // button face grey, mapped to the system's at load
const DWORD kShadow = 0x808080;  // button shadow grey
const DWORD kInk = 0x000000;

// `count` images of `w` by `h` side by side in a bitmap `width` wide: each a
// face with a shadow frame and a mark of its own (rows of dots that spell
// the image's number in binary), 32 bits a pixel, rows top-down.
std::vector<DWORD> DrawImages(int count, int w, int h, int width) {
  std::vector<DWORD> rows(static_cast<size_t>(width) * static_cast<size_t>(h), kFace);
  for (int i = 0; i < count; ++i) {
    const int left = i * w;
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        const bool edge = y == 1 || y == h - 2 || x == 1 || x == w - 2;
        if (edge) rows[static_cast<size_t>(y) * width + left + x] = kShadow;
      }
    }
    for (int bit = 0; bit < 5; ++bit) {
      if (((i + 1) >> bit & 1) == 0) continue;
      const int y = 3 + bit * ((h - 6) / 5);
      for (int x = 4; x < w - 4; ++x) rows[static_cast<size_t>(y) * width + left + x] = kInk;
    }
  }
  return rows;
}

const bool kRegistered = [] {
  HINSTANCE module = PLATFORM_THIS_MODULE();
  PlatformRegisterToolBarResource(module, IDR_CONTROL_TOOLBAR, 16, 15, kToolBar,
                                  static_cast<int>(sizeof kToolBar / sizeof kToolBar[0]));
  const std::vector<DWORD> buttons = DrawImages(7, 16, 15, 7 * 16);
  PlatformRegisterBitmapResource(module, IDR_CONTROL_TOOLBAR, 7 * 16, 15, 32, buttons.data());
  UINT symbols[CONTROL_SYMBOL_COUNT];
  for (int i = 0; i < CONTROL_SYMBOL_COUNT; ++i) symbols[i] = g_ControlSymbols[i].id;
  PlatformRegisterToolBarResource(module, IDR_SYMBOL_TOOLBAR, 22, 21, symbols, CONTROL_SYMBOL_COUNT);
  // 480 pixels wide: the 20 images fill the first 440.
  const std::vector<DWORD> images = DrawImages(CONTROL_SYMBOL_COUNT, 22, 21, 480);
  PlatformRegisterBitmapResource(module, IDB_SYMBOL_BITMAP, 480, 21, 32, images.data());
  return true;
}();

const PlatformStringEntry kFrameStrings[] = {
    {49488, "中文"},
    {49489, "中文繁体"},
    {49490, "蒙文"},
    {49491, "维文"},
    {49504, "禁止自动换行"},
    {49505, "自动换行(拆分单词)"},
    {49506, "自动换行(禁止拆分单词)"},
    {61447, "Tessin“〖〗”符号"},
    {61448, "Tessin“↑”符号"},
    {61550, "Tessin“S”符号"},
    {61551, "Tessin“Z”符号"},
    {61552, "Tessin“&”符号"},
    {61553, "Tessin“{}”符号"},
    {61554, "Tessin“(())”符号"},
    {61555, "Tessin“→”符号"},
    {61556, "Tessin“换段”符号"},
    {61557, "Tessin“换行”符号"},
    {61558, "Tessin“欧米伽”符号"},
    {61559, "Tessin“〓”符号"},
    {61560, "Tessin“《》”符号"},
    {61561, "Tessin“-”符号"},
    {61562, "Tessin“━”符号"},
    {61563, "Tessin“┅”符号"},
    {61564, "Tessin“””符号"},
    {61565, "Tessin“。”符号"},
    {61566, "Tessin“，”符号"},
};
PLATFORM_STRING_TABLE(kFrameStrings);

}  // namespace
