// The escaped-text rich edit field.
#include "kesmo/QERichEditCtrl.h"

#include <algorithm>
#include <cstring>

#include "halvex/Halvex.h"
#include "kesmo/TextExchange.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/imm.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "quorvik/quorvik.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

// SO and SI open and close every escape that classify recognises; a piece that starts with SO but
// fits none of its escape rules falls through to the later rules and ends up a one-byte piece.
const BYTE SO = 0x0E;
const BYTE SI = 0x0F;
// This is the escape that CrLfToParaEscape writes for each line break and ParaEscapeToCrLf turns
// back into CRLF. Its fourth byte is the kind byte that classify maps to RUNKIND_PARAGRAPH.
const char kParagraphEscape[] = "\x0E\xFF\xF0\xFD\x01\xFF\xFF\x0F";
// A paragraph piece shows these two bytes in place of its escape or line break, so it takes two
// display positions.
const char kParagraphGlyph[] = "\xAA\xA5";

// The name is converted once, on the first call, and then reused. It is the default face for text
// runs and the fallback face for Corlin pieces.
const std::string& songFace() {
  static const std::string face = PlatformUtf8ToCodePage("宋体", 936);
  return face;
}

// Reads the byte unsigned, so tests against 0x80 and above hold where char is signed.
BYTE at(const std::string& t, size_t i) { return static_cast<BYTE>(t[i]); }

// Classifies the piece at `pos` (the first rule that fits).
QEPiece classify(const std::string& t, size_t pos, bool multiLine, CVkExtFontTable& fonts) {
  QEPiece p;
  p.pos = pos;
  // The default length of 1 makes any byte that no rule takes a one-byte piece, so every walk
  // advances.
  p.len = 1;
  const size_t avail = t.size() - pos;
  const BYTE b = at(t, pos);
  if (b == SO) {
    // A glyph escape is SO, 0xFD, seven bytes and SI, 10 bytes in all. It gets no shown bytes, so
    // it takes no display positions.
    if (avail >= 10 && at(t, pos + 1) == 0xFD && at(t, pos + 9) == SI) {
      p.type = QEPIECE_GLYPH;
      p.len = 10;
      return p;
    }
    // External-font and Mongolian escapes are what the Tessin reader reads
    // as such, so that the field shows what a search of its text reads.
    tagVkCode cell{};
    // Stays 1 unless the reader reports more, so an escape it cannot read costs only the SO byte.
    int consumed = 1;
    VkCodeReadFromText(VKTEXT_DEFAULT, t.data(), static_cast<int>(t.size()), static_cast<int>(pos), cell, consumed,
                       &fonts);
    if (cell.Type == VKCODE_EXTFONT) {
      p.type = QEPIECE_EXTFONT;
      p.kind = RUNKIND_EXTFONT;
      p.len = static_cast<size_t>(consumed);
      p.face = fonts.GetExtFont(cell.SubType);
      p.code = cell.Code;
      // Low byte first, and the high byte only when it is non-zero: code 0x0041 shows one byte,
      // and code 0x4241 shows 0x41 then 0x42.
      p.shown.push_back(static_cast<char>(cell.Code & 0xFF));
      if (cell.Code >> 8) p.shown.push_back(static_cast<char>(cell.Code >> 8));
      return p;
    }
    // Any SO whose eighth byte is SI is an 8-byte escape. A kind byte other than the three listed
    // gives -1, which InsertPieces replaces with the previous piece's kind. Only paragraph escapes
    // show the glyph; the others show their bytes 5 and 6.
    if (avail >= 8 && at(t, pos + 7) == SI) {
      p.type = QEPIECE_ESCAPE8;
      p.len = 8;
      const BYTE kind = at(t, pos + 3);
      p.kind = kind == 0xFF ? RUNKIND_CORLIN : kind == 0xFE ? RUNKIND_BLIB : kind == 0xFD ? RUNKIND_PARAGRAPH : -1;
      p.script = at(t, pos + 4) - 1;  // a Corlin piece's font index
      p.shown = p.kind == RUNKIND_PARAGRAPH ? std::string(kParagraphGlyph) : t.substr(pos + 5, 2);
      return p;
    }
    // Only a 10-byte Mongolian read counts. Its shown bytes stay empty until shapePieces fills
    // them.
    if (cell.Type == VKCODE_MONGOLIAN && consumed == 10) {
      p.type = QEPIECE_MONGOLIAN;
      p.kind = RUNKIND_MONGOLIAN;
      p.len = 10;
      p.script = cell.Script;
      p.code = cell.Code;
      return p;
    }
  }
  // A high byte with one more byte after it makes a pair, whatever that second byte is. A lone
  // high byte at the very end falls through to the one-byte rule.
  if ((b & 0x80) && avail >= 2) {
    p.type = QEPIECE_DOUBLE;
    p.len = 2;
    const int code = b << 8 | at(t, pos + 1);
    p.kind = IsUsedGBKStandardSymbol(code) || IsGBKUsedChar(code) ? RUNKIND_GBKSYMBOL
             : IsGBKExtendCharForUser(code)                      ? RUNKIND_GBKUSER
                                                                 : RUNKIND_TEXT;
    p.shown = t.substr(pos, 2);
    return p;
  }
  if (b == '\r' || b == '\n') {
    p.type = QEPIECE_BREAK;
    // CR LF is one 2-byte piece; a lone CR or a lone LF is a 1-byte piece. A single-line field
    // shows each break as the paragraph glyph.
    p.len = b == '\r' && avail >= 2 && at(t, pos + 1) == '\n' ? 2 : 1;
    p.kind = multiLine ? RUNKIND_BREAK : RUNKIND_PARAGRAPH;
    p.shown = multiLine ? "\r\n" : kParagraphGlyph;
    return p;
  }
  p.shown.assign(1, static_cast<char>(b));
  return p;
}

