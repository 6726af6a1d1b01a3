// The escaped-text rich edit field: what it shows for each kind of piece,
// that `Shadow` and the display stay parallel through every operation, and
// the messages and keys it answers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TessinEscapes.h"
#include "halvex/Halvex.h"
#include "kesmo/QERichEditCtrl.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/imm.h"
#include "platform/msgbox.h"
#include "quorvik/quorvik.h"

namespace {

// The face name is converted to code page 936 so that it compares byte for byte with the narrow
// `szFaceName` that `Face` reads from each display format.
const std::string kSong = PlatformUtf8ToCodePage("宋体", 936);
// Shared with the other view tests; in a single-line field it shows as two display bytes, and
// `WM_GETTEXTLENGTH` reports 8 bytes for it.
const std::string& kPara = viewtest::kParaEscape;

// A Mongolian escape of inner code `inner` in script 0.
std::string Mng(int inner, int script = 0) {
  // Worked example: inner 0x20 gives u = 0x1820, so the escape carries 0x18 and then 0x20 + 0x20 =
  // 0x40. The script is stored plus one, so script 0 writes 1.
  const int u = 0x1800 + inner;
  const char e[] = {'\x0E', '\xFC', '\x01', '\xFF', static_cast<char>(script + 1), '\x21', '\x20',
                    static_cast<char>(u >> 8), static_cast<char>((u & 0xFF) + 0x20), '\x0F'};
  // The length is passed explicitly because the brace-initialised array has exactly ten elements
  // and no terminating zero.
  return std::string(e, 10);
}
using viewtest::BLib;
using viewtest::Corlin;
using viewtest::ExtFont;
// Builds a ten-byte escape whose two last data bytes are a display code, high byte first; for
// example, 0xB041 writes 0xB0 then 0x41. The field drops such escapes from every way text can
// enter.
std::string Glyph(WORD display) {
  const char e[] = {'\x0E', '\xFD', '\x01', '\xFF', '\x01', '\x20', '\x20', static_cast<char>(display >> 8),
                    static_cast<char>(display & 0xFF), '\x0F'};
  return std::string(e, 10);
}
// Two bytes, high first, as a shaped glyph appears in `DisplayBytes`; for example, 0xB041 gives
// "\xB0\x41".
std::string Bytes(WORD display) {
  return std::string{static_cast<char>(display >> 8), static_cast<char>(display & 0xFF)};
}

// `strnlen` is bounded by the buffer, so a face that fills `szFaceName` with no zero still gives a
// string without reading past it.
std::string Face(const CHARFORMATA& f) { return std::string(f.szFaceName, strnlen(f.szFaceName, sizeof f.szFaceName)); }

// Each test gets a parent window and one field made in `SetUp`; other fields made with `Make`
// share that parent, and `target_` picks which field `Key` types into.
class Field : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parent must exist before `Make`, because every field is created as its child.
    parent_.Create("Static", "", WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr, 1);
    Make(field_, 0);
  }
  // Clears anything copied during the test, so a later test's paste never sees it.
  void TearDown() override { PlatformResetClipboard(); }

  // `style` is ORed into a fixed single-line base; the tests pass 0 or `ES_MULTILINE`, sometimes
  // as taken from another field.
  void Make(CQERichEditCtrl& f, DWORD style) {
    ASSERT_TRUE(f.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | style, RECT{2, 2, 378, 22}, &parent_,
                         0x125));
  }
  // `GetText` gives the text with paragraph escapes turned into CR LF (the single-line field shows
  // "\r\n" for an inserted CR LF), and in a multi-line field it gives line breaks as inserted.
  std::string Text(CQERichEditCtrl& f) {
    std::string t;
    f.GetText(t);
    return t;
  }
  // Positions are display bytes, not Shadow bytes; for example, after a Mongolian letter shown as
  // two bytes the caret is at 2, although the escape is ten bytes long.
  void Caret(LONG pos) { field_.SetSel(pos, pos); }
  // Gives the selection's end, which is where a collapsed caret stands.
  LONG CaretPos() {
    CHARRANGE r;
    field_.GetSel(r);
    return r.cpMax;
  }
  // Focus is set first because the key goes to the focused window. The modifiers are set before
  // the press and all keys are released after it, so a held Ctrl does not reach the next key.
  void Key(UINT key, bool ctrl = false, bool shift = false) {
    target_->SetFocus();
    PlatformSetKeyState(VK_CONTROL, ctrl);
    PlatformSetKeyState(VK_SHIFT, shift);
    PlatformPressKeyAtFocus(key);
    PlatformReleaseAllKeys();
  }
  // The display and the formats of every piece whose kind alone fixes them
  // equal those of a fresh field given the same text.
  void ExpectAsFresh(CQERichEditCtrl& f, const std::string& where) {
    // The fresh field gets only the multi-line bit, so that both fields walk and show the text the
    // same way.
    CQERichEditCtrl fresh;
    Make(fresh, f.GetStyle() & ES_MULTILINE);
    fresh.SetText(f.Shadow);
    // Shadow is compared first: if `SetText` changed the text, comparing displays would prove
    // nothing.
    ASSERT_EQ(fresh.Shadow, f.Shadow) << where;
    ASSERT_EQ(fresh.DisplayBytes(), f.DisplayBytes()) << where;
    size_t d = 0;
    // `d` is the display offset at which the current piece's shown bytes begin.
    for (const QEPiece& p : QEWalkPieces(f.Shadow, (f.GetStyle() & ES_MULTILINE) != 0)) {
      ASSERT_LE(d + p.shown.size(), f.DisplayBytes().size()) << where;
      // Break pieces and negative kinds are left out. Size is not compared either, only face,
      // charset, colour and the auto-colour flag.
      if (p.kind != RUNKIND_BREAK && p.kind >= 0) {
        for (size_t i = d; i < d + p.shown.size(); ++i) {
          const CHARFORMATA& a = f.DisplayFormats()[i];
          const CHARFORMATA& b = fresh.DisplayFormats()[i];
          ASSERT_EQ(Face(a), Face(b)) << where << " at " << i;
          ASSERT_EQ(a.bCharSet, b.bCharSet) << where << " at " << i;
          ASSERT_EQ(a.crTextColor, b.crTextColor) << where << " at " << i;
          ASSERT_EQ(a.dwEffects & CFE_AUTOCOLOR, b.dwEffects & CFE_AUTOCOLOR) << where << " at " << i;
        }
      }
      // `d` advances for skipped pieces too, so the offsets of later pieces stay aligned.
      d += p.shown.size();
    }
  }

  CWnd parent_;
  CQERichEditCtrl field_;
  // Defaults to the fixture's field; the model test points it at each field it makes.
  CQERichEditCtrl* target_ = &field_;  // the field the keys go to
};

