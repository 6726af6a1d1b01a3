// Committed text to the character messages of the focus window.
#include <cstdint>

#include "loopstate.h"
#include "platform/codepage.h"
#include "platform/ime.h"

namespace {

// One code point of UTF-8 at `i`, strictly: overlong forms, surrogates and
// values past U+10FFFF are bad, as is a sequence cut short.  -1 for a bad
// byte, which is passed over alone.
long NextCodePoint(const std::string& s, size_t& i) {
  // The caller keeps `i` below the size of `s`.
  const unsigned char b = static_cast<unsigned char>(s[i]);
  int length;
  unsigned long c;
  if (b < 0x80) {
    ++i;
    return b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
  } else {
    ++i;
    return -1;
  }
  // A sequence cut short by the end of the string is bad, and only its first byte is passed over.
  if (i + static_cast<size_t>(length) > s.size()) {
    ++i;
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    // On a bad continuation byte only the lead byte is skipped, so the next byte is tried on its
    // own.
    if ((t & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    c = (c << 6) | (t & 0x3F);
  }
  // The least value each length may carry: E0 80 80 decodes to 0, below 0x800, so it is bad.
  static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += static_cast<size_t>(length);
  return static_cast<long>(c);
}

// Characters that keep a word going: letters, the variation selectors and
// the joiners.
bool InWord(long c) { return (c >= 0x1820 && c <= 0x18AF) || (c >= 0x180B && c <= 0x180E) || c == 0x200C || c == 0x200D; }

// Letters in this range switch a word to script 2.
bool IsTodoLetter(long c) { return c >= 0x1843 && c <= 0x185C; }

}  // namespace

namespace platform_loop {

// `state` carries across calls, so a word split between two commits keeps its script.
std::vector<CharMessage> CommitMessages(const std::string& utf8, CommitState& state) {
  std::vector<CharMessage> out;
  for (size_t i = 0; i < utf8.size();) {
    const long c = NextCodePoint(utf8, i);
    if (c < 0) {
      // Bad input becomes an all-zero message in its place, and it ends any word.
      out.push_back(CharMessage{0, 0, 0});
      state.todoWord = false;
      continue;
    }
    // The Mongolian block, the narrow no-break space and both joiners all go out as WM_IME_CHAR
    // with a Mongolian parameter.
    const bool mongolian = (c >= 0x1800 && c <= 0x18AF) || c == 0x202F || c == 0x200D || c == 0x200C;
    if (mongolian) {
      // Block characters use their offset from U+1800 as the inner code, so U+1820 gives 0x20; the
      // three characters outside the block have fixed codes.
      const unsigned inner = c == 0x202F ? 0xADu : c == 0x200D ? 0x1Fu : c == 0x200C ? 0x1Eu : static_cast<unsigned>(c - 0x1800);
      int script = 1;
      // After U+1843, U+1820 is also script 2, since it is in the word; then U+202F, which is not
      // in the word, goes as script 1 and ends the word.
      if (IsTodoLetter(c)) {
        script = 2;
        state.todoWord = true;
      } else if (state.todoWord && InWord(c)) {
        script = 2;
      } else if (!InWord(c)) {
        state.todoWord = false;
      }
      out.push_back(CharMessage{WM_IME_CHAR, static_cast<WPARAM>(c),
                                PlatformMongolianImeParam(static_cast<BYTE>(inner), script)});
      continue;
    }
    // Any character outside the Mongolian set ends the word.
    state.todoWord = false;
    if (c < 0x80) {
      out.push_back(CharMessage{WM_CHAR, static_cast<WPARAM>(c), 1});
      continue;
    }
    // A code point past U+FFFF cannot fit in one WCHAR, so it gets a zero message.
    if (c > 0xFFFF) {
      out.push_back(CharMessage{0, 0, 0});
      continue;
    }
    const WCHAR wide = static_cast<WCHAR>(c);
    char bytes[4];
    BOOL usedDefault = FALSE;
    // `usedDefault` reports a character the code page cannot map, and such a character becomes a
    // zero message.
    const int n = WideCharToMultiByte(936, 0, &wide, 1, bytes, sizeof bytes, nullptr, &usedDefault);
    if (usedDefault || n < 1 || n > 2) {
      out.push_back(CharMessage{0, 0, 0});
    } else if (n == 1) {
      out.push_back(CharMessage{WM_CHAR, static_cast<unsigned char>(bytes[0]), 1});
    } else {
      // A two-byte result is packed lead byte high, the same form PlatformImeCommitText sends.
      const WPARAM pair = (static_cast<WPARAM>(static_cast<unsigned char>(bytes[0])) << 8) | static_cast<unsigned char>(bytes[1]);
      out.push_back(CharMessage{WM_IME_CHAR, pair, 1});
    }
  }
  return out;
}

}  // namespace platform_loop