// The pieces of `t` without shaping.
std::vector<QEPiece> rawPieces(const std::string& t, bool multiLine) {
  CVkExtFontTable fonts;  // a fresh table for each walk
  std::vector<QEPiece> pieces;
  // Each step advances by the piece's length, which is at least 1, so the pieces tile the text in
  // order with no gap or overlap.
  for (size_t pos = 0; pos < t.size();) {
    pieces.push_back(classify(t, pos, multiLine, fonts));
    pos += pieces.back().len;
  }
  return pieces;
}

void putDisplayCode(QEPiece& p, WORD display) {
  // A merged code leaves its piece with no shown bytes, so it takes no display position. Its bind
  // tells shadowByteAt which neighbour it belongs with. Other display codes show their high byte
  // first.
  p.shown.clear();
  if (display == VKVARY_MERGED_NEXT) {
    p.bind = 1;
  } else if (display == VKVARY_MERGED_PREV) {
    p.bind = -1;
  } else {
    p.shown.push_back(static_cast<char>(display >> 8));
    p.shown.push_back(static_cast<char>(display & 0xFF));
  }
}

// A display code that is never 0: the nominal form of the low byte instead.
WORD displayOf(WORD vary, WORD code) {
  WORD d = VkCMngVaryFormCodeToDisplayCode(vary);
  // Falls back to the nominal form of the low byte when the form code has no display code.
  if (d == 0) d = VkCMngVaryFormCodeToDisplayCode(code & 0xFF);
  return d;
}

// Gives each Mongolian piece its glyph: runs of consecutive Mongolian
// escapes of one script whose codes are in-word are shaped together; a
// code that is not in-word ends its run and shows its nominal form.
void shapePieces(std::vector<QEPiece>& pieces) {
  for (size_t i = 0; i < pieces.size();) {
    if (pieces[i].type != QEPIECE_MONGOLIAN) {
      ++i;
      continue;
    }
    // A run takes the consecutive Mongolian pieces of one script that are in-word. If the first
    // piece is not in-word, the run is empty and only the step at 310 moves past it, which keeps
    // the loop advancing.
    const int script = pieces[i].script;
    std::vector<WORD> codes;
    size_t j = i;
    while (j < pieces.size() && pieces[j].type == QEPIECE_MONGOLIAN && pieces[j].script == script &&
           VkCMngIsCharInWord(script, pieces[j].code)) {
      codes.push_back(pieces[j].code);
      ++j;
    }
    const std::vector<WORD> glyphs = ShapeMongolianRun(script, codes);
    // ShapeMongolianRun returns one glyph per code in every path, so k never runs past the run.
    for (size_t k = 0; k < glyphs.size(); ++k) putDisplayCode(pieces[i + k], glyphs[k]);
    // Only the one piece right after the run, when it has the same script and is therefore not
    // in-word, gets its nominal form here. A piece of another script starts the next outer pass.
    if (j < pieces.size() && pieces[j].type == QEPIECE_MONGOLIAN && pieces[j].script == script) {
      putDisplayCode(pieces[j], displayOf(pieces[j].code, pieces[j].code));
      ++j;
    }
    i = j;
  }
}

// Display width of the pieces before byte `offset` (a piece boundary).
LONG displayPos(const std::vector<QEPiece>& pieces, size_t offset) {
  LONG d = 0;
  for (const QEPiece& p : pieces) {
    // Adds the shown width of each piece that ends at or before the offset. For pieces 'a' (1) and
    // a pair (2), offset 3 gives 3. Glyph escapes and merged codes add 0.
    if (p.pos + p.len > offset) break;
    d += static_cast<LONG>(p.shown.size());
  }
  return d;
}