// ---- What each kind of piece shows ------------------------------------------------------

TEST_F(Field, EachKindOfPieceShowsItsBytesInItsFormat) {
  // The face the library gives for these arguments is the one the `Corlin` case with number 2
  // expects; a return other than 1 stops the test.
  char corlinFace[HALVEX_FONTNAME_SIZE] = {};
  ASSERT_EQ(CBrevanCharSetFontNumToDisFontName(4, 1, corlinFace), 1);
  // The glyph the shaper gives for inner code 0x20 alone in script 0; it is the expected display
  // of `Mng(0x20)`.
  const WORD mongolian = ShapeMongolianRun(0, {0x20})[0];
  // Each case sets `text` into a new field. Shadow must keep the text unchanged, and every display
  // byte must carry the face, charset, height (`yHeight`, in twips, so 200 is 10 points) and
  // colour given.
  struct Case {
    const char* what;
    std::string text;
    DWORD style;
    std::string shown;
    std::string face;
    BYTE charset;
    LONG size;
    COLORREF colour;
  } cases[] = {
      {"single byte", "A", 0, "A", kSong, 134, 200, RGB(0, 0, 0)},
      {"GBK character", "\xB0\xA1", 0, "\xB0\xA1", kSong, 134, 200, 0},
      {"GBK used character, low trail", "\xA1\x40", 0, "\xA1\x40", "R-VN", 134, 200, 0},
      {"GBK user character", "\xAA\xA1", 0, "\xAA\xA1", "R-VN", 134, 200, 0},
      {"GBK user extension", "\xF8\xA1", 0, "\xF8\xA1", "Tormel_GBK", 134, 200, 0},
      {"Corlin", Corlin(2, 0x41, 0x42), 0, "AB", corlinFace, 134, 200, 0},
      {"Corlin without a face name", Corlin(9, 0x41, 0x42), 0, "AB", kSong, 134, 200, 0},
      {"B-library", BLib(0x43, 0x44), 0, "CD", "Lurin_S", 134, 200, 0},
      {"paragraph escape", kPara, 0, "\xAA\xA5", "R-VN", 134, 200, RGB(255, 0, 0)},
      {"CR LF in one line", "\r\n", 0, "\xAA\xA5", "R-VN", 134, 200, RGB(255, 0, 0)},
      {"lone LF in one line", "\n", 0, "\xAA\xA5", "R-VN", 134, 200, RGB(255, 0, 0)},
      {"external font", ExtFont("abc", 0x1234), 0, "\x34\x12", "abc", 2, 200, 0},
      {"external font, high byte 0", ExtFont("abc", 0x41), 0, "A", "abc", 2, 200, 0},
      {"external font, empty name", ExtFont("", 0x41), 0, "A", "", 2, 200, 0},
      {"Mongolian", Mng(0x20), 0, Bytes(mongolian), "Ulvar Plain", 134, 500, 0},
      {"lead byte at the end", "\xB0", 0, "\xB0", kSong, 134, 200, 0},
  };
  // A new field per case keeps one case's formats from carrying into the next.
  for (const Case& c : cases) {
    CQERichEditCtrl f;
    Make(f, c.style);
    f.SetText(c.text);
    EXPECT_EQ(f.Shadow, c.text) << c.what;
    // This is an assertion because the format checks below only mean something once the display
    // bytes are right.
    ASSERT_EQ(f.DisplayBytes(), c.shown) << c.what;
    for (const CHARFORMATA& fmt : f.DisplayFormats()) {
      EXPECT_EQ(Face(fmt), c.face) << c.what;
      EXPECT_EQ(fmt.bCharSet, c.charset) << c.what;
      EXPECT_EQ(fmt.yHeight, c.size) << c.what;
      EXPECT_EQ(fmt.crTextColor, c.colour) << c.what;
      // Neither bold nor auto colour may be set, so `crTextColor` is the colour that actually
      // shows.
      EXPECT_EQ(fmt.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR), 0u) << c.what;
    }
  }
}

