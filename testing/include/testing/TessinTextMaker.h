#pragma once
// Random and mutated Tessin texts for the differential tests of the readers:
// every kind of character (ASCII, pairs of every area, invalid pairs, Ardel
// forms, every escape, cut-off and malformed ones, line breaks, bytes that
// encode nothing), and Mongolian words of every script.
#include <random>
#include <string>

#include "platform/windef.h"

namespace testsupport {

// The texts of one seed are the same on every run.
class TextMaker {
 public:
  using Bytes = std::string;

  explicit TextMaker(unsigned seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  BYTE Byte() { return static_cast<BYTE>(rng_()); }

  // One piece of text of a random kind.
  Bytes Piece() {
    switch (Below(14)) {
      case 0: return Bytes(1, static_cast<char>(0x20 + Below(0x5F)));
      case 1: return Pair(static_cast<BYTE>(0x81 + Below(0x7E)), Byte());      // any pair
      case 2: return Pair(static_cast<BYTE>(0xB0 + Below(0x48)), static_cast<BYTE>(0xA1 + Below(0x5E)));
      case 3: return Pair(static_cast<BYTE>(0xA1 + Below(0x0D)), Byte());      // symbol rows
      case 4: return Ardel();
      case 5: return Mongolian();
      case 6: return ExtFont();
      case 7: return Corlin();
      case 8: return Bytes(Below(2) ? "\r\n" : Below(2) ? "\r\r" : Below(2) ? "\n\r" : "\r");
      case 9: return Bytes(1, Below(2) ? '\t' : '\n');
      case 10: return Bytes(1, static_cast<char>(Byte() & 0x1F));             // controls, SO, SI
      case 11: return Bytes(1, static_cast<char>(Below(2) ? 0x80 : Below(2) ? 0xFF : 0x7F));
      case 12: return Bytes(1, '\x0E') + Bytes(1, static_cast<char>(Byte()));  // SO and anything
      default: return Bytes(1, static_cast<char>(Byte()));
    }
  }

  // A Mongolian word as Tessin escapes: letters of one script (now and then
  // one of another), with variation selectors, joiners and the Mongolian
  // vowel separator among them, each escape with or without a selector
  // folded into it.
  Bytes MongolianWord() {
    const int script = Below(4);
    const int letters = 1 + Below(12);
    Bytes w;
    for (int i = 0; i < letters; ++i) {
      int unicode;
      switch (Below(10)) {
        case 0: unicode = 0x180B + Below(4); break;  // FVS1-FVS3, MVS
        case 1: unicode = 0x1800 + Below(0x0B); break;  // punctuation, NNBSP-like codes
        case 2: unicode = 0x1880 + Below(0x2B); break;  // letters of the other scripts
        default: unicode = 0x1820 + Below(0x58); break;  // the letters
      }
      const int s = Below(12) ? script : Below(4);
      const bool offset = Below(3) != 0;
      if (offset) unicode += 0x20;
      w += Bytes{'\x0E', '\xFC', '\x01', '\xFF', static_cast<char>(s + 1), static_cast<char>(offset ? 0x21 : 0x20),
                 static_cast<char>(Below(3) ? 0x20 : 0x2B + Below(3)), static_cast<char>(unicode >> 8),
                 static_cast<char>(unicode & 0xFF), '\x0F'};
    }
    return w;
  }

  // A text of pieces, sometimes mutated: bytes changed, dropped or put in,
  // and cut off anywhere.
  Bytes Text() {
    Bytes t;
    const int pieces = 1 + Below(40);
    for (int i = 0; i < pieces; ++i) t += Piece();
    return Mutated(t);
  }

  // The text with bytes changed, dropped or put in now and then, and cut off
  // anywhere now and then.
  Bytes Mutated(Bytes t) {
    const int mutations = Below(3) ? 0 : 1 + Below(4);
    for (int m = 0; m < mutations && !t.empty(); ++m) {
      const size_t at = static_cast<size_t>(Below(static_cast<int>(t.size())));
      switch (Below(3)) {
        case 0: t[at] = static_cast<char>(Byte()); break;
        case 1: t.erase(at, 1); break;
        default: t.insert(at, 1, static_cast<char>(Byte())); break;
      }
    }
    if (!t.empty() && Below(4) == 0) t.resize(static_cast<size_t>(Below(static_cast<int>(t.size()))));
    return t;
  }

 private:
  static Bytes Pair(BYTE lead, BYTE trail) { return Bytes{static_cast<char>(lead), static_cast<char>(trail)}; }

  Bytes Ardel() {
    static const BYTE kLeads[][2] = {{0x81, 0x39}, {0xFA, 0xA0}, {0x81, 0x38}, {0xFA, 0xA1}};
    const BYTE* lead = kLeads[Below(4)];
    Bytes b = Pair(lead[0], lead[1]);
    if (lead[1] == 0x39 || lead[1] == 0xA0) return b + Pair(Byte(), Byte());
    b += Bytes{'\xFF', Below(5) ? '\x01' : static_cast<char>(Byte()), '\xFF',
               static_cast<char>(Below(6)), static_cast<char>(Below(2) ? 0x20 : 0x2A + Below(5)),
               static_cast<char>(0x1C + Below(0xB8))};
    return b;
  }

  Bytes Mongolian() {
    int unicode = 0x1800 + Below(0xB4) - 2;
    const bool offset = Below(2) != 0;
    if (offset) unicode += 0x20;
    Bytes b{'\x0E', '\xFC', Below(8) ? '\x01' : static_cast<char>(Byte()), Below(8) ? '\xFF' : static_cast<char>(Byte()),
            static_cast<char>(Below(6)), static_cast<char>(offset ? (Below(4) ? 0x21 : Byte()) : 0x20),
            static_cast<char>(Below(2) ? 0x20 : 0x29 + Below(6)), static_cast<char>(unicode >> 8),
            static_cast<char>(unicode & 0xFF), Below(8) ? '\x0F' : static_cast<char>(Byte())};
    return b;
  }

  Bytes ExtFont() {
    static const char* const kNames[] = {"ExtSymbol", "Wingding", "", "A", "0123456789012345678901234567890"};
    Bytes name = kNames[Below(5)];
    if (Below(6) == 0) name += '\0';
    if (Below(8) == 0) name = Bytes(32, 'x');
    Bytes b{'\x0E', '\xFE', static_cast<char>(0x80 | (name.size() & 0x7F))};
    b += name;
    b += Bytes{static_cast<char>(Byte()), static_cast<char>(Byte()), static_cast<char>(Byte()), '\x0F'};
    return b;
  }

  Bytes Corlin() {
    return Bytes{'\x0E',
                 '\xFF',
                 Below(6) ? '\xF0' : static_cast<char>(Byte()),
                 Below(2) ? '\xFF' : '\xFE',
                 static_cast<char>(Below(6)),
                 static_cast<char>(Byte()),
                 static_cast<char>(Byte()),
                 Below(6) ? '\x0F' : static_cast<char>(Byte())};
  }

  std::mt19937 rng_;
};

}  // namespace testsupport