// The Shadow byte of display position `target`: units (a glyph with the
// markers it draws) are taken whole while they start before the target, so
// a position inside one moves to its end.
size_t shadowByteAt(const std::vector<QEPiece>& pieces, LONG target) {
  LONG d = 0;
  size_t i = 0;
  // Example with shown widths 2, 0 (bind -1) and 1, and target 1: the first unit takes pieces 0
  // and 1, so d becomes 2 and the result is the start of piece 2. A target of 0 or less gives the
  // first piece's start. A target past the end gives the text's length.
  while (i < pieces.size() && d < target) {
    // One unit.
    do {
      d += static_cast<LONG>(pieces[i].shown.size());
      ++i;
    } while (i < pieces.size() && (pieces[i].bind == -1 || pieces[i - 1].bind == 1));
  }
  return i < pieces.size() ? pieces[i].pos : (pieces.empty() ? 0 : pieces.back().pos + pieces.back().len);
}

bool isBoundary(const std::vector<QEPiece>& pieces, size_t offset) {
  // Offset 0 is always a boundary. Otherwise a piece must start or end there; the scan stops at
  // the first piece past the offset because pieces are in order.
  if (offset == 0) return true;
  for (const QEPiece& p : pieces) {
    if (p.pos == offset || p.pos + p.len == offset) return true;
    if (p.pos > offset) return false;
  }
  return false;
}

bool mongolianAt(const std::vector<QEPiece>& pieces, size_t from, size_t to) {
  for (const QEPiece& p : pieces) {
    // Half-open overlap of the piece with [from, to). An empty range at a piece's start does not
    // count.
    if (p.type == QEPIECE_MONGOLIAN && p.pos < to && p.pos + p.len > from) return true;
  }
  return false;
}

// The Mongolian piece ending at or starting at `offset`.
bool mongolianNextTo(const std::vector<QEPiece>& pieces, size_t offset) {
  for (const QEPiece& p : pieces) {
    if (p.type == QEPIECE_MONGOLIAN && (p.pos + p.len == offset || p.pos == offset)) return true;
  }
  return false;
}

// Display-glyph escapes never enter the field's text.
std::string dropGlyphEscapes(const std::string& t) {
  std::string out;
  // Walked as multi-line so that breaks pass through as their own bytes.
  for (const QEPiece& p : rawPieces(t, true)) {
    if (p.type != QEPIECE_GLYPH) out.append(t, p.pos, p.len);
  }
  return out;
}

CHARFORMATA runFormat(const CHARFORMATA& base, int kind, LONG size, const std::string& face) {
  CHARFORMATA f = base;
  f.cbSize = sizeof f;
  // Sets bold, size, colour, face and charset. Paragraph runs are red and all others black. Corlin
  // and external-font runs take the size passed in; the other kinds get fixed heights.
  f.dwMask = CFM_BOLD | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET;
  f.dwEffects = 0;
  f.crTextColor = kind == RUNKIND_PARAGRAPH ? RGB(255, 0, 0) : RGB(0, 0, 0);
  f.bCharSet = kind == RUNKIND_EXTFONT ? 2 : 134;
  f.yHeight = kind == RUNKIND_MONGOLIAN ? 500 : (kind == RUNKIND_CORLIN || kind == RUNKIND_EXTFONT) ? size : 200;
  std::memset(f.szFaceName, 0, sizeof f.szFaceName);
  // The face is cut to fit, and the zeroed array keeps its terminator.
  std::memcpy(f.szFaceName, face.data(), std::min(face.size(), sizeof f.szFaceName - 1));
  return f;
}


}  // namespace

// ---- Module functions -------------------------------------------------------------------

std::string QEPieceFace(const QEPiece& p) {
  // The face depends only on the piece's kind, except for external-font pieces, which use their
  // own face, and Corlin pieces, which look up a face by their font index and fall back to
  // songFace when the lookup does not return 1.
  switch (p.kind) {
    case RUNKIND_GBKSYMBOL:
    case RUNKIND_PARAGRAPH: return "R-VN";
    case RUNKIND_BLIB: return "Lurin_S";
    case RUNKIND_GBKUSER: return "Tormel_GBK";
    case RUNKIND_MONGOLIAN: return "Ulvar Plain";
    case RUNKIND_EXTFONT: return p.face;
    case RUNKIND_CORLIN: {
      char name[HALVEX_FONTNAME_SIZE] = {};
      if (CBrevanCharSetFontNumToDisFontName(4, p.script, name) == 1) return name;
      return songFace();
    }
    default: return songFace();
  }
}