// CR, LF and CR LF each show as CR LF, so the 8 Shadow bytes become 10 display bytes, while
// `GetText` returns the breaks unchanged.
TEST_F(Field, LineBreaksInAMultiLineFieldShowAsCrLf) {
  CQERichEditCtrl f;
  Make(f, ES_MULTILINE);
  f.SetText("a\rb\nc\r\nd");
  EXPECT_EQ(f.DisplayBytes(), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(Text(f), "a\rb\nc\r\nd");  // as inserted
}

// Display layout: bytes 0 and 1 are the Mongolian glyph, 2 and 3 the `Corlin` "AB", 4 is "x", and
// 5 is the external font's "A" (high byte 0, so one byte), which is six in all.
TEST_F(Field, CorlinAndExternalFontsTakeTheSizeOfTheRunBeforeThem) {
  field_.SetText(Mng(0x20) + Corlin(2, 0x41, 0x42) + "x" + ExtFont("ab", 0x41));
  const auto& f = field_.DisplayFormats();
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[2].yHeight, 500);  // after the Mongolian run
  EXPECT_EQ(f[4].yHeight, 200);  // after "x"
  EXPECT_EQ(f[5].bCharSet, 2);
  // Reads the same vector again: the charset 2 belongs to the external-font piece only and does
  // not spread to the "x" before it.
  EXPECT_EQ(field_.DisplayFormats()[4].bCharSet, 134);  // the charset 2 is the piece's own
}

// ---- Escapes as the Tessin reader reads them ---------------------------------------------

TEST_F(Field, EscapesAreWhatTheTessinReaderReads) {
  // Byte 5 = 20: no offset on the low byte (U+1820 written as 18 20).
  std::string noOffset = Mng(0x20);
  // Byte 5 and the low byte are both set to 0x20: the letter U+1820 with no offset, where
  // `Mng(0x20)` writes 0x40 as the low byte. Both must show the same glyph.
  noOffset[5] = '\x20';
  noOffset[8] = '\x20';
  // A name length above 31, and a name holding 0: no escape.
  std::string tooLong = "\x0E\xFE\xA0";
  tooLong += std::string(32, 'n') + "\x41\x40\x70\x0F";
  std::string withZero = ExtFont("a?c", 0x41);
  // Overwrites byte 4 with a zero, so the name holds one and the walker must refuse the escape.
  withZero[4] = '\0';
  CQERichEditCtrl shaped;
  Make(shaped, 0);
  shaped.SetText(Mng(0x20));
  field_.SetText(noOffset);
  EXPECT_EQ(field_.DisplayBytes(), shaped.DisplayBytes());
  EXPECT_EQ(Face(field_.DisplayFormats()[0]), "Ulvar Plain");

  // An escape that is refused falls back to a one-byte piece holding the SO byte, and
  // `EscCharNext` steps over that one byte.
  const auto pieces = QEWalkPieces(tooLong, false);
  ASSERT_GT(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].len, 1u);  // the SO alone
  EXPECT_NE(pieces[0].type, QEPIECE_EXTFONT);
  EXPECT_EQ(EscCharNext(tooLong.c_str()), tooLong.c_str() + 1);
  const auto zero = QEWalkPieces(withZero, false);
  EXPECT_NE(zero[0].type, QEPIECE_EXTFONT);
  // Length 0 is a 7-byte escape with an empty name.
  const std::string empty = ExtFont("", 0x1234);
  EXPECT_EQ(EscCharNext(empty.c_str()), empty.c_str() + 7);
}

