#pragma once
// Sets of Mongolian inner codes per script and the class of a code as the
// word filter and the shaper see it.  Shared by the exports, the filter and
// the shaper, so that every one of them answers from the same tables.
#include <cstdint>
#include <initializer_list>

#include "platform/windef.h"

namespace quorvik {

enum Script { kTraditional = 0, kTodo = 1, kXibe = 2, kManchu = 3 };

// In-word controls, as inner codes.
constexpr BYTE kFVS1 = 0x0B;
constexpr BYTE kFVS2 = 0x0C;
constexpr BYTE kFVS3 = 0x0D;
constexpr BYTE kMVS = 0x0E;
constexpr BYTE kZWNJ = 0x1E;
constexpr BYTE kZWJ = 0x1F;
constexpr BYTE kNNBSP = 0xAD;

// What stands for a neighbour beyond either end of a word: of class 0.
constexpr WORD kOutside = 0x00FF;

// Filter classes of a code.
enum MngCharClass {
  kClassOther = 0,
  kClassLetter = 1,  // a letter of the script, or a digit
  kClassNNBSP = 2,
  kClassMVS = 3,
  kClassZWJ = 4,
  kClassZWNJ = 5,
  kClassFVS1 = 6,
  kClassFVS2 = 7,
  kClassFVS3 = 8,
  kClassZWNJPair = 9,  // a ZWNJ kept together with the in-word code after it
};

struct CodeRange {
  unsigned from;
  unsigned to;  // inclusive
};

// A set of inner codes (one bit per value of the low byte).
class CodeSet {
 public:
  constexpr CodeSet(std::initializer_list<CodeRange> ranges) : bits_{0, 0, 0, 0} {
    for (const CodeRange& r : ranges)
      for (unsigned b = r.from; b <= r.to && b < 256; ++b) bits_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  constexpr bool Has(WORD code) const {
    unsigned b = code & 0xFFu;
    return (bits_[b >> 6] >> (b & 63)) & 1u;
  }

 private:
  uint64_t bits_[4];
};

constexpr CodeSet kDigits{{0x10, 0x19}};
constexpr CodeSet kFVSSet{{kFVS1, kFVS3}};
constexpr CodeSet kSIWSet{{kFVS1, kMVS}, {kZWNJ, kZWJ}, {kNNBSP, kNNBSP}};
constexpr CodeSet kPunctuation{{0x01, 0x0A}, {0xA9, 0xAC}, {0xAE, 0xAF}};

constexpr CodeSet kLetters[2] = {
    {{0x0A, 0x0A}, {0x20, 0x42}, {0x80, 0x97}, {0xA6, 0xA7}, {0xA9, 0xA9}},
    {{0x0A, 0x0A},
     {0x20, 0x20},
     {0x28, 0x28},
     {0x2F, 0x31},
     {0x34, 0x34},
     {0x37, 0x38},
     {0x40, 0x40},
     {0x43, 0x5C}},
};
constexpr CodeSet kVowels[2] = {
    {{0x20, 0x27}, {0x87, 0x88}},
    {{0x20, 0x20}, {0x44, 0x49}},
};

// Circle letters: always, or only before certain next codes.
constexpr CodeSet kCircleAlways[2] = {
    {{0x2A, 0x2B}, {0x39, 0x3B}, {0x89, 0x89}, {0x92, 0x93}},
    {{0x4B, 0x4C}},
};

inline bool IsLetterOf(int script, WORD code) {
  return (script == kTraditional || script == kTodo) && kLetters[script].Has(code);
}

inline bool IsVowelOf(int script, WORD code) {
  return (script == kTraditional || script == kTodo) && kVowels[script].Has(code);
}

inline bool IsCircleOf(int script, WORD code, WORD next) {
  if (script != kTraditional && script != kTodo) return false;
  if (kCircleAlways[script].Has(code)) return true;
  BYTE c = code & 0xFF;
  BYTE y = next & 0xFF;
  if (script == kTraditional)
    return (c == 0x2C || c == 0x2D) && (y == 0x21 || y == 0x22 || y == 0x25 || y == 0x26 || y == 0x27);
  if (c == 0x4D || c == 0x4E) return y == 0x44 || y == 0x45 || y == 0x48 || y == 0x49;
  if (c == 0x57 || c == 0x58) return y == 0x20 || y == 0x46 || y == 0x47;
  return false;
}

inline bool IsFVSCode(WORD code) { return kFVSSet.Has(code); }
inline bool IsSIWCode(WORD code) { return kSIWSet.Has(code); }

// The filter class of a code: the first class whose test holds for its low
// byte.
inline int GetMngCharClass(int script, WORD code) {
  if (IsLetterOf(script, code) || kDigits.Has(code)) return kClassLetter;
  switch (code & 0xFF) {
    case kNNBSP: return kClassNNBSP;
    case kMVS: return kClassMVS;
    case kZWJ: return kClassZWJ;
    case kZWNJ: return kClassZWNJ;
    case kFVS1: return kClassFVS1;
    case kFVS2: return kClassFVS2;
    case kFVS3: return kClassFVS3;
    default: return kClassOther;
  }
}

// Whether a ZWNJ goes together with the code after it (`next`, kOutside at the
// end of the word): after an other code, a joiner or a ZWNJ (alone or in a
// pair), when that code is an in-word code.  The filter and the shaper both
// decide it this way.
inline bool StartsZWNJPair(int previousClass, WORD next) {
  return (previousClass == kClassOther || previousClass == kClassZWJ || previousClass == kClassZWNJ ||
          previousClass == kClassZWNJPair) &&
         IsSIWCode(next);
}

}  // namespace quorvik