std::vector<QEPiece> QEWalkPieces(const std::string& text, bool multiLine) {
  // Shaping changes the shown bytes of Mongolian pieces, so every display position is measured on
  // shaped pieces.
  std::vector<QEPiece> pieces = rawPieces(text, multiLine);
  shapePieces(pieces);
  return pieces;
}

std::vector<WORD> ShapeMongolianRun(int script, const std::vector<WORD>& codes) {
  std::vector<WORD> glyphs;
  // Returns exactly one glyph per code, and nothing for an empty run.
  if (codes.empty()) return glyphs;
  // The buffers grow with the run.
  std::vector<WORD> vary(codes.size());
  std::vector<int> index(codes.size());
  int count = 0;
  // If the library call fails or returns a different count, every code shows its nominal form
  // instead.
  if (!VkCMngWordVary(script, codes.data(), static_cast<int>(codes.size()), 1, 0, vary.data(), &count,
                      index.data()) ||
      count != static_cast<int>(codes.size())) {
    for (WORD c : codes) glyphs.push_back(displayOf(c, c));
    return glyphs;
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    const WORD v = vary[i];
    // Merged markers pass through unchanged so putDisplayCode can bind them. A hidden form shows
    // the code's own nominal form.
    if (v == VKVARY_MERGED_NEXT || v == VKVARY_MERGED_PREV)
      glyphs.push_back(v);
    else if (v == VKVARY_HIDDEN)
      glyphs.push_back(displayOf(codes[i], codes[i]));
    else
      glyphs.push_back(displayOf(v, codes[i]));
  }
  return glyphs;
}

const char* EscCharNext(const char* p) {
  // Stays put at null or at the terminator. Otherwise it moves forward by the length of the one
  // piece at p, read in multi-line mode.
  if (p == nullptr || *p == 0) return p;
  const std::string t(p);
  CVkExtFontTable fonts;
  return p + classify(t, 0, true, fonts).len;
}

const char* EscCharPrev(const char* start, const char* p) {
  if (start == nullptr || p == nullptr || p <= start) return start;
  // Pieces can only be found by walking from the front, so the prefix up to p is walked and the
  // start of its last piece is returned. A p at or before start gives start.
  const std::string t(start, static_cast<size_t>(p - start));
  const std::vector<QEPiece> pieces = rawPieces(t, true);
  return pieces.empty() ? start : start + pieces.back().pos;
}

std::string CrLfToParaEscape(const std::string& text) {
  std::string out;
  // Every break piece becomes the 8-byte escape: CR LF, a lone CR or a lone LF. Taken back through
  // ParaEscapeToCrLf, each of these returns as CR LF.
  for (const QEPiece& p : rawPieces(text, true)) {
    if (p.type == QEPIECE_BREAK)
      out.append(kParagraphEscape, 8);
    else
      out.append(text, p.pos, p.len);
  }
  return out;
}

std::string ParaEscapeToCrLf(const std::string& text) {
  std::string out;
  for (const QEPiece& p : rawPieces(text, true)) {
    // Only 8-byte paragraph escapes change. The walk is multi-line, so existing CR LF bytes pass
    // through as they are.
    if (p.type == QEPIECE_ESCAPE8 && p.kind == RUNKIND_PARAGRAPH)
      out += "\r\n";
    else
      out.append(text, p.pos, p.len);
  }
  return out;
}

// ---- The field --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CQERichEditCtrl, CRichEditCtrl)

BEGIN_MESSAGE_MAP(CQERichEditCtrl, CRichEditCtrl)
  ON_MESSAGE(WM_CREATE, OnCreateField)
  ON_MESSAGE(WM_CHAR, OnCharField)
  ON_MESSAGE(WM_IME_CHAR, OnImeChar)
  ON_MESSAGE(WM_IME_COMPOSITION, OnImeComposition)
  ON_MESSAGE(WM_SETTEXT, OnSetTextField)
  ON_MESSAGE(WM_GETTEXT, OnGetTextField)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLengthField)
END_MESSAGE_MAP()

CQERichEditCtrl::CQERichEditCtrl() = default;
CQERichEditCtrl::~CQERichEditCtrl() {
  // The window lets go of the callback before the part goes.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CQERichEditCtrl::SetText(const std::string& text) {
  // Selects all and empties the display before Shadow is cleared, so the two start out matching.
  SetSel(0, -1);
  SendMessage(WM_CLEAR);
  ReplaceSel("", FALSE);  // a read-only window keeps its text through WM_CLEAR
  Shadow.clear();
  SetSel(0, 0);
  // The caret is at 0 and Shadow is empty, so InsertText replaces nothing and builds Shadow and
  // the display from the whole text. This step is not undoable.
  InsertText(text.c_str(), FALSE);
}

// Shadow keeps paragraph escapes; callers receive them as CR LF.
void CQERichEditCtrl::GetText(std::string& out) const { out = ParaEscapeToCrLf(Shadow); }