// No fixture: these are free functions working on byte strings, with no window.
TEST(FieldFunctions, OnePieceWalkerServesTheConversionsAndSteps) {
  // A Mongolian escape whose low byte is 0x0D+0x20 and a B-library escape
  // holding 0D 0A: neither conversion touches them.
  const std::string blib = BLib(0x0D, 0x0A);
  // Piece offsets: "a" at 0, CR LF at 1, the 8-byte B-library escape at 3, the LF at 11, the
  // 8-byte `kPara` at 12, the GBK pair at 20 and the Mongolian escape at 22.
  const std::string text = "a\r\n" + blib + "\n" + kPara + "\xB0\xA1" + Mng(0x0E);
  // CR LF and a lone LF outside escapes each become `kPara`, a `kPara` already there stays, and
  // bytes inside escapes are never read as line breaks.
  const std::string para = CrLfToParaEscape(text);
  EXPECT_EQ(para, "a" + kPara + blib + kPara + kPara + "\xB0\xA1" + Mng(0x0E));
  // The way back turns every `kPara` into CR LF, so the lone LF returns as CR LF: the round trip
  // is not exact.
  EXPECT_EQ(ParaEscapeToCrLf(para), "a\r\n" + blib + "\r\n\r\n\xB0\xA1" + Mng(0x0E));
  // Steps: each piece whole, forward and back.
  std::vector<size_t> starts;
  // Stops at the terminating zero; the text holds no zero bytes, so it walks the whole string.
  for (const char* p = text.c_str(); *p; p = EscCharNext(p)) starts.push_back(static_cast<size_t>(p - text.c_str()));
  EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 3, 11, 12, 20, 22}));
  const char* end = text.c_str() + text.size();
  std::vector<size_t> back;
  // Each step records the start of the piece before `p` at the front, so `back` ends up in
  // ascending order and must equal the forward starts.
  for (const char* p = end; p > text.c_str(); p = EscCharPrev(text.c_str(), p))
    back.insert(back.begin(), static_cast<size_t>(EscCharPrev(text.c_str(), p) - text.c_str()));
  EXPECT_EQ(back, starts);
}

// ---- Edge cases of the field ------------------------------------------------------------------

TEST_F(Field, TypingMongolianIntoAFieldRebuildsItShapedWithItsNeighbours) {
  // Display: two glyph bytes, then "ab"; Shadow: ten escape bytes, then "ab".
  field_.SetText(Mng(0x20) + "ab");
  Caret(2);  // after the Mongolian letter
  // As the model test relies on, this lParam makes `WM_IME_CHAR` insert `Mng(wParam)` in script 0.
  field_.SendMessage(WM_IME_CHAR, 0x21, 0x08000001);
  EXPECT_EQ(field_.Shadow, Mng(0x20) + Mng(0x21) + "ab");
  // Both letters are shaped together, because a letter's glyph can change with its neighbour; the
  // display must hold the pair's glyphs, not the glyph each letter has alone.
  const auto glyphs = ShapeMongolianRun(0, {0x20, 0x21});
  EXPECT_EQ(field_.DisplayBytes().substr(0, 4), Bytes(glyphs[0]) + Bytes(glyphs[1]));
  // After the rebuild the caret stands at the display's end.
  EXPECT_EQ(CaretPos(), static_cast<LONG>(field_.DisplayBytes().size()));
  ExpectAsFresh(field_, "after the Mongolian letter");
}

TEST_F(Field, PastingLettersWithMongolianShowsTheLettersOnce) {
  field_.SetText("xy");
  Caret(1);
  PlatformSetClipboardText("ab" + Mng(0x20));
  Key('V', true);
  EXPECT_EQ(field_.Shadow, "xab" + Mng(0x20) + "y");
  // Shadow keeps the escape whole, while the display shows the letters once and the escape as a
  // single shaped glyph.
  EXPECT_EQ(field_.DisplayBytes(), "xab" + Bytes(ShapeMongolianRun(0, {0x20})[0]) + "y");
  // Typing in the middle after the rebuild goes to the same place in both.
  Caret(2);
  field_.SendMessage(WM_CHAR, 'Q', 1);
  EXPECT_EQ(field_.Shadow, "xaQb" + Mng(0x20) + "y");
  char out[64] = {};
  // `WM_GETTEXT` returns the number of bytes copied, and with 64 bytes of room that is the whole
  // Shadow.
  EXPECT_EQ(field_.SendMessage(WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out)),
            static_cast<LRESULT>(field_.Shadow.size()));
  EXPECT_EQ(std::string(out), field_.Shadow);
  ExpectAsFresh(field_, "after typing");
}

TEST_F(Field, ParagraphMarksAndTextLengths) {
  // In a single-line field an inserted CR LF shows as the paragraph mark's two bytes, yet
  // `GetText` still gives CR LF.
  field_.InsertText("\r\n", TRUE);
  EXPECT_EQ(field_.DisplayBytes(), "\xAA\xA5");
  EXPECT_EQ(Text(field_), "\r\n");
  field_.SetText(kPara);
  // The length reported is Shadow's 8 bytes, while `WM_GETTEXT` copies the converted "\r\n" and
  // returns 2, so the length is an upper bound.
  EXPECT_EQ(field_.SendMessage(WM_GETTEXTLENGTH), 8);
  char out[16];
  EXPECT_EQ(field_.SendMessage(WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out)), 2);
  EXPECT_STREQ(out, "\r\n");
  // Size 0 or no buffer: nothing written, 0.
  out[0] = 'z';
  EXPECT_EQ(field_.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(out)), 0);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(field_.SendMessage(WM_GETTEXT, 16, 0), 0);
}

