// Text exchange: display bytes, UTF-16 text and the legacy Mongolian form.
#include "kesmo/TextExchange.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/framework.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

const BYTE SO = 0x0E;
const BYTE SI = 0x0F;
const WCHAR kQuadMark = 0x007F;
const WCHAR kUnknown = '?';

bool between(unsigned v, unsigned first, unsigned last) { return v >= first && v <= last; }

// The selector byte of a Mongolian escape: 0x20 for none, 0x2B-0x2D for a
// variation selector; the same values the reader takes.
bool isSelectorByte(unsigned a) { return a == 0x20 || between(a, 0x2B, 0x2D); }

// The code model reads one character of Tessin text (the documents' kind)
// at pos; `consumed` gets its bytes, at least 1 and never past the end.
tagVkCode readOne(const char* text, int n, int pos, int& consumed, CVkExtFontTable& fonts) {
  tagVkCode cell{};
  consumed = 1;
  VkCodeReadFromText(VKTEXT_DEFAULT, text, n, pos, cell, consumed, &fonts);
  if (consumed < 1 || consumed > n - pos) consumed = 1;
  return cell;
}

// One character of code page 936 (a pair, or a single byte) as one unit;
// '?' when the platform's conversion gives no single unit other than 0.
WCHAR unitOf936(const BYTE* b, int len) {
  WCHAR w[2] = {0, 0};
  const int got = MultiByteToWideChar(936, 0, reinterpret_cast<LPCSTR>(b), len, w, 2);
  return got == 1 && w[0] ? w[0] : kUnknown;
}

// The bytes of one read through code page 936: a lead byte and the byte
// after it one unit, any other byte one unit.  Returns the end of the units.
WCHAR* appendUnits936(const BYTE* b, int len, WCHAR* out) {
  for (int i = 0; i < len;) {
    const int k = IsDBCSLeadByte(b[i]) && len - i >= 2 ? 2 : 1;
    *out++ = unitOf936(b + i, k);
    i += k;
  }
  return out;
}

// One emission of the Unicode writer: at most 10 bytes.
struct PieceWriter {
  const std::function<void(const char*, size_t)>& write;
  char buffer[kUnicodeWriteBuffer];
  size_t used = 0;
  void Emit(const char* bytes, size_t n) {
    if (kUnicodeWriteBuffer - used < 10) Flush();
    for (size_t i = 0; i < n; ++i) buffer[used++] = bytes[i];
  }
  void Flush() {
    if (used) write(buffer, used);
    used = 0;
  }
};

// Emits the Mongolian escape 0E FC 01 FF 01 mark selector high low 0F.
void emitMongolianEscape(PieceWriter& out, unsigned mark, unsigned selector, unsigned high, unsigned low) {
  const char escape[10] = {static_cast<char>(SO),       static_cast<char>(0xFC), 0x01,
                           static_cast<char>(0xFF),     0x01,                    static_cast<char>(mark),
                           static_cast<char>(selector), static_cast<char>(high), static_cast<char>(low),
                           static_cast<char>(SI)};
  out.Emit(escape, sizeof escape);
}

// The format characters that Mongolian text keeps as inner codes of its
// own: their Unicode value and the value of their escape.
struct FormatCharacter {
  WCHAR unicode, escape;
};
constexpr FormatCharacter kFormatCharacters[] = {{0x200C, 0x181E}, {0x200D, 0x181F}, {0x202F, 0x18AD}};

// The Unicode character other programs read for a Mongolian escape's value.
WCHAR letterOfEscape(WCHAR value) {
  for (const FormatCharacter& f : kFormatCharacters)
    if (f.escape == value) return f.unicode;
  return value;
}

// The escape's value for a character of other programs; 0 when it is no
// Mongolian character.
WCHAR escapeOfLetter(WCHAR u) {
  for (const FormatCharacter& f : kFormatCharacters)
    if (f.unicode == u) return f.escape;
  return between(u, 0x1800, 0x18AF) ? u : 0;
}