void CQERichEditCtrl::SelectionBytes(size_t& from, size_t& to) {
  CHARRANGE r;
  GetSel(r);
  const std::vector<QEPiece> pieces = QEWalkPieces(Shadow, IsMultiLine());
  // Display positions become Shadow bytes. An end that falls inside a unit moves to the unit's
  // end, and to is never less than from.
  from = shadowByteAt(pieces, r.cpMin);
  to = std::max(from, shadowByteAt(pieces, r.cpMax));
}

void CQERichEditCtrl::SplitShadow(std::string& before, std::string& after) {
  size_t from, to;
  SelectionBytes(from, to);
  before = Shadow.substr(0, from);
  after = Shadow.substr(to);
}

std::string CQERichEditCtrl::GetSelectedShadowText() {
  size_t from, to;
  SelectionBytes(from, to);
  return ParaEscapeToCrLf(Shadow.substr(from, to - from));
}

void CQERichEditCtrl::InsertText(const char* text, BOOL canUndo) {
  size_t from, to;
  // Glyph escapes in the new text are dropped before it enters Shadow.
  SelectionBytes(from, to);
  ReplaceShadowRange(from, to, dropGlyphEscapes(text ? text : ""), canUndo);
}

void CQERichEditCtrl::ReplaceShadowRange(size_t from, size_t to, const std::string& text, BOOL canUndo) {
  const bool multiLine = IsMultiLine();
  const std::vector<QEPiece> old = QEWalkPieces(Shadow, multiLine);
  // Display positions are taken from the old pieces before Shadow changes, because the display
  // still shows them.
  const LONG dFrom = displayPos(old, from), dTo = displayPos(old, to);
  const bool removesMongolian = mongolianAt(old, from, to);
  const std::string before = Shadow.substr(0, from), after = Shadow.substr(to);
  const std::string next = before + text + after;
  const std::vector<QEPiece> pieces = QEWalkPieces(next, multiLine);
  const size_t end = from + text.size();
  const bool textHasMongolian = mongolianAt(pieces, from, end);
  // Inserted Mongolian with any text around it is shaped together with its neighbours, so the
  // whole display is redrawn.
  const bool partRebuild = textHasMongolian && !(before.empty() && after.empty());
  // Shaping depends on the neighbours, and a seam that is no piece boundary
  // of the new text joins bytes into another piece: the display is rebuilt.
  const bool rebuild = partRebuild || removesMongolian || !isBoundary(pieces, from) || !isBoundary(pieces, end) ||
                       mongolianNextTo(pieces, from) || mongolianNextTo(pieces, end);
  Shadow = next;
  // Example: Shadow "ab" with "c" inserted at byte 1. There is no Mongolian, and bytes 1 and 2 of
  // "acb" are boundaries, so only display range 1..1 gets the new pieces.
  if (!rebuild) {
    SetSel(dFrom, dTo);
    InsertPieces(text, canUndo);
    return;
  }
  SetSel(0, -1);
  SendMessage(WM_CLEAR);
  ReplaceSel("", FALSE);
  SetSel(0, 0);
  InsertPieces(Shadow, FALSE);
  // After a part rebuild the caret goes to the end of the display. After any other rebuild it goes
  // right after the inserted text.
  const LONG caret = partRebuild ? static_cast<LONG>(DisplayBytes().size()) : displayPos(pieces, end);
  SetSel(caret, caret);
}

void CQERichEditCtrl::InsertPieces(const std::string& text, BOOL canUndo) {
  CHARFORMATA base{};
  GetSelectionCharFormat(base);
  LONG size = base.yHeight;
  // Consecutive pieces of one kind are inserted as one run with one format. The walk starts with
  // an open, empty run of break kind.
  bool open = true;
  int runKind = RUNKIND_BREAK;
  std::string runText;
  std::string runFace = songFace();
  int previous = RUNKIND_BREAK;
  auto close = [&]() {
    CHARFORMATA f = runFormat(base, runKind, size, runFace);
    SetSelectionCharFormat(f);
    ReplaceSel(runText.c_str(), canUndo);
    // The next run's size is the height of the run just inserted, so a Corlin run right after a
    // plain text run gets that run's height.
    size = f.yHeight;
    open = false;
  };
  for (const QEPiece& p : QEWalkPieces(text, IsMultiLine())) {
    // A piece of unknown kind (-1) takes the kind of the piece before it.
    const int kind = p.kind < 0 ? previous : p.kind;
    previous = kind;
    QEPiece shownAs = p;
    shownAs.kind = kind;
    // The face of Corlin and external-font pieces depends on each piece, so each of them is
    // inserted as a run of its own.
    if (kind == RUNKIND_CORLIN || kind == RUNKIND_EXTFONT) {
      if (open) close();
      runKind = kind;
      runText = p.shown;
      runFace = QEPieceFace(shownAs);
      close();
      continue;
    }
    // A break joins whatever run is open rather than starting one.
    if (open && (kind == runKind || kind == RUNKIND_BREAK)) {
      runText += p.shown;
    } else {
      if (open) close();
      open = true;
      runKind = kind;
      runText = p.shown;
      runFace = QEPieceFace(shownAs);
    }
  }
  if (open) close();
}

