// The key composer and the insert messages' payloads.
#include "kesmo/KeyComposer.h"

#include <cstring>

#include "kesmo/CodeBuffer.h"
#include "platform/codepage.h"
#include "platform/memory.h"
#include "zentor/VkClassify.h"
#include "zentor/VkTessin.h"

namespace {

// A flag bit in lParam that marks the message as coming from the Mongolian IME in SetImeChar.
constexpr LPARAM kMongolianIme = 0x08000000;

// A byte that may follow `lead` in one character.
bool IsTrailByte(BYTE lead, BYTE b, int textKind) {
  if (PlatformIsGbkTrailByte(b)) return true;
  // The Ardel GBK lead pairs 81 38 and 81 39.
  return lead == 0x81 && (b == 0x38 || b == 0x39) && VkIsTextArdel(textKind) && VkIsTextGBK(textKind);
}

// Fills the derived fields once Type, SubType and Code are set; SetImeChar calls it after setting
// them.
void Classify(tagVkCode& cell) {
  VkCodeSetVaryCode(cell);
  VkCodeSetKind(cell);
  VkCodeSetProperty(cell);
}

}  // namespace

// Drops any waiting lead byte and prefix as well as the finished cell.
void CKeyComposer::Reset() {
  HasCode = 0;
  LeadByte = 0;
  Prefix = 0;
  Code = 0;
  std::memset(static_cast<void*>(&Cell), 0, sizeof Cell);
}

// A lead byte waits for its trail byte. A finished code is read into Cell with any stored prefix
// in front, and then HasCode is set.
void CKeyComposer::AddByte(BYTE b, int textKind, CVkExtFontTable* fonts) {
  if (LeadByte != 0 && IsTrailByte(LeadByte, b, textKind)) {
    // For example, lead 0x81 and trail 0x39 give 0x8139.
    Code = static_cast<WORD>(LeadByte * 256 + b);
    LeadByte = 0;
  } else {
    LeadByte = 0;  // a stray lead is dropped: the byte stands alone
    if (PlatformIsGbkLeadByte(b)) {
      LeadByte = b;
      Code = 0;
    } else {
      Code = b;
    }
  }
  // In Ardel texts, the two prefix codes are stored in Prefix rather than finished. They are read
  // in front of the next character.
  if (VkIsTextArdel(textKind)) {
    const bool gbk = VkIsTextGBK(textKind) != 0;
    const WORD blib = gbk ? 0x8139 : 0xFAA0, mongolian = gbk ? 0x8138 : 0xFAA1;
    if (Code == blib || Code == mongolian) {
      Prefix = Code;
      Code = 0;
    }
  }
  // Code is also zero while a lead byte waits or just after a prefix is stored, so both of those
  // cases return here.
  if (Code == 0) {
    // A zero byte alone is no character; nothing is finished.
    return;
  }
  // Holds at most the two prefix bytes and the two code bytes.
  char bytes[4];
  int n = 0;
  if (Prefix != 0) {
    bytes[n++] = static_cast<char>(Prefix >> 8);
    bytes[n++] = static_cast<char>(Prefix & 0xFF);
  }
  // A single-byte code writes only its low byte. For example, prefix 0x8139 with code 0x41 gives
  // the bytes 81 39 41 and n 3.
  if (PlatformIsGbkLeadByte(static_cast<BYTE>(Code >> 8))) bytes[n++] = static_cast<char>(Code >> 8);
  bytes[n++] = static_cast<char>(Code & 0xFF);
  int consumed = 0;
  VkCodeReadFromText(textKind, bytes, n, 0, Cell, consumed, fonts);
  HasCode = 1;
  // A prefix applies to one character only.
  Prefix = 0;
  Code = 0;
}