bool isHighSurrogate(WCHAR u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(WCHAR u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

BOOL IsMongolianDisplayCode(WORD v) {
  return between(v, 0xB040, 0xB0F0) || between(v, 0xB140, 0xB1E0) || between(v, 0xB1F0, 0xB1F4) ||
         between(v, 0xB240, 0xB2FE) || between(v, 0xB340, 0xB3FE);
}

int CellDisplayBytes(const tagVkCode& c, char out[3]) {
  int n = 0;
  auto add = [out, &n](unsigned byte) {
    if (byte & 0xFF) out[n++] = static_cast<char>(byte & 0xFF);
  };
  const unsigned v = c.VaryCode;
  switch (c.Type) {
    case VKCODE_CONTROL:
      if (c.SubType == VKSUB_LINEBREAK) {
        add(0x0D);
        add(0x0A);
      } else if (c.SubType == VKSUB_TAB) {
        add(0x09);
      }
      break;
    case VKCODE_ASCII:
      add(v);
      break;
    case VKCODE_WDBC:
    case VKCODE_BLIB:
    case VKCODE_CORLIN:
      add(v >> 8);
      add(v);
      break;
    case VKCODE_EXTFONT:
      add(0x40 | (v & 0x3F));
      add(0x40 | ((v >> 6) & 0x3F));
      add(0x70 | ((v >> 12) & 0x0F));
      break;
    case VKCODE_MONGOLIAN:
      if (IsMongolianDisplayCode(static_cast<WORD>(v))) {
        add(v >> 8);
        add(v);
      }
      break;
    default:
      break;
  }
  return n;
}

std::string CellsToDisplayBytes(const tagVkCode* cells, int count) {
  std::string out;
  if (!cells) return out;
  char bytes[3];
  for (int i = 0; i < count; ++i) out.append(bytes, static_cast<size_t>(CellDisplayBytes(cells[i], bytes)));
  return out;
}

std::unique_ptr<WCHAR[]> TessinToUnicode(const std::string& text, BOOL plain) {
  return TessinToUnicode(text.data(), text.size(), plain);
}

std::unique_ptr<WCHAR[]> TessinToUnicode(const char* text, size_t length, BOOL plain) {
  return TessinToUnicode(text, length, plain ? MongolianUnits::Values : MongolianUnits::Quadruples);
}

std::unique_ptr<WCHAR[]> TessinToUnicode(const char* text, size_t length, MongolianUnits units) {
  if (!text || length == 0) return nullptr;
  try {
    if (length > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
    const int n = static_cast<int>(length);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    // No character read gives more units than it has bytes, so the array
    // is made once, as long as the text and its 0 unit.
    std::unique_ptr<WCHAR[]> result(new WCHAR[length + 1]);
    WCHAR* out = result.get();
    CVkExtFontTable fonts;  // the names of external fonts are not kept
    for (int pos = 0; pos < n;) {
      int consumed = 1;
      const tagVkCode cell = readOne(text, n, pos, consumed, fonts);
      const BYTE* b = bytes + pos;
      if (cell.Type == VKCODE_MONGOLIAN && consumed == 10) {
        // Byte 5 tells whether 0x20 was added to the low byte of U.
        WCHAR u = static_cast<WCHAR>(b[7] << 8 | b[8]);
        if (b[5] != 0x20) u = static_cast<WCHAR>(u - 0x20);
        if (units == MongolianUnits::Letters) {
          *out++ = letterOfEscape(u);
          if (between(b[6], 0x2B, 0x2D)) *out++ = static_cast<WCHAR>(0x180B + (b[6] - 0x2B));
        } else if (units == MongolianUnits::Values) {
          *out++ = u;
        } else {
          *out++ = kQuadMark;
          *out++ = b[6];
          *out++ = static_cast<WCHAR>(u + 0x20);
          *out++ = kQuadMark;
        }
      } else if (cell.Type == VKCODE_CORLIN && consumed == 8) {
        *out++ = IsDBCSLeadByte(b[5]) ? unitOf936(b + 5, 2) : kUnknown;
      } else {
        out = appendUnits936(b, consumed, out);
      }
      pos += consumed;
    }
    *out = 0;
    return result;
  } catch (const std::bad_alloc&) {
    static const std::string message = PlatformUtf8ToCodePage("分配内存时出错！\n错误原因：内存不足！", 936);
    AfxMessageBox(message.c_str(), MB_OK);
    return nullptr;
  }
}

void UnicodeToTessin(const WCHAR* text, const std::function<void(const char*, size_t)>& write) {
  UnicodeToTessin(text, write, MongolianUnits::Quadruples);
}

void UnicodeToTessin(const WCHAR* text, const std::function<void(const char*, size_t)>& write,
                     MongolianUnits form) {
  if (!text) return;
  size_t len = 0;
  while (text[len]) ++len;
  PieceWriter out{write, {}, 0};
  for (size_t pos = 0; pos < len;) {
    const WCHAR u = text[pos];
    if (u == kQuadMark && len - pos >= 4 && text[pos + 3] == kQuadMark && isSelectorByte(text[pos + 1]) &&
        between(text[pos + 2], 0x1820, 0x18CF)) {
      // Byte 5 = 0x20: byte 8 is the low byte of the Unicode value itself.
      const WCHAR a = text[pos + 1], b = text[pos + 2];
      emitMongolianEscape(out, 0x20, a & 0xFF, b >> 8, (b & 0xFF) - 0x20);
      pos += 4;
      continue;
    }
    if (form == MongolianUnits::Letters) {
      if (const WCHAR value = escapeOfLetter(u)) {
        // A letter takes the variation selector after it into its escape.
        const WCHAR next = len - pos >= 2 ? text[pos + 1] : 0;
        const bool folds = between(value, 0x1820, 0x18AA) && between(next, 0x180B, 0x180D);
        // The document's own form: byte 5 = 0x21, 0x20 added to the low byte.
        emitMongolianEscape(out, 0x21, folds ? 0x2B + (next - 0x180B) : 0x20, value >> 8, (value & 0xFF) + 0x20);
        pos += folds ? 2 : 1;
        continue;
      }
    }
    // A surrogate pair is one character: one '?'.
    const int units = isHighSurrogate(u) && len - pos >= 2 && isLowSurrogate(text[pos + 1]) ? 2 : 1;
    char bytes[4];
    int got = WideCharToMultiByte(936, 0, text + pos, units, bytes, sizeof bytes, nullptr, nullptr);
    if (got <= 0 || got > 2) {
      bytes[0] = static_cast<char>(kUnknown);
      got = 1;
    }
    out.Emit(bytes, static_cast<size_t>(got));
    pos += static_cast<size_t>(units);
  }
  out.Flush();
}

std::string UnicodeToTessin(const WCHAR* text) { return UnicodeToTessin(text, MongolianUnits::Quadruples); }

std::string UnicodeToTessin(const WCHAR* text, MongolianUnits units) {
  std::string all;
  UnicodeToTessin(text, [&all](const char* p, size_t n) { all.append(p, n); }, units);
  return all;
}

HGLOBAL TessinToUnicodeBlock(const char* text, size_t length) {
  std::unique_ptr<WCHAR[]> units = TessinToUnicode(text, length, MongolianUnits::Letters);
  if (!units) return nullptr;
  size_t n = 0;
  while (units[n]) ++n;
  const size_t bytes = (n + 1) * sizeof(WCHAR);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, units.get(), bytes);
  GlobalUnlock(block);
  return block;
}

bool UnicodeBlockToTessin(HGLOBAL block, std::string& tessin) {
  tessin.clear();
  const void* p = block ? GlobalLock(block) : nullptr;
  if (!p) return false;
  const size_t size = GlobalSize(block) / sizeof(WCHAR);
  std::unique_ptr<WCHAR[]> units(new WCHAR[size + 1]);
  std::memcpy(units.get(), p, size * sizeof(WCHAR));
  GlobalUnlock(block);
  units[size] = 0;
  tessin = UnicodeToTessin(units.get(), MongolianUnits::Letters);
  return true;
}

UINT ClipboardTextMadeIn() {
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
    if (format == CF_TEXT || format == CF_UNICODETEXT) return format;
  return 0;
}

std::string WriteUnicodeTempFile(const WCHAR* text) {
  char folder[MAX_PATH];
  const DWORD got = GetTempPathA(sizeof folder, folder);
  if (got == 0 || got >= sizeof folder) return {};
  char path[MAX_PATH];
  if (!GetTempFileNameA(folder, UNICODE_TEMP_PREFIX, 0, path)) return {};
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite)) {
    DeleteFileA(path);
    return {};
  }
  try {
    UnicodeToTessin(text, [&file](const char* p, size_t n) { file.Write(p, static_cast<UINT>(n)); });
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    DeleteFileA(path);
    return {};
  }
  return path;
}