void CQERichEditCtrl::ShadowDeleteForward() {
  size_t from, to;
  SelectionBytes(from, to);
  // With a collapsed selection, the piece that starts at the caret is removed. If no piece starts
  // there, to stays equal to from and no bytes are removed.
  if (from == to) {
    if (to >= Shadow.size()) return;
    const std::vector<QEPiece> pieces = QEWalkPieces(Shadow, IsMultiLine());
    for (const QEPiece& p : pieces) {
      if (p.pos == from) to = from + p.len;
    }
  }
  ReplaceShadowRange(from, to, "", TRUE);
}

void CQERichEditCtrl::ShadowDeleteBackward() {
  size_t from, to;
  SelectionBytes(from, to);
  // With a collapsed selection, the piece that ends at the caret is removed. At byte 0 there is
  // nothing before the caret.
  if (from == to) {
    if (from == 0) return;
    const std::vector<QEPiece> pieces = QEWalkPieces(Shadow, IsMultiLine());
    for (const QEPiece& p : pieces) {
      if (p.pos + p.len == to) from = p.pos;
    }
  }
  ReplaceShadowRange(from, to, "", TRUE);
}

void CQERichEditCtrl::CopyShadowText() {
  const std::string text = GetSelectedShadowText();
  // An empty selection only beeps.
  if (text.empty()) {
    MessageBeep(static_cast<UINT>(-1));
    return;
  }
  if (!OpenClipboard(GetSafeHwnd())) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (block != nullptr) {
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // The clipboard owns the block only once SetClipboardData succeeds, so the block is freed on
    // failure. The Unicode form is added only after the CF_TEXT form was placed.
    if (SetClipboardData(CF_TEXT, block) == nullptr) {
      GlobalFree(block);
    } else if (HGLOBAL units = TessinToUnicodeBlock(text.data(), text.size())) {
      // After the bytes, the same text as other programs read it.
      if (SetClipboardData(CF_UNICODETEXT, units) == nullptr) GlobalFree(units);
    }
  }
  CloseClipboard();
}

void CQERichEditCtrl::PasteShadowText() {
  if (!OpenClipboard(GetSafeHwnd())) return;
  std::string text;
  bool read = false;
  if (ClipboardTextMadeIn() == CF_UNICODETEXT) {
    // Another program's text.
    read = UnicodeBlockToTessin(::GetClipboardData(CF_UNICODETEXT), text);
  } else if (HANDLE block = IsClipboardFormatAvailable(CF_TEXT) ? ::GetClipboardData(CF_TEXT) : nullptr) {
    // Read within the block, whether or not it holds a terminator.
    const char* p = static_cast<const char*>(GlobalLock(block));
    if (p != nullptr) {
      // strnlen keeps the read inside the block's size.
      text.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
      read = true;
    }
  }
  if (read) {
    // The first call removes the selection; the second inserts at the collapsed point. Neither
    // step is undoable.
    InsertText("", FALSE);
    InsertText(text.c_str(), FALSE);
  }
  CloseClipboard();
}

BOOL CQERichEditCtrl::PreTranslateMessage(MSG* msg) {
  // Only key presses aimed at this window are taken here. Returning TRUE keeps each handled key
  // from reaching the window.
  if (msg == nullptr || msg->message != WM_KEYDOWN || msg->hwnd != GetSafeHwnd())
    return CRichEditCtrl::PreTranslateMessage(msg);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
  const UINT key = static_cast<UINT>(msg->wParam);
  const bool readOnly = IsReadOnly();
  auto beep = []() { MessageBeep(static_cast<UINT>(-1)); };
  // Paste keys go through Shadow, and in a read-only field they only beep.
  if ((ctrl && key == 'V') || (shift && key == VK_INSERT)) {
    if (readOnly) beep();
    else PasteShadowText();
    return TRUE;
  }
  // Copying is allowed in a read-only field too.
  if (ctrl && (key == 'C' || key == VK_INSERT)) {
    CopyShadowText();
    return TRUE;
  }
  if ((shift && key == VK_DELETE) || (ctrl && key == 'X')) {
    if (readOnly) {
      beep();
    } else {
      CopyShadowText();
      InsertText("", FALSE);
    }
    return TRUE;
  }
  // Ctrl+Delete and Ctrl+Z are refused with a beep.
  if (ctrl && (key == VK_DELETE || key == 'Z')) {
    beep();
    return TRUE;
  }
  if (!ctrl && !shift && !alt && (key == VK_DELETE || key == VK_BACK)) {
    // Done here, piece by piece: the window would delete one code-page
    // character, half of an escape's shown bytes.
    if (readOnly) beep();
    else if (key == VK_DELETE) ShadowDeleteForward();
    else ShadowDeleteBackward();
    // Handled keys return TRUE, so the window never deletes by itself.
    return TRUE;
  }
  return CRichEditCtrl::PreTranslateMessage(msg);
}