// With the Mongolian flag, bits 3 to 7 hold the kind, bits 0 to 2 the script and bits 8 to 15 the
// code. Otherwise wParam carries the code.
void CKeyComposer::SetImeChar(WPARAM wParam, LPARAM lParam) {
  if (lParam & kMongolianIme) {
    const int kind = static_cast<int>((lParam >> 3) & 0x1F), script = static_cast<int>(lParam & 0x07);
    // Other kinds keep the cell's type and script and replace only its code.
    if (kind == 1) {
      Cell.Type = VKCODE_MONGOLIAN;
      if (script == 1) Cell.Script = VKSCRIPT_TRADITIONAL;
      if (script == 2) Cell.Script = VKSCRIPT_TODO;
    }
    Cell.Code = static_cast<WORD>((lParam >> 8) & 0xFF);
    Classify(Cell);
    HasCode = 1;
    return;
  }
  // A zero low byte of lParam leaves both the cell and HasCode unchanged.
  if ((lParam & 0xFF) == 0) return;
  const unsigned hi = (wParam >> 8) & 0xFF, lo = wParam & 0xFF;
  const WORD code = static_cast<WORD>(hi * 256 + lo);
  if (hi == 0) {
    Cell.Type = VKCODE_ASCII;
    Cell.SubType = 0;
  } else if (PlatformIsGbkLeadByte(static_cast<BYTE>(hi))) {
    BYTE sub;
    if (VkIsWDBCChinese(code, 1))
      sub = VKSUB_CHINESE;
    else if (VkIsWDBCSymbol(code, 1, 0))
      sub = VKSUB_SYMBOL;
    else if (VkIsWDBCVExtSymbol(code, 1, 1))
      sub = VKSUB_VEXTSYMBOL;
    else if (VkIsWDBCVExtChinese(code, 1, 1))
      sub = VKSUB_VEXTCHINESE;
    else
      return;  // in no area: the cell stays as it is
    Cell.Type = VKCODE_WDBC;
    Cell.SubType = sub;
  } else {
    Cell.Type = VKCODE_CORLIN;
    // The subtype is lParam's low byte with bit 0 cleared.
    Cell.SubType = static_cast<BYTE>(lParam & 0xFE);
  }
  Cell.Code = code;
  Classify(Cell);
  HasCode = 1;
}

// ---- Payloads ----

void StringToCodes(int textKind, const char* text, int length, tagVkCode** cells, int* count) {
  *cells = nullptr;
  *count = 0;
  // The outputs are cleared first, so any failure leaves them null and zero. The caller frees the
  // cells with delete[].
  HGLOBAL block = nullptr;
  int n = 0;
  if (text == nullptr || length <= 0) return;
  VkCodeTextRevConvert(textKind, text, length, block, n, &g_ExtFontTable);
  if (block != nullptr && n > 0) {
    // The lock ends with this block, before the block is freed below.
    CGlobalLock<tagVkCode> lock(block);
    *cells = new tagVkCode[static_cast<size_t>(n)];
    std::memcpy(static_cast<void*>(*cells), lock.Get(), sizeof(tagVkCode) * static_cast<size_t>(n));
    *count = n;
  }
  if (block != nullptr) GlobalFree(block);
}

void CCodeArrayBuffer::Free() {
  delete[] Codes;
  Codes = nullptr;
  Count = 0;
  CaretAdvance = 0;
}

// Converts the text before and after split separately, so CaretAdvance counts only the codes
// before split. For example, a head of 2 codes and a tail of 3 give Count 5 and CaretAdvance 2.
// Bad arguments return FALSE with the buffer emptied.
BOOL CCodeArrayBuffer::SetFromText(int textKind, const char* text, int length, int split) {
  Free();
  if (text == nullptr || length < 0 || split < 0 || split > length) return FALSE;
  tagVkCode* head = nullptr;
  int headCount = 0;
  StringToCodes(textKind, text, split, &head, &headCount);
  Codes = head;
  Count = CaretAdvance = headCount;
  if (split < length) {
    tagVkCode* tail = nullptr;
    int tailCount = 0;
    StringToCodes(textKind, text + split, length - split, &tail, &tailCount);
    if (tailCount > 0) {
      auto* all = new tagVkCode[static_cast<size_t>(headCount + tailCount)];
      if (headCount > 0) std::memcpy(static_cast<void*>(all), head, sizeof(tagVkCode) * static_cast<size_t>(headCount));
      std::memcpy(static_cast<void*>(all + headCount), tail, sizeof(tagVkCode) * static_cast<size_t>(tailCount));
      delete[] head;
      delete[] tail;
      Codes = all;
      Count = headCount + tailCount;
    }
  }
  return TRUE;
}

void CCharBuffer::Free() {
  delete[] Text;
  Text = nullptr;
  Length = 0;
  Split = 0;
}

// A negative length counts as zero. The text is always given a terminator, even when text is null,
// and split is stored as given.
void CCharBuffer::Set(const char* text, int length, int split) {
  Free();
  if (length < 0) length = 0;
  Text = new char[static_cast<size_t>(length) + 1];
  if (text != nullptr && length > 0) std::memcpy(Text, text, static_cast<size_t>(length));
  Text[length] = 0;
  Length = length;
  Split = split;
}