// Shadow is 1 + 2 + 8 = 11 bytes. The buffer size counts the terminator, so size 4 has room for 3
// bytes and holds "a" and the GBK pair; size 3 would split the pair, so only "a" is copied; size
// 11 leaves 10 bytes, too few for the 8-byte escape starting at offset 3.
TEST_F(Field, GetTextIsCutAtACharacterBoundary) {
  field_.SetText("a\xB0\xA1" + Corlin(2, 0x41, 0x42));
  struct Case {
    WPARAM size;
    std::string got;
  } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xB0\xA1"}, {11, "a\xB0\xA1"}, {12, "a\xB0\xA1" + Corlin(2, 0x41, 0x42)}};
  for (const Case& c : cases) {
    char out[32];
    // Filled with 'z' so that `std::string(out)` shows the terminator really was written, even for
    // size 1.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(field_.SendMessage(WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(out)), static_cast<LRESULT>(c.got.size()))
        << c.size;
    EXPECT_EQ(std::string(out), c.got) << c.size;
  }
}

TEST_F(Field, DeleteAndBackspaceTakeOnePieceFromBoth) {
  // Shadow is 1 + 8 + 2 + 10 = 21 bytes; the display is "a", "AB", the GBK pair and one glyph, 7
  // bytes in all.
  field_.SetText("a" + Corlin(2, 0x41, 0x42) + "\xB0\xA1" + Mng(0x20));
  Caret(0);
  Key(VK_BACK);  // at the start: nothing
  EXPECT_EQ(field_.Shadow, "a" + Corlin(2, 0x41, 0x42) + "\xB0\xA1" + Mng(0x20));
  Caret(static_cast<LONG>(field_.DisplayBytes().size()));
  Key(VK_DELETE);  // at the end: nothing
  EXPECT_EQ(field_.Shadow.size(), 21u);
  Key(VK_BACK);  // the whole Mongolian escape
  EXPECT_EQ(field_.Shadow, "a" + Corlin(2, 0x41, 0x42) + "\xB0\xA1");
  EXPECT_EQ(field_.DisplayBytes(), "aAB\xB0\xA1");
  // Display position 1 lies just before the shown "AB", so a forward delete takes the `Corlin`
  // escape with both of its shown bytes.
  Caret(1);
  Key(VK_DELETE);  // the Corlin escape and its two shown bytes
  EXPECT_EQ(field_.Shadow, "a\xB0\xA1");
  EXPECT_EQ(field_.DisplayBytes(), "a\xB0\xA1");
  ExpectAsFresh(field_, "after the deletes");
}

// In each case the text ends in an unfinished piece, and the typed bytes complete it, so the
// display must be rebuilt as if the joined piece were set fresh.
TEST_F(Field, ASeamThatJoinsBytesRebuildsTheDisplay) {
  struct Case {
    const char* what;
    std::string first, typed, shadow;
    DWORD style;
  } cases[] = {
      {"a lead byte before a byte", "\xB0", "A", "\xB0" "A", 0},
      {"CR before LF, one line", "\r", "\n", "\r\n", 0},
      {"CR before LF, multi-line", "\r", "\n", "\r\n", ES_MULTILINE},
      {"bytes completing an escape", std::string("\x0E\xFF\xF0\xFE\x01", 5), "AB\x0F",
       BLib(0x41, 0x42), 0},
  };
  for (const Case& c : cases) {
    CQERichEditCtrl f;
    Make(f, c.style);
    f.SetText(c.first);
    f.SetSel(-1, -1);
    // The caret is placed explicitly at the display's end through `EM_EXSETSEL`, so the insertion
    // lands after `first`.
    CHARRANGE all{static_cast<LONG>(f.DisplayBytes().size()), static_cast<LONG>(f.DisplayBytes().size())};
    f.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    f.InsertText(c.typed.c_str(), TRUE);
    EXPECT_EQ(f.Shadow, c.shadow) << c.what;
    ExpectAsFresh(f, c.what);
    CHARRANGE r;
    f.GetSel(r);
    // After the rebuild the caret must sit at the end of the new display.
    EXPECT_EQ(r.cpMax, static_cast<LONG>(f.DisplayBytes().size())) << c.what;
  }
}

TEST_F(Field, MarkersShowNothingAndStayWithTheirGlyph) {
  // Find a word whose shaping merges: the pair 0x2A 0x25 gives a form and 0xFFFD.
  const std::vector<WORD> glyphs = ShapeMongolianRun(0, {0x2A, 0x25});
  // The second letter's glyph is the merge marker: it shows no bytes and is drawn by the first
  // letter's glyph.
  ASSERT_EQ(glyphs[1], VKVARY_MERGED_PREV);
  field_.SetText(Mng(0x2A) + Mng(0x25) + "z");
  EXPECT_EQ(field_.DisplayBytes(), Bytes(glyphs[0]) + "z");
  // A caret after the glyph stands after both escapes.
  Caret(2);
  field_.SendMessage(WM_CHAR, 'q', 1);
  EXPECT_EQ(field_.Shadow, Mng(0x2A) + Mng(0x25) + "qz");
  // A selection end inside the glyph moves to its end.
  field_.SetSel(0, 1);
  EXPECT_EQ(field_.GetSelectedShadowText(), Mng(0x2A) + Mng(0x25));
}