LRESULT CQERichEditCtrl::OnCreateField(WPARAM, LPARAM) {
  // The callback is set only after default creation has succeeded.
  const LRESULT result = Default();
  if (result == -1) return -1;
  SetOLECallback(&m_xRichEditOleCallback);
  return result;
}

LRESULT CQERichEditCtrl::OnCharField(WPARAM wParam, LPARAM) {
  if (IsReadOnly()) return 0;
  const BYTE c = static_cast<BYTE>(wParam & 0xFF);
  std::string text;
  // A double-byte character arrives as two WM_CHAR messages. Example: 0xB0 then 0xA1 inserts the
  // pair, while 0xB0 then 'a' drops 0xB0 and inserts 'a'.
  if (PendingLead != 0) {
    const BYTE lead = PendingLead;
    PendingLead = 0;
    // Only a trail byte completes the pair; anything else drops the lead
    // and is handled alone.
    if (PlatformIsGbkTrailByte(c)) {
      text.push_back(static_cast<char>(lead));
      text.push_back(static_cast<char>(c));
      InsertText(text.c_str(), TRUE);
      return 0;
    }
  }
  // A high byte, including one that ends a pending lead without completing it, is kept as the new
  // lead.
  if (c & 0x80) {
    PendingLead = c;
    return 0;
  }
  // Enter inserts CR LF, while other control bytes and 0x7F are ignored.
  if (c == '\r')
    text = "\r\n";
  else if (c < 0x20 || c == 0x7F)
    return 0;
  else
    text.assign(1, static_cast<char>(c));
  InsertText(text.c_str(), TRUE);
  return 0;
}

LRESULT CQERichEditCtrl::OnImeChar(WPARAM w, LPARAM l) {
  if (IsReadOnly()) return 0;
  std::string text;
  const BYTE hi = static_cast<BYTE>((w >> 8) & 0xFF), lo = static_cast<BYTE>(w & 0xFF);
  // A message with this flag bit becomes an 8-byte escape carrying sub (2 to 4 only) and the two
  // bytes, high first. Any other sub is ignored.
  if (l & 0x10000000) {
    const BYTE sub = static_cast<BYTE>(l & 0xFF);
    if (sub < 2 || sub > 4) return 0;
    const char escape[] = {'\x0E', '\xFF', '\xF0', '\xFF', static_cast<char>(sub), static_cast<char>(hi),
                           static_cast<char>(lo), '\x0F'};
    text.assign(escape, 8);
  } else if (l & 0x08000000) {
    // A message with this flag bit becomes a 10-byte escape carrying the script (1 to 4) and lo
    // plus 0x20. A lo above 0xAF is ignored.
    const BYTE script = static_cast<BYTE>(l & 7);
    if (script < 1 || script > 4 || lo > 0xAF) return 0;
    const char escape[] = {'\x0E', '\xFC', '\x01', '\xFF', static_cast<char>(script), '\x21', '\x20', '\x18',
                           static_cast<char>(lo + 0x20), '\x0F'};
    text.assign(escape, 10);
  } else if (hi == 0) {
    if (lo == 0) return 0;
    text.assign(1, static_cast<char>(lo));
  } else {
    text.push_back(static_cast<char>(hi));
    text.push_back(static_cast<char>(lo));
  }
  InsertText(text.c_str(), TRUE);
  return 0;
}

