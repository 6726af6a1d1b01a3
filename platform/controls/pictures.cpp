// Pictures written as character maps: the palette, the rows of bitmaps
// drawn from them, and the framework's pictures of its standard commands.
#include <cstring>
#include <vector>

#include "platform/bars.h"
#include "platform/gdi.h"

namespace {

// A character of a picture row and the colour it stands for. PlatformPictureColor takes the first
// entry whose key matches, so a key listed twice only ever yields its first colour.
struct PictureColor {
  char key;
  COLORREF color;
};
// The palette the pictures are written in. '.' is the light grey that also fills every part of a
// strip that no picture covers, so a picture's '.' cells blend into that background. Any character
// not listed here makes the whole picture set invalid.
const PictureColor kPicturePalette[] = {
    {'.', RGB(192, 192, 192)}, {'g', RGB(128, 128, 128)}, {'l', RGB(223, 223, 223)}, {'k', RGB(0, 0, 0)},
    {'w', RGB(255, 255, 255)}, {'r', RGB(224, 0, 0)},     {'b', RGB(0, 0, 128)},     {'B', RGB(0, 0, 255)},
    {'c', RGB(128, 224, 255)}, {'y', RGB(255, 255, 0)},   {'W', RGB(255, 255, 192)}, {'o', RGB(192, 160, 0)},
    {'G', RGB(0, 192, 0)},
};

// A blank page with its corner folded.
const char* const kPictureNew[16] = {
    "................",
    "...kkkkkkkk.....",
    "...kwwwwwwkk....",
    "...kwwwwwwkwk...",
    "...kwwwwwwkkkk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kkkkkkkkkkk..",
    "................",
};

// An open folder.
const char* const kPictureOpen[16] = {
    "................",
    "................",
    "..........kkk...",
    ".........k...k.k",
    "..............kk",
    ".kkk.........kkk",
    "kyWyWkkkkkkk....",
    "kWyWyWyWyWyk....",
    "kyWyWyWyWyWk....",
    "kWyWykkkkkkkkkkk",
    "kyWykooooooooook",
    "kWykooooooooook.",
    "kykooooooooook..",
    "kkooooooooook...",
    "kkkkkkkkkkkk....",
    "................",
};

// A diskette.
const char* const kPictureSave[16] = {
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwwwwwwwwkkk.",
    ".kbkwwwwwwwwkbk.",
    ".kbkwwwwwwwwkbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbkkkkkkwwkbk.",
    ".kbbkkkkkkwwkbk.",
    ".kbbkkkkkkwwkbk.",
    "..kbkkkkkkkkkbk.",
    "...kkkkkkkkkkkk.",
    "................",
    "................",
};

// A printer.
const char* const kPicturePrint[16] = {
    "................",
    "....kkkkkkkkk...",
    "....kwwwwwwwk...",
    "....kwkkkkkwk...",
    "....kwwwwwwwk...",
    "...kwkkkkkkwkk..",
    "..kwwwwwwwwwwwk.",
    ".kkkkkkkkkkkkkkk",
    ".kwwwwwwwwwwwwwk",
    ".kwwwwwwwwwgGGwk",
    ".kwwwwwwwwwwwwwk",
    ".kkkkkkkkkkkkkkk",
    "..kwwwwwwwwwwk..",
    "...kkkkkkkkkkk..",
    "................",
    "................",
};

// A page under a lens.
const char* const kPicturePreview[16] = {
    "................",
    ".kkkkkkkkk......",
    ".kwwwwwwwkk.....",
    ".kwkkkkwwkwk....",
    ".kwwwwwwwkkkk...",
    ".kwkkkkkkwwwk...",
    ".kwwwwwwkkkwk...",
    ".kwkkkkkcwwckk..",
    ".kwwwwwkcwwwck..",
    ".kwkkkkkcwwwck..",
    ".kwwwwwwkcckk...",
    ".kwwwwwwwkkkkk..",
    ".kkkkkkkkkkkkkk.",
    "...........kkkk.",
    "............kk..",
    "................",
};

// Scissors.
const char* const kPictureCut[16] = {
    "................",
    "....k.....k.....",
    "....k.....k.....",
    "....k.....k.....",
    ".....k...k......",
    ".....k...k......",
    "......k.k.......",
    ".......k........",
    "......k.k.......",
    "....bbb.bbb.....",
    "...b...b...b....",
    "..b....b....b...",
    "..b....b....b...",
    "..b...b.b...b...",
    "...bbb...bbb....",
    "................",
};

// Two pages.
const char* const kPictureCopy[16] = {
    "................",
    "kkkkkkk.........",
    "kwwwwwkk........",
    "kwkkkkwwk.......",
    "kwwwwwkkkkkkk...",
    "kwkkkkkwwwwwkk..",
    "kwwwwwkwkkkkwwk.",
    "kwkkkkkwwwwwkkkk",
    "kwwwwwkwkkkkkwwk",
    "kkkkkkkwwwwwwwwk",
    "......kwkkkkkkwk",
    "......kwwwwwwwwk",
    "......kwkkkkkkwk",
    "......kwwwwwwwwk",
    "......kkkkkkkkkk",
    "................",
};

// A page on a clipboard.
const char* const kPicturePaste[16] = {
    "................",
    ".....kkkkk......",
    "..kkkkyyykkkk...",
    ".koookkkkkoook..",
    ".koooooooooook..",
    ".kooookkkkkkkkk.",
    ".koookwwwwwwwkk.",
    ".koookwkkkkwwkwk",
    ".koookwwwwwwkkkk",
    ".koookwkkkkkkwwk",
    ".koookwwwwwwwwwk",
    ".koookwkkkkkkkwk",
    ".koookwwwwwwwwwk",
    "..kkkkwwwwwwwwwk",
    "......kkkkkkkkkk",
    "................",
};

// An arrow bending back.
const char* const kPictureUndo[16] = {
    "................",
    "................",
    "....b...........",
    "...bb...........",
    "..bbbbbbbbb.....",
    ".bbbbbbbbbbb....",
    "..bbbbbbbbbbb...",
    "...bb......bbb..",
    "....b.......bb..",
    "............bb..",
    "............bb..",
    "...........bb...",
    "..........bb....",
    "........bbb.....",
    "................",
    "................",
};

// An arrow bending forth.
const char* const kPictureRedo[16] = {
    "................",
    "................",
    "...........b....",
    "...........bb...",
    ".....bbbbbbbbb..",
    "....bbbbbbbbbbb.",
    "...bbbbbbbbbbb..",
    "..bbb......bb...",
    "..bb.......b....",
    "..bb............",
    "..bb............",
    "...bb...........",
    "....bb..........",
    ".....bbb........",
    "................",
    "................",
};

// A lens.
const char* const kPictureFind[16] = {
    "................",
    "....kkkk........",
    "...kcccck.......",
    "..kcwwcccck.....",
    "..kcwccccck.....",
    "..kcccccccck....",
    "..kcccccccck....",
    "...kcccccck.....",
    "....kkkkkkkk....",
    "..........kkk...",
    "...........kkk..",
    "............kkk.",
    ".............kk.",
    "................",
    "................",
    "................",
};

// A lens over "ab".
const char* const kPictureReplace[16] = {
    "................",
    "...kkkk.........",
    "..kcwcck........",
    ".kcwcccck.......",
    ".kcccccck.......",
    ".kcccccck.......",
    "..kcccck........",
    "...kkkkkk.......",
    ".......kkk......",
    "........kkk.....",
    ".....bb..kk.bb..",
    "....b..b...b..b.",
    "....bbbb...bbb..",
    "....b..b...b..b.",
    "....b..b...bbb..",
    "................",
};

// Which picture stands for which standard command. PlatformCommandPicture scans this in order, and
// PlatformRegisterToolBarPictures falls back to it when the caller's own list gives no picture for
// a button.
const PlatformCommandPictureEntry kCommandPictures[] = {
    {ID_FILE_NEW, kPictureNew},
    {ID_FILE_OPEN, kPictureOpen},
    {ID_FILE_SAVE, kPictureSave},
    {ID_FILE_PRINT, kPicturePrint},
    {ID_FILE_PRINT_PREVIEW, kPicturePreview},
    {ID_EDIT_CUT, kPictureCut},
    {ID_EDIT_COPY, kPictureCopy},
    {ID_EDIT_PASTE, kPicturePaste},
    {ID_EDIT_UNDO, kPictureUndo},
    {ID_EDIT_REDO, kPictureRedo},
    {ID_EDIT_FIND, kPictureFind},
    {ID_EDIT_REPLACE, kPictureReplace},
};

// A colour as the rows of a 32-bit bitmap hold it: blue, green, red and an
// unused byte in memory order, a DWORD of 0x00RRGGBB.
DWORD PictureQuad(COLORREF c) { return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); }

}  // namespace

