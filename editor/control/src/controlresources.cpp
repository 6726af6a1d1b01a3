// The control frame's resources, drawn here and registered with the module
// when it loads: tool bar 128 with its button images, the symbol tool bar
// 212, the symbols' bitmap 217 and the texts of the frame's commands.
#include <string>
#include <vector>

#include "kesmo/ControlFrame.h"
#include "platform/codepage.h"
#include "platform/realfonts.h"
#include "platform/stringtable.h"

namespace {

const UINT kToolBar[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT,
                         ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR, 57607 /* print */};

// ---- The symbol bar's images ----

constexpr int kSymbolWidth = 22;
constexpr int kSymbolHeight = 21;
constexpr int kSymbolBitmapWidth = 480;  // the 20 images fill the first 440 pixels

// The paragraph break: a pilcrow.
const char* const kPictureParagraph[kSymbolHeight] = {
    "......................",
    "......................",
    "........kkkkkkkkk.....",
    ".......kkkkkkk.kk.....",
    "......kkkkkkkk.kk.....",
    "......kkkkkkkk.kk.....",
    "......kkkkkkkk.kk.....",
    "......kkkkkkkk.kk.....",
    ".......kkkkkkk.kk.....",
    "........kkkkkk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "............kk.kk.....",
    "......................",
    "......................",
    "......................",
};

// The line break: an arrow down and back to the start of the line.
const char* const kPictureLineBreak[kSymbolHeight] = {
    "......................",
    "......................",
    "......................",
    "...............kk.....",
    "...............kk.....",
    "...............kk.....",
    "...............kk.....",
    "...............kk.....",
    ".......k.......kk.....",
    "......kk.......kk.....",
    ".....kkk.......kk.....",
    "....kkkkkkkkkkkkk.....",
    "....kkkkkkkkkkkkk.....",
    ".....kkk..............",
    "......kk..............",
    ".......k..............",
    "......................",
    "......................",
    "......................",
    "......................",
    "......................",
};

// A user-area code of no known face: its code, AA over AD.
const char* const kPictureCodeAAAD[kSymbolHeight] = {
    "......................",
    "......................",
    ".....kkk....kkk.......",
    "....k...k..k...k......",
    "....k...k..k...k......",
    "....kkkkk..kkkkk......",
    "....k...k..k...k......",
    "....k...k..k...k......",
    "....k...k..k...k......",
    "......................",
    "......................",
    "......................",
    ".....kkk...kkkk.......",
    "....k...k..k...k......",
    "....k...k..k...k......",
    "....kkkkk..k...k......",
    "....k...k..k...k......",
    "....k...k..k...k......",
    "....k...k..kkkk.......",
    "......................",
    "......................",
};

// What a symbol button shows: a text drawn in a family of the real fonts,
// or a picture.  A symbol of GBK's standard area shows its own characters
// (no text given); one of the user-defined area has no character a font
// draws, so it shows the symbol its prompt names.
struct SymbolFace {
  UINT id;
  int family;
  const char* text;
  const char* const* picture;
  int spacing;  // pixels between each two characters, so that a pair stays apart
};
const SymbolFace kSymbolFaces[CONTROL_SYMBOL_COUNT] = {
    {61447, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 3},  // 〖〗
    {61448, PLATFORM_REAL_SERIF_SC, "↑", nullptr, 1},
    {61449, PLATFORM_REAL_NONE, nullptr, kPictureCodeAAAD, 0},
    {61550, PLATFORM_REAL_SANS, "S", nullptr, 1},
    {61551, PLATFORM_REAL_SANS, "Z", nullptr, 1},
    {61552, PLATFORM_REAL_SANS, "&", nullptr, 1},
    {61553, PLATFORM_REAL_SANS, "{}", nullptr, 1},
    {61554, PLATFORM_REAL_SANS, "(())", nullptr, 2},
    {61555, PLATFORM_REAL_SERIF_SC, "→", nullptr, 1},
    {61556, PLATFORM_REAL_NONE, nullptr, kPictureParagraph, 0},
    {61557, PLATFORM_REAL_NONE, nullptr, kPictureLineBreak, 0},
    {61558, PLATFORM_REAL_SANS, "Ω", nullptr, 1},
    {61559, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // 〓
    {61560, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // 《》
    {61561, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // ￣
    {61562, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // ——
    {61563, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // ……
    {61564, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // ”
    {61565, PLATFORM_REAL_SERIF_SC, nullptr, nullptr, 1},  // 。
    {61566, PLATFORM_REAL_SERIF_SC, "，", nullptr, 1},
};

// A text as a symbol's picture: the largest em (at most 20 pixels) whose
// ink fits the image with a pixel to spare on every side, the em square
// centred, so that a mark keeps its place on the line (a full stop low, a
// closing quote high); ink of three eighths cover or more black, of an eighth
// or more the shadow grey.  A text the fonts cannot draw shows a hollow box.
std::vector<std::string> TextPicture(int family, const std::string& utf8, int spacing) {
  std::vector<std::string> rows(kSymbolHeight, std::string(kSymbolWidth, '.'));
  for (int em = 20; em >= 6; --em) {
    PlatformTextPicture text;
    if (!PlatformDrawRealText(family, utf8.c_str(), em, spacing, &text) || text.width == 0) break;
    const int baseline = (kSymbolHeight - text.emAbove - text.emBelow) / 2 + text.emAbove;
    const int top = baseline - text.top, left = (kSymbolWidth - text.width) / 2;
    if (text.width > kSymbolWidth - 2 || top < 1 || top + text.height > kSymbolHeight - 1) continue;
    for (int y = 0; y < text.height; ++y) {
      for (int x = 0; x < text.width; ++x) {
        const int cover = text.coverage[static_cast<size_t>(y) * static_cast<size_t>(text.width) + x];
        if (cover >= 96) rows[static_cast<size_t>(top + y)][static_cast<size_t>(left + x)] = 'k';
        else if (cover >= 32) rows[static_cast<size_t>(top + y)][static_cast<size_t>(left + x)] = 'g';
      }
    }
    return rows;
  }
  for (int y = 4; y <= 16; ++y)
    for (int x = 5; x <= 16; ++x)
      if (y == 4 || y == 16 || x == 5 || x == 16) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'g';
  return rows;
}

const bool kRegistered = [] {
  HINSTANCE module = PLATFORM_THIS_MODULE();
  // The framework's pictures of the commands, 15 rows of them.
  PlatformRegisterToolBarPictures(module, IDR_CONTROL_TOOLBAR, 16, 15, kToolBar,
                                  static_cast<int>(sizeof kToolBar / sizeof kToolBar[0]), nullptr, 0);
  UINT symbols[CONTROL_SYMBOL_COUNT];
  for (int i = 0; i < CONTROL_SYMBOL_COUNT; ++i) symbols[i] = g_ControlSymbols[i].id;
  PlatformRegisterToolBarResource(module, IDR_SYMBOL_TOOLBAR, kSymbolWidth, kSymbolHeight, symbols,
                                  CONTROL_SYMBOL_COUNT);
  std::vector<std::vector<std::string>> drawn(CONTROL_SYMBOL_COUNT);
  std::vector<std::vector<const char*>> drawnRows(CONTROL_SYMBOL_COUNT);
  const char* const* pictures[CONTROL_SYMBOL_COUNT];
  for (int i = 0; i < CONTROL_SYMBOL_COUNT; ++i) {
    SymbolFace face{g_ControlSymbols[i].id, PLATFORM_REAL_NONE, nullptr, nullptr, 0};
    for (const SymbolFace& f : kSymbolFaces)
      if (f.id == face.id) face = f;
    if (face.picture) {
      pictures[i] = face.picture;
      continue;
    }
    const std::string text = face.text ? std::string(face.text) : PlatformCodePageToUtf8(g_ControlSymbols[i].bytes, 936);
    drawn[static_cast<size_t>(i)] = TextPicture(face.family, text, face.spacing);
    for (const std::string& row : drawn[static_cast<size_t>(i)]) drawnRows[static_cast<size_t>(i)].push_back(row.c_str());
    pictures[i] = drawnRows[static_cast<size_t>(i)].data();
  }
  PlatformRegisterPictureResource(module, IDB_SYMBOL_BITMAP, pictures, CONTROL_SYMBOL_COUNT, kSymbolWidth,
                                  kSymbolHeight, kSymbolBitmapWidth);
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