TEST_F(Field, ALongMongolianRunShowsTheGlyphsTheShaperGives) {
  std::vector<WORD> codes;
  std::string text;
  for (int i = 0; i < 500; ++i) {
    // `(i * 7) % 0x23` runs through the 35 inner codes 0x20 to 0x42, mixing letters that stay in a
    // word with letters that end one.
    const int inner = 0x20 + (i * 7) % 0x23;
    codes.push_back(static_cast<WORD>(inner));
    text += Mng(inner);
  }
  field_.SetText(text);
  // The run as the field collects it: in-word codes of one script.
  std::string expected;
  size_t i = 0;
  while (i < codes.size()) {
    std::vector<WORD> run;
    while (i < codes.size() && VkCMngIsCharInWord(0, codes[i])) run.push_back(codes[i++]);
    for (WORD g : ShapeMongolianRun(0, run)) {
      // Merge markers show nothing, so they add no bytes.
      if (g != VKVARY_MERGED_NEXT && g != VKVARY_MERGED_PREV) expected += Bytes(g);
    }
    if (i < codes.size()) expected += Bytes(VkCMngVaryFormCodeToDisplayCode(codes[i++]));
  }
  EXPECT_EQ(field_.DisplayBytes(), expected);
  // 204 bytes is a bound the display must go beyond; the check proves that a run this long is
  // shown whole.
  EXPECT_GT(expected.size(), 204u);  // more than a fixed glyph buffer held
}

// ---- Character input ------------------------------------------------------------------------

TEST_F(Field, CharactersAndInputMethodCharacters) {
  // Each step is one message and the bytes it must add to Shadow; `model` adds them up and is
  // compared after every step.
  struct Step {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::string adds;
  } steps[] = {
      {WM_CHAR, 'a', 1, "a"},
      {WM_CHAR, 0xB0, 1, ""},  // a lead byte waits
      {WM_CHAR, 0xA1, 1, "\xB0\xA1"},
      {WM_CHAR, 0xB0, 1, ""},
      {WM_CHAR, 0x31, 1, ""},  // no trail byte: the lead is dropped ...
      {WM_CHAR, 0x20, 1, " "},  // (0x31 is not a trail byte either, but is handled alone)
      {WM_CHAR, 0x07, 1, ""},   // control characters are ignored
      {WM_CHAR, 13, 1, "\r\n"},
      {WM_IME_CHAR, 0xC4E3, 1, "\xC4\xE3"},
      {WM_IME_CHAR, 0x0041, 1, "A"},  // high byte 0: one byte
      {WM_IME_CHAR, 0x0000, 1, ""},
      {WM_IME_CHAR, 0x4142, 0x10000003, Corlin(3, 0x41, 0x42)},
      {WM_IME_CHAR, 0x4142, 0x10000001, ""},  // sub-library outside 02-04
      {WM_IME_CHAR, 0x4142, 0x10000005, ""},
      {WM_IME_CHAR, 0x0030, 0x08000000, ""},  // script outside 01-04
      {WM_IME_CHAR, 0x0030, 0x08000005, ""},
      {WM_IME_CHAR, 0x00B0, 0x08000001, ""},  // low byte above 0xAF
  };
  std::string model;
  for (const Step& s : steps) {
    field_.SendMessage(s.message, s.w, s.l);
    model += s.adds;
    // The 0x31 step inserts the byte alone.
    if (s.message == WM_CHAR && s.w == 0x31) model += "1";
    EXPECT_EQ(field_.Shadow, model) << std::hex << s.w;
  }
  // No lead byte may be left waiting after the last step.
  EXPECT_EQ(field_.PendingLead, 0);
}