// A linear search of the palette. Any character not in it, including a row's terminating null,
// gives CLR_INVALID, which PlatformPictureRows treats as a bad picture.
COLORREF PlatformPictureColor(char key) {
  for (const PictureColor& c : kPicturePalette)
    if (c.key == key) return c.color;
  return CLR_INVALID;
}

// Lays `count` pictures of `width` by `height` characters side by side, left to right in the given
// order, into one image of 0x00RRGGBB pixels with rows top first. Any bad argument, picture or row
// gives an empty vector, so callers test for empty rather than a separate result.
std::vector<DWORD> PlatformPictureRows(const char* const* const* pictures, int count, int width, int height,
                                       int stripWidth) {
  // Heights and widths are kept to 32767 pixels at most.
  if (!pictures || count < 1 || width < 1 || height < 1 || height > 32767) return {};
  // The product is taken in long long so that count * width cannot overflow int before the bound
  // is checked. For example, 12 pictures 16 wide give 192.
  const long long wide = static_cast<long long>(count) * width;
  // A stripWidth of 0 makes the strip exactly as wide as the pictures. A nonzero value must be at
  // least that wide, and the extra columns on the right stay background. For example, 3 pictures
  // 16 wide with stripWidth 64 leave columns 48 to 63 grey.
  if (wide > 32767 || stripWidth < 0 || stripWidth > 32767 || (stripWidth != 0 && stripWidth < wide)) return {};
  const size_t stride = stripWidth != 0 ? static_cast<size_t>(stripWidth) : static_cast<size_t>(wide);
  // The whole image is filled with the background first, so any padding columns already hold it
  // when the pictures are copied in.
  std::vector<DWORD> rows(stride * static_cast<size_t>(height), PictureQuad(PlatformPictureColor('.')));
  for (int i = 0; i < count; ++i) {
    // A null picture, like a null row below, rejects the whole set rather than leaving a gap in
    // the strip.
    if (!pictures[i]) return {};
    for (int y = 0; y < height; ++y) {
      const char* row = pictures[i][y];
      // Every row must be exactly `width` characters long; a row that is shorter or longer rejects
      // the set.
      if (!row || std::strlen(row) != static_cast<size_t>(width)) return {};
      for (int x = 0; x < width; ++x) {
        const COLORREF c = PlatformPictureColor(row[x]);
        if (c == CLR_INVALID) return {};
        // Cell x of row y in picture i lands in column i*width+x of image row y. For example, with
        // width 16, cell 5 of row 3 in picture 2 goes to index 3*stride+37. Because count*width
        // was checked against 32767, i*width cannot overflow.
        rows[static_cast<size_t>(y) * stride + static_cast<size_t>(i * width + x)] = PictureQuad(c);
      }
    }
  }
  return rows;
}