std::string TessinToMngText(const std::string& tessin) { return TessinToMngText(tessin.data(), tessin.size()); }

std::string TessinToMngText(const char* tessin, size_t length) {
  std::string out;
  if (!tessin || length > static_cast<size_t>(INT_MAX)) return out;
  out.reserve(length);
  CVkExtFontTable fonts;
  const int n = static_cast<int>(length);
  for (int pos = 0; pos < n;) {
    int consumed = 1;
    const tagVkCode cell = readOne(tessin, n, pos, consumed, fonts);
    if (cell.Type == VKCODE_CORLIN && consumed == 8)
      out.append(tessin + pos + 5, 2);
    else
      out.append(tessin + pos, static_cast<size_t>(consumed));
    pos += consumed;
  }
  return out;
}

std::string MngTextToTessin(const char* text) {
  std::string out;
  if (!text) return out;
  const BYTE* b = reinterpret_cast<const BYTE*>(text);
  size_t len = 0;
  while (b[len]) ++len;
  out.reserve(len + len / 9 + 1);
  for (size_t pos = 0; pos < len;) {
    if (len - pos >= 9 && b[pos] == SO && b[pos + 1] == 0x3F && b[pos + 8] == SI) {
      out += "\x0E\xFC\x01";
      out.append(text + pos + 2, 7);
      pos += 9;
    } else {
      out.push_back(text[pos++]);
    }
  }
  return out;
}