TEST_F(Field, ACompositionPostsItsCharactersBack) {
  // The result string is inserted, and the input-method context the field opened must have been
  // released.
  PlatformImmSetResultString(field_.GetSafeHwnd(), "a\xC4\xE3" "b");
  field_.SendMessage(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
  EXPECT_EQ(field_.Shadow, "a\xC4\xE3" "b");
  EXPECT_EQ(PlatformImmContextsInUse(), 0);
  // A composition with no result string adds nothing.
  field_.SendMessage(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  EXPECT_EQ(field_.Shadow, "a\xC4\xE3" "b");
}

TEST_F(Field, ReadOnlyFieldsRefuseEditingAndBeep) {
  CQERichEditCtrl& f = field_;
  f.SetText("abc");
  // Every attempt below is refused while Shadow and the display stay "abc"; the test counts 6
  // beeps over these eight attempts.
  f.ModifyStyle(0, ES_READONLY);
  PlatformScriptedMessageBoxes boxes;
  PlatformSetClipboardText("zz");
  f.SendMessage(WM_CHAR, 'x', 1);
  f.SendMessage(WM_IME_CHAR, 0xC4E3, 1);
  Caret(1);
  Key(VK_DELETE);
  Key(VK_BACK);
  Key('V', true);
  Key('X', true);
  Key(VK_INSERT, false, true);
  Key('Z', true);
  EXPECT_EQ(f.Shadow, "abc");
  EXPECT_EQ(f.DisplayBytes(), "abc");
  EXPECT_EQ(boxes.m_beeps.size(), 6u);
  // Only user editing is refused: a program's `SetText` still works on a read-only field.
  f.SetText("def");  // the program still sets the text
  EXPECT_EQ(f.DisplayBytes(), "def");
}

// ---- Clipboard, drop, text from outside ---------------------------------------------------

TEST_F(Field, ClipboardCarriesTessinTextWithCrLf) {
  field_.SetText("a" + kPara + Mng(0x20) + "b");
  // "a", the two-byte mark, then the glyph at bytes 3 to 4; the end at 4 lies inside the glyph and
  // so takes it whole.
  field_.SetSel(0, 4);  // "a", the mark, the Mongolian glyph
  Key('C', true);
  // The mark goes to the clipboard as CR LF, and the Mongolian letter as its full escape.
  EXPECT_EQ(PlatformClipboardText(), "a\r\n" + Mng(0x20));
  Key('X', true);
  EXPECT_EQ(field_.Shadow, "b");
  ExpectAsFresh(field_, "after the cut");
  Key('V', true);
  // A paste keeps CR LF in Shadow; the single-line display shows it as the mark.
  EXPECT_EQ(field_.Shadow, "a\r\n" + Mng(0x20) + "b");  // CR LF as pasted
  EXPECT_EQ(field_.DisplayBytes().substr(0, 3), "a\xAA\xA5");
  // Nothing selected: a copy beeps and leaves the clipboard alone.
  PlatformScriptedMessageBoxes boxes;
  Caret(0);
  Key('C', true);
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  EXPECT_EQ(PlatformClipboardText(), "a\r\n" + Mng(0x20));
  // A clipboard that does not open changes nothing.
  PlatformFailClipboardOpens(1);
  Key('V', true);
  EXPECT_EQ(field_.Shadow, "a\r\n" + Mng(0x20) + "b");
}

TEST_F(Field, OtherProgramsReadAndGiveMongolianLettersAsUnicode) {
  const std::string zhong = PlatformUtf8ToCodePage("中", 936);
  field_.SetText(Mng(0x2E) + Mng(0x20) + zhong + "b");
  field_.SetSel(0, -1);
  Key('C', true);
  EXPECT_EQ(PlatformClipboardText(), Mng(0x2E) + Mng(0x20) + zhong + "b");
  // The copy also offers Unicode, where each Mongolian escape becomes its letter U+1800 + inner.
  EXPECT_EQ(PlatformClipboardUnicode(), u"\u182E\u1820\u4E2Db");
  // Another program's Unicode text only: Mongolian escapes in the text, the
  // letter's variation selector in its escape.
  PlatformResetClipboard();
  PlatformSetClipboardUnicode(u"a\u1820\u180B\u4E2D");
  field_.SetText("");
  Key('V', true);
  // The Unicode paste makes the letter an escape, and the variation selector that follows it
  // writes 0x2B into byte 6 of that escape in place of the 0x20 `Mng` puts there.
  EXPECT_EQ(field_.Shadow, "a" + std::string(Mng(0x20)).replace(6, 1, "\x2B") + zhong);
}

TEST_F(Field, DisplayGlyphEscapesNeverEnterTheText) {
  const std::string g = Glyph(0xB041);
  field_.SetText("a" + g + "b");
  EXPECT_EQ(field_.Shadow, "ab");
  field_.InsertText((g + "c").c_str(), TRUE);
  // The insertion goes to the caret, which `SetText` leaves at the end.
  EXPECT_EQ(field_.Shadow, "abc");  // at the caret, after the text set
  // `WM_SETTEXT` replaces the whole text; the glyph escape is dropped here too.
  field_.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>((g + "x").c_str()));
  EXPECT_EQ(field_.Shadow, "x");
  PlatformSetClipboardText(g + "y");
  Caret(1);
  Key('V', true);
  EXPECT_EQ(field_.Shadow, "xy");
}

TEST_F(Field, ADropIsRefusedByTheCallback) {
  field_.SetText("ab");
  // The drop is refused and the display keeps "ab".
  EXPECT_FALSE(PlatformDropText(field_.GetSafeHwnd(), "zz", 1));
  EXPECT_EQ(field_.DisplayBytes(), "ab");
  IRichEditOleCallback* cb = field_.GetOLECallback();
  ASSERT_NE(cb, nullptr);
  void* unknown = nullptr;
  EXPECT_EQ(cb->QueryInterface(IID_IUnknown, &unknown), S_OK);
  // Releases the reference that the successful `QueryInterface` added.
  cb->Release();
  void* other = nullptr;
  EXPECT_EQ(cb->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(cb->GetNewStorage(nullptr), E_NOTIMPL);
  EXPECT_EQ(cb->GetContextMenu(0, nullptr, nullptr, nullptr), E_NOTIMPL);
}

// ---- The model test ----------------------------------------------------------------------------

TEST_F(Field, RandomOperationsKeepShadowAndDisplayParallel) {
  // A fixed seed makes every step, and any failure, repeat in the same way on each run.
  std::mt19937 rng(27);
  // Gives 0 to n - 1; n must be at least 1, and `shown + 1` always is.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Picks one of 11 kinds of piece, including breaks, escapes that hold CR LF bytes, and an
  // unknown 8-byte escape.
  auto randomPiece = [&]() -> std::string {
    switch (pick(11)) {
      case 0: return std::string(1, static_cast<char>('a' + pick(26)));
      case 1: return "\xB0\xA1";
      case 2: return "\xA1\xA2";
      case 3: return "\xF8\xA3";
      case 4: return Mng(0x20 + pick(0x23), pick(2));
      case 5: return Corlin(2 + pick(4), 0x41 + pick(3), 0x42);
      case 6: return BLib(0x0D, 0x0A);
      case 7: return kPara;
      case 8: return ExtFont(pick(2) ? "ab" : "", 0x41 + pick(0x300));
      case 9: return pick(2) ? "\r\n" : (pick(2) ? "\r" : "\n");
      default: return std::string("\x0E\xFF\xF0\x33\x01\x41\x42\x0F", 8);  // an unknown 8-byte escape
    }
  };
  // The same walk runs for a single-line field and for a multi-line one.
  for (DWORD style : {DWORD(0), DWORD(ES_MULTILINE)}) {
    CQERichEditCtrl f;
    Make(f, style);
    // Keys must reach this field, not the fixture's.
    target_ = &f;
    PlatformScriptedMessageBoxes boxes;
    std::string model;
    for (int step = 0; step < 300; ++step) {
      const LONG shown = static_cast<LONG>(f.DisplayBytes().size());
      // Two display positions, ordered, make any selection up to the end, including an empty one.
      const LONG a = pick(shown + 1), b = pick(shown + 1);
      f.SetSel(std::min(a, b), std::max(a, b));
      std::string before, after;
      // Shadow split around the selection; when before plus after is as long as the model, nothing
      // is selected.
      f.SplitShadow(before, after);
      // One step in about twenty is read-only, and typing, pasting, cutting and deleting are then
      // refused.
      const bool readOnly = pick(20) == 0;
      f.ModifyStyle(ES_READONLY, readOnly ? ES_READONLY : 0);
      const int op = pick(9);
      std::string inserted;
      bool replaces = !readOnly;
      switch (op) {
        case 0: {
          const char c = static_cast<char>('A' + pick(26));
          f.SendMessage(WM_CHAR, static_cast<BYTE>(c), 1);
          inserted.assign(1, c);
          break;
        }
        case 1:
          f.SendMessage(WM_CHAR, 0xC4, 1);
          f.SendMessage(WM_CHAR, 0xE3, 1);
          inserted = "\xC4\xE3";
          break;
        case 2: {
          const int inner = 0x20 + pick(0x23);
          f.SendMessage(WM_IME_CHAR, static_cast<WPARAM>(inner), 0x08000001);
          inserted = Mng(inner);
          break;
        }
        case 3:
          f.SendMessage(WM_IME_CHAR, 0x4142, 0x10000002);
          inserted = Corlin(2, 0x41, 0x42);
          break;
        case 4: {
          std::string t;
          for (int n = pick(6); n >= 0; --n) t += randomPiece();
          f.InsertText(t.c_str(), TRUE);
          inserted = t;
          // `InsertText` changes a read-only field too, so this step always replaces the
          // selection.
          replaces = true;  // the program's insertion is no typing
          break;
        }
        case 5: {
          std::string t = randomPiece() + randomPiece();
          PlatformSetClipboardText(t);
          Key('V', true);
          inserted = t;
          break;
        }
        case 6:
          Key('X', true);
          // With nothing selected the cut only beeps, so the model stays as it is.
          if (before.size() + after.size() == model.size()) replaces = false;  // nothing selected: only a beep
          break;
        case 7:
        case 8: {
          const bool forward = op == 7;
          Key(forward ? VK_DELETE : VK_BACK);
          if (readOnly) break;
          if (before.size() + after.size() == model.size()) {
            // Nothing selected: one piece goes.
            const auto pieces = QEWalkPieces(model, style != 0);
            for (const QEPiece& p : pieces) {
              if (forward && p.pos == before.size()) after = model.substr(p.pos + p.len);
              if (!forward && p.pos + p.len == before.size()) before = model.substr(0, p.pos);
            }
          }
          break;
        }
      }
      if (replaces) {
        std::string t;
        for (const QEPiece& p : QEWalkPieces(inserted, true)) {
          // Glyph escapes never enter the text, so the model drops them from what was inserted.
          if (p.type != QEPIECE_GLYPH) t.append(inserted, p.pos, p.len);
        }
        if (op != 6 || !readOnly) model = before + t + after;
      }
      // Read-only is cleared before the checks, so it cannot affect `GetText` or the next step.
      f.ModifyStyle(ES_READONLY, 0);
      std::string text;
      f.GetText(text);
      ASSERT_EQ(f.Shadow, model) << "step " << step << " op " << op;
      // `GetText` must equal the model with every paragraph escape turned into CR LF.
      ASSERT_EQ(text, ParaEscapeToCrLf(model));
      ExpectAsFresh(f, "step " + std::to_string(step) + " op " + std::to_string(op));
      // `ASSERT` inside `ExpectAsFresh` returns only from that helper; stopping here keeps later
      // steps from running on a field already out of step with the model.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