// Registers the built rows as a 32-bit bitmap under `module` and `id`. The result is FALSE when
// the rows could not be built, and otherwise whatever PlatformRegisterBitmapResource returns.
BOOL PlatformRegisterPictureResource(HINSTANCE module, UINT id, const char* const* const* pictures, int count,
                                     int width, int height, int stripWidth) {
  const std::vector<DWORD> rows = PlatformPictureRows(pictures, count, width, height, stripWidth);
  if (rows.empty()) return FALSE;
  // rows.size() divided by height recovers the stride, so a padded strip is registered at its full
  // width. For example, 5 pictures of 16 by 15 with no strip width give 1200 pixels, and 1200 / 15
  // = 80.
  return PlatformRegisterBitmapResource(module, id, static_cast<int>(rows.size() / static_cast<size_t>(height)),
                                        height, 32, rows.data());
}

// The standard picture for `command`, or null when the table has none.
const char* const* PlatformCommandPicture(UINT command) {
  for (const PlatformCommandPictureEntry& e : kCommandPictures)
    if (e.command == command) return e.picture;
  return nullptr;
}

// Registers a toolbar resource listing `ids` as its buttons, then one bitmap holding a picture for
// each non-separator button in the same order, so the n-th picture belongs to the n-th button. For
// each button the caller's `own` entries are searched before the standard table.
BOOL PlatformRegisterToolBarPictures(HINSTANCE module, UINT id, int width, int height, const UINT* ids, int count,
                                     const PlatformCommandPictureEntry* own, int ownCount) {
  // The toolbar resource is registered before any picture is looked up.
  if (!PlatformRegisterToolBarResource(module, id, width, height, ids, count)) return FALSE;
  std::vector<const char* const*> pictures;
  for (int i = 0; i < count; ++i) {
    // Separators take no picture, so they do not advance the picture strip.
    if (ids[i] == ID_SEPARATOR) continue;
    const char* const* picture = nullptr;
    // The first matching entry in `own` wins. When `own` is null or ownCount is 0, this loop never
    // runs and only the standard table is used.
    for (int j = 0; own && j < ownCount && !picture; ++j)
      if (own[j].command == ids[i]) picture = own[j].picture;
    if (!picture) picture = PlatformCommandPicture(ids[i]);
    // A button with no picture from either source makes the whole call FALSE.
    if (!picture) return FALSE;
    pictures.push_back(picture);
  }
  // A toolbar with only separators, or with no buttons at all, needs no bitmap, so it succeeds
  // with the toolbar resource alone.
  if (pictures.empty()) return TRUE;
  return PlatformRegisterPictureResource(module, id, pictures.data(), static_cast<int>(pictures.size()), width,
                                         height);
}