LRESULT CQERichEditCtrl::OnImeComposition(WPARAM, LPARAM lParam) {
  // Only finished result strings are taken here; all other composition steps go to the default
  // handling.
  if (!(lParam & GCS_RESULTSTR)) return Default();
  HIMC context = ImmGetContext(GetSafeHwnd());
  if (context == nullptr) return 0;
  const LONG length = ImmGetCompositionStringA(context, GCS_RESULTSTR, nullptr, 0);
  // The buffer gets two spare bytes, and is then cut to the count actually copied; a negative
  // count empties it.
  std::string buffer(static_cast<size_t>(std::max<LONG>(length, 0)) + 2, '\0');
  const LONG got = ImmGetCompositionStringA(context, GCS_RESULTSTR, &buffer[0], static_cast<DWORD>(length));
  ImmReleaseContext(GetSafeHwnd(), context);
  buffer.resize(static_cast<size_t>(std::max<LONG>(got, 0)));
  // Each character goes back to the window as a character message.
  for (size_t i = 0; i < buffer.size(); ++i) {
    const BYTE b = static_cast<BYTE>(buffer[i]);
    // A lead byte with a byte after it goes out as WM_IME_CHAR with lParam 1, which has neither
    // flag bit set and so inserts a plain pair. Every other byte goes out as WM_CHAR.
    if (IsDBCSLeadByte(b) && i + 1 < buffer.size()) {
      SendMessage(WM_IME_CHAR, static_cast<WPARAM>(b << 8 | static_cast<BYTE>(buffer[i + 1])), 1);
      ++i;
    } else {
      SendMessage(WM_CHAR, b, 1);
    }
  }
  return 0;
}

LRESULT CQERichEditCtrl::OnSetTextField(WPARAM, LPARAM lParam) {
  auto* text = reinterpret_cast<LPCSTR>(lParam);
  SetText(text ? text : "");
  // Returning 1 reports that the text was set.
  return 1;
}

// Copies at most size - 1 bytes, ending at the last whole piece that fits, and returns the count
// without the terminator. Example: size 3 and text 'a' plus a pair gives count 1.
LRESULT CQERichEditCtrl::OnGetTextField(WPARAM size, LPARAM lParam) {
  auto* out = reinterpret_cast<char*>(lParam);
  if (out == nullptr || size == 0) return 0;
  std::string text;
  GetText(text);
  // Cut at a character boundary: no escape or pair is handed out in part.
  size_t count = 0;
  for (const QEPiece& p : rawPieces(text, true)) {
    if (p.pos + p.len > size - 1) break;
    count = p.pos + p.len;
  }
  std::memcpy(out, text.data(), count);
  out[count] = 0;
  return static_cast<LRESULT>(count);
}

// Reports Shadow's byte count.
LRESULT CQERichEditCtrl::OnGetTextLengthField(WPARAM, LPARAM) { return static_cast<LRESULT>(Shadow.size()); }

// ---- The component part -------------------------------------------------------------------

HRESULT CQERichEditCtrl::InternalQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Both interfaces hand out the same nested object and each raises the shared count.
  if (iid == IID_IUnknown || iid == IID_IRichEditOleCallback) {
    *object = &m_xRichEditOleCallback;
    ++m_dwRef;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CQERichEditCtrl::XRichEditOleCallback::QueryInterface(REFIID iid, void** object) {
  return m_pOuter->InternalQueryInterface(iid, object);
}
ULONG CQERichEditCtrl::XRichEditOleCallback::AddRef() { return ++m_pOuter->m_dwRef; }
// The field is owned by its window's creator, never by its references.
ULONG CQERichEditCtrl::XRichEditOleCallback::Release() {
  // The count never drops below zero, and nothing is freed when it reaches zero.
  return m_pOuter->m_dwRef > 0 ? --m_pOuter->m_dwRef : 0;
}
// Each of these returns E_NOTIMPL and leaves its out parameters untouched.
HRESULT CQERichEditCtrl::XRichEditOleCallback::GetNewStorage(IStorage**) { return E_NOTIMPL; }
HRESULT CQERichEditCtrl::XRichEditOleCallback::GetInPlaceContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**,
                                                                 OLEINPLACEFRAMEINFO*) {
  return E_NOTIMPL;
}
HRESULT CQERichEditCtrl::XRichEditOleCallback::ShowContainerUI(BOOL) { return E_NOTIMPL; }
HRESULT CQERichEditCtrl::XRichEditOleCallback::QueryInsertObject(CLSID*, IStorage*, LONG) { return E_NOTIMPL; }
HRESULT CQERichEditCtrl::XRichEditOleCallback::DeleteObject(IOleObject*) { return E_NOTIMPL; }
HRESULT CQERichEditCtrl::XRichEditOleCallback::QueryAcceptData(IDataObject*, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) {
  return E_NOTIMPL;
}
HRESULT CQERichEditCtrl::XRichEditOleCallback::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
HRESULT CQERichEditCtrl::XRichEditOleCallback::GetClipboardData(CHARRANGE*, DWORD, IDataObject**) {
  return E_NOTIMPL;
}
// Nothing is dragged into or out of the field.
HRESULT CQERichEditCtrl::XRichEditOleCallback::GetDragDropEffect(BOOL, DWORD, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return S_OK;
}
HRESULT CQERichEditCtrl::XRichEditOleCallback::GetContextMenu(WORD, IOleObject*, CHARRANGE*, HMENU__**) {
  return E_NOTIMPL;
}
