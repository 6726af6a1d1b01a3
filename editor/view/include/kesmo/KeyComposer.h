#pragma once
// Typed characters on their way into the view: the key composer that
// gathers the bytes of one character into a cell, and the two payloads of
// the view's insert messages.
#include <string>

#include "zentor/VkCode.h"

class CVkExtFontTable;

// The bytes of one typed character.  A double-byte lead byte waits for its
// trail byte, and in Ardel text a lead pair waits for the character it
// introduces; a finished character is a cell (`HasCode`).
class CKeyComposer {
 public:
  CKeyComposer() { Reset(); }
  virtual ~CKeyComposer() { Reset(); }

  void Reset();
  // Takes one byte of a character typed into text of `textKind`.  A lead
  // byte (81-FE) pairs only with a trail byte (40-7E, 80-FE; in Ardel GBK
  // text also 38 and 39 after 81, the lead pairs): with any other byte the
  // lead is dropped and the byte taken alone.
  void AddByte(BYTE b, int textKind, CVkExtFontTable* fonts);
  // Takes an input method's character: wParam the character's bytes (lead
  // byte high), lParam its flags.  With bit 0x08000000 the character comes
  // from the Mongolian input method and lParam holds it: bits 3-7 its kind
  // (1 a letter), bits 0-2 its script (1 traditional, 2 Todo), bits 8-15
  // its inner code.  Otherwise a low byte 0 of lParam carries nothing.
  void SetImeChar(WPARAM wParam, LPARAM lParam);
  BOOL GetHasCode() const { return HasCode; }

  int HasCode;
  tagVkCode Cell;
  BYTE LeadByte;
  WORD Prefix;
  WORD Code;
};

// The payload of "VkWTextViewInsertVkCodeText": cells to insert and where
// the caret goes afterwards, in cells from the insertion point.
class CCodeArrayBuffer {
 public:
  CCodeArrayBuffer() = default;
  CCodeArrayBuffer(const CCodeArrayBuffer&) = delete;
  CCodeArrayBuffer& operator=(const CCodeArrayBuffer&) = delete;
  virtual ~CCodeArrayBuffer() { Free(); }

  void Free();
  // The cells of `length` bytes of text of `textKind`; the caret is to
  // stand after the cells of the first `split` bytes.  The two halves are
  // read apart.  FALSE, with no cells, for a null text, a negative length
  // or a split outside 0 .. length.
  BOOL SetFromText(int textKind, const char* text, int length, int split);

  tagVkCode* Codes = nullptr;
  int Count = 0;
  int CaretAdvance = 0;
};

// The payload of "VkWTextViewInsertText": `Length` bytes of typesetting
// text (zero-terminated) and the byte index where the caret is to stand.
class CCharBuffer {
 public:
  CCharBuffer() = default;
  CCharBuffer(const CCharBuffer&) = delete;
  CCharBuffer& operator=(const CCharBuffer&) = delete;
  virtual ~CCharBuffer() { Free(); }

  void Free();
  // A copy of `length` bytes of `text`, the caret at byte `split`.
  void Set(const char* text, int length, int split);

  char* Text = nullptr;
  int Length = 0;
  int Split = 0;
};

// The cells of `length` bytes of text of `textKind` (through the code
// model's reader, external fonts into the process-wide table) in a new array
// that the caller frees with delete[]; null and 0 for no cells.
void StringToCodes(int textKind, const char* text, int length, tagVkCode** cells, int* count);
