// The traditional letters' first-pass rules on words.
//
// Words are written letter by letter in a Latin spelling (a e i o u oe ue ee
// n ng b p q g m l s sh t d ch j y r w f k kh ts z h zr lh zh chi; I is the
// Ali Gali i), a selector as /1-/3 after its letter, and _ ~ + | for NNBSP,
// MVS, ZWJ and ZWNJ.  The expected forms name, glyph by glyph, the letter, its
// position and its variant as Noto Sans Mongolian names the glyph
// (u1825.medV1: ö, medial, second form; u182C_1821.ini: q joined with e,
// initial); a name after = is a form of our own that Noto has no glyph for.
// Each form must be one the glyph inventory lists for the code the shaper
// chose.  The same words are shaped by HarfBuzz with Noto Sans Mongolian as a
// reference, and a further list of words gives every condition of the
// traditional ligature lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NotoReference.h"
#include "glyphs.h"
#include "ligpass.h"
#include "quorvik/quorvik.h"
#include "testing/Hex.h"
#include "testing/Reference.h"
#include "varyrule.h"

namespace {

using namespace quorvik;

struct FormCase {
  const char* word;
  const char* forms;
};

// Vowels: every position, every selector the standard defines, the
// separated final after an MVS and the first-syllable ö and ü.
const FormCase kVowels[] = {
    {"e", "u1821"},
    {"e k e", "u1821.ini u183A_1821.fin"},
    {"e r d e m", "u1821.ini u1837.med u1833.med u1821.med u182E.fin"},
    {"e/1 m e", "u1821.iniV1 u182E.med u1821.fin"},
    {"g e r e/1", "u182D_1821.ini u1837.med u1821.finV1"},
    {"e ~ e", "u1821 u1821.finV1"},
    {"i", "u1822"},
    {"i n i", "u1822.ini u1828.med u1822.fin"},
    {"i r g e n", "u1822.ini u1837.med u182D_1821.med u1828.fin"},
    {"o", "u1823"},
    {"o r o n", "u1823.ini u1837.med u1823.med u1828.fin"},
    {"t o o/1 l a", "u1832.ini u1823.med u1823.medV1 u182F.med u1820.fin"},
    {"m o r i n", "u182E.ini u1823.med u1837.med u1822.med u1828.fin"},
    {"m o r i/1 n", "u182E.ini u1823.med u1837.med u1822.medV1 u1828.fin"},
    {"o r o/1 ~ a", "u1823.ini u1837.med u1823.finV1 u1820.finV1"},
    {"u", "u1824.iso"},
    {"u s u", "u1824.ini u1830.med u1824.fin"},
    {"u l a g a n", "u1824.ini u182F.med u1820.med u182D.med u1820.med u1828.fin"},
    {"q u/1 r a", "u182C.ini u1824.medV1 u1837.med u1820.fin"},
    {"oe", "u1825"},
    {"oe r oe", "u1825.ini u1837.med u1825.fin"},
    {"oe d oe r", "u1825.ini u1833.med u1825.med u1837.fin"},
    {"d oe r oe b e", "u1833.ini u1825.medV1 u1837.med u1825.med u182A_1821.fin"},
    {"m oe n g oe/2 n", "u182E.ini u1825.medV1 u1828.medV1 u182D.medV1 u1825.medV2 u1828.fin"},
    {"oe ng g oe/1", "u1825.ini u1829.med u182D_1825.finV1"},
    {"ue", "u1826.iso"},
    {"ue/1", "u1826.isoV1"},
    {"ue r e", "u1826.ini u1837.med u1821.fin"},
    {"ue ng g ue/1", "u1826.ini u1829.med u182D_1826.finV1"},
    {"k ue/1 r ue ng", "u183A_1826.ini u1837.med u1826.med u1829.fin"},
    {"t ue m ue r", "u1832.ini u1826.medV1 u182E.med u1826.med u1837.fin"},
    {"ee", "u1827"},
    {"ee ee", "u1827.ini u1827.fin"},
    {"ee s ee", "u1827.ini u1830.med u1827.fin"},
    {"s ee r", "u1830.ini u1827.med u1837.fin"},
    {"t oe r oe/1 l", "u1832.ini u1825.medV1 u1837.med u1825.medV1 u182F.fin"},
    {"t oe r oe/1", "u1832.ini u1825.medV1 u1837.med u1825.finV1"},
    {"t oe r oe/2 l", "u1832.ini u1825.medV1 u1837.med u1825.medV2 u182F.fin"},
    {"t ue r ue/1 l", "u1832.ini u1826.medV1 u1837.med u1826.medV1 u182F.fin"},
    {"t ue r ue/2 l", "u1832.ini u1826.medV1 u1837.med u1826.medV2 u182F.fin"},
    // Suffixes after an NNBSP: a vowel that begins one is medial before a
    // letter and isolated at the end, as a's rules have it.
    {"n o m _ u n", "u1828.ini u1823.med u182E.fin u1824.med u1828.fin"},
    {"g e r _ ue n", "u182D_1821.ini u1837.fin u1826.med u1828.fin"},
    {"g e r _ e ch e", "u182D_1821.ini u1837.fin u1821.med u1834.med u1821.fin"},
    {"g e r _ i y e n", "u182D_1821.ini u1837.fin u1822.med u1836.med u1821.med u1828.fin"},
    {"n o m _ i", "u1828.ini u1823.med u182E.fin u1822"},
};

// n: dotted before a vowel, without its dot before a consonant, its selectors.
const FormCase kN[] = {
    {"n", "u1828"},
    {"n a r a", "u1828.ini u1820.med u1837.med u1820.fin"},
    {"a n a", "u1820.ini u1828.med u1820.fin"},
    {"q a n", "u182C.ini u1820.med u1828.fin"},
    {"n/1 e", "u1828.iniV1 u1821.fin"},
    {"a n/2 a", "u1820.ini u1828.medV2 u1820.fin"},
    {"a n/3 a", "u1820.ini u1828.medV3 u1820.fin"},
    {"a n d a", "u1820.ini u1828.medV1 u1833.med u1820.fin"},
    {"m i n u", "u182E.ini u1822.med u1828.med u1824.fin"},
    {"a n/1 a", "u1820.ini u1828.medV1 u1820.fin"},
};

// The circle letters p, f, k and kh with every vowel, and alone.
const FormCase kCircleLetters[] = {
    {"p a", "u182B_1820"},
    {"p e", "u182B_1821"},
    {"p i", "u182B_1822"},
    {"p o", "u182B_1823"},
    {"p u", "u182B_1824"},
    {"p oe", "u182B_1825"},
    {"p ue", "u182B_1826"},
    {"p ee", "u182B_1827"},
    {"p I", "u182B_1888"},
    {"a p a", "u1820.ini u182B_1820.fin"},
    {"a p", "u1820.ini u182B.fin"},
    {"l a p", "u182F.ini u1820.med u182B.fin"},
    {"l a p t a", "u182F.ini u1820.med u182B.med u1832.med u1820.fin"},
    {"f", "u1839"},
    {"f a", "u1839_1820"},
    {"a f a", "u1820.ini u1839_1820.fin"},
    {"a f", "u1820.ini u1839.fin"},
    {"f oe", "u1839_1825"},
    {"k", "u183A"},
    {"k e", "u183A_1821"},
    {"a k", "u1820.ini u183A.fin"},
    {"kh", "u183B"},
    {"kh a", "u183B_1820"},
    {"a kh", "u1820.ini u183B.fin"},
    {"p a l", "u182B_1820.ini u182F.fin"},
    {"f a r", "u1839_1820.ini u1837.fin"},
    {"a f a r", "u1820.ini u1839_1820.med u1837.fin"},
    {"k e r e g", "u183A_1821.ini u1837.med u1821.med u182D.fin"},
    {"e k e r", "u1821.ini u183A_1821.med u1837.fin"},
    {"kh a r", "u183B_1820.ini u1837.fin"},
    {"a kh a r", "u1820.ini u183B_1820.med u1837.fin"},
    // A vowel with a selector the standard defines there stays apart and
    // takes that form; ö and ü with FVS1 have circle forms of their own.
    {"a p a/1", "u1820.ini u182B.med u1820.finV1"},
    {"p a/2 r", "u182B_1820.ini u1837.fin"},
    {"k e/1", "u183A.ini u1821.finV1"},
    {"e f i/1 r", "u1821.ini u1839.med u1822.medV1 u1837.fin"},
    {"kh o/1 r", "u183B.ini u1823.medV1 u1837.fin"},
    {"a kh o/1", "u1820.ini u183B.med u1823.finV1"},
    {"p u/1 r", "u182B.ini u1824.medV1 u1837.fin"},
    {"p oe/2 r", "u182B.ini u1825.medV2 u1837.fin"},
    {"e k ue/2 r", "u1821.ini u183A.med u1826.medV2 u1837.fin"},
    {"a b a/1", "u1820.ini u182A_1820.fin"},
};

// q: masculine q, feminine k, the circle forms with the front vowels.
const FormCase kQ[] = {
    {"q", "u182C"},
    {"q/1", "u182C.isoV1"},
    {"q a r a", "u182C.ini u1820.med u1837.med u1820.fin"},
    {"q e", "u182C_1821"},
    {"q/1 e", "u182C.iniV1 u1821.fin"},
    {"a q a", "u1820.ini u182C.med u1820.fin"},
    {"a q/1 e", "u1820.ini u182C.medV1 u1821.fin"},
    {"a q/2 a", "u1820.ini u182C.medV2 u1820.fin"},
    {"a q/3 a", "u1820.ini u182C.medV3 u1820.fin"},
    {"a q", "u1820.ini u182C.fin"},
    {"t a q", "u1832.ini u1820.med u182C.fin"},
    {"t a q t a", "u1832.ini u1820.med u182C.med u1832.med u1820.fin"},
    {"s a q i q u", "u1830.ini u1820.med u182C.med u1822.med u182C.med u1824.fin"},
    {"e k e", "u1821.ini u183A_1821.fin"},
    {"q e r e g", "u182C_1821.ini u1837.med u1821.med u182D.fin"},
    {"q i", "u182C_1822"},
    {"q oe", "u182C_1825"},
    {"q ue ue/1", "u182C_1826.ini u1826.finV1"},
    {"q ue", "u182C_1826"},
    {"q oe/1", "u182C_1825.V1"},
    {"q ue/1", "u182C_1826.V1"},
    // FVS1 asks for the second form before a consonant and a back vowel too.
    {"q/1 m", "u182C.iniV1 u182E.fin"},
    {"q/1 a", "u182C.iniV1 u1820.fin"},
    {"_ q/1 a", "u182C.iniV1 u1820.fin"},
    {"m q/1 a", "u182E.ini u182C.medV1 u1820.fin"},
    {"a q/1 m a", "u1820.ini u182C.medV1 u182E.med u1820.fin"},
    {"q ee", "u182C_1827"},
    {"ue ng q/2 e", "u1826.ini u1829.med u182C.medV2 u1821.fin"},
    {"q e/1", "u182C.ini u1821.finV1"},
    {"e q i/1 r", "u1821.ini u182C.med u1822.medV1 u1837.fin"},
    {"q oe/2 r", "u182C.ini u1825.medV2 u1837.fin"},
    {"e q ue/2 r", "u1821.ini u182C.med u1826.medV2 u1837.fin"},
};

// γ: the dotted and undotted masculine forms, feminine g, circle forms.
const FormCase kGa[] = {
    {"g", "u182D"},
    {"g a l", "u182D.ini u1820.med u182F.fin"},
    {"g/1 a l", "u182D.iniV1 u1820.med u182F.fin"},
    {"g e r", "u182D_1821.ini u1837.fin"},
    {"a g a", "u1820.ini u182D.med u1820.fin"},
    {"a g/1 a", "u1820.ini u182D.medV1 u1820.fin"},
    {"e g/2 e", "u1821.ini u182D.medV2 u1821.fin"},
    {"a g/3 a", "u1820.ini u182D.medV3 u1820.fin"},
    {"a g", "u1820.ini u182D.fin"},
    {"a g/1", "u1820.ini u182D.finV1"},
    {"m a g l a i", "u182E.ini u1820.med u182D.medV1 u182F.med u1820.med u1822.fin"},
    {"e g l e", "u1821.ini =u182D.med u182F.med u1821.fin"},
    {"e g/1 l e", "u1821.ini u182D.medV1 u182F.med u1821.fin"},
    {"q a g a n", "u182C.ini u1820.med u182D.med u1820.med u1828.fin"},
    {"m o ng g o l", "u182E.ini u1823.med u1829.med u182D.med u1823.med u182F.fin"},
    {"e ng g e r", "u1821.ini u1829.med u182D_1821.med u1837.fin"},
    {"g i", "u182D_1822"},
    {"g oe", "u182D_1825"},
    {"g ue r", "u182D_1826.ini u1837.fin"},
    {"g ee", "u182D_1827"},
    {"a g i", "u1820.ini u182D.med u1822.fin"},
    {"g e/1", "u182D.ini u1821.finV1"},
    {"e g e/1", "u1821.ini u182D.med u1821.finV1"},
    {"e g i/1 r", "u1821.ini u182D.medV1 u1822.medV1 u1837.fin"},
    {"g ue/2 r", "u182D.ini u1826.medV2 u1837.fin"},
    {"_ g i/1 r", "u182D.ini u1822.medV1 u1837.fin"},
};

// The other native consonants.
const FormCase kConsonants[] = {
    {"m", "u182E"},
    {"m a l", "u182E.ini u1820.med u182F.fin"},
    {"a m a", "u1820.ini u182E.med u1820.fin"},
    {"n a m", "u1828.ini u1820.med u182E.fin"},
    {"l", "u182F"},
    {"l a m", "u182F.ini u1820.med u182E.fin"},
    {"a l a", "u1820.ini u182F.med u1820.fin"},
    {"o l", "u1823.ini u182F.fin"},
    {"s", "u1830"},
    {"s a r a", "u1830.ini u1820.med u1837.med u1820.fin"},
    {"a s a", "u1820.ini u1830.med u1820.fin"},
    {"u s", "u1824.ini u1830.fin"},
    {"u s/1", "u1824.ini u1830.finV1"},
    {"u s/2", "u1824.ini u1830.finV2"},
    {"sh", "u1831"},
    {"sh i", "u1831.ini u1822.fin"},
    {"a sh a", "u1820.ini u1831.med u1820.fin"},
    {"a sh", "u1820.ini u1831.fin"},
    {"t", "u1832"},
    {"t a l a", "u1832.ini u1820.med u182F.med u1820.fin"},
    {"a t a", "u1820.ini u1832.med u1820.fin"},
    {"a t/1 a", "u1820.ini u1832.medV1 u1820.fin"},
    {"a t", "u1820.ini u1832.fin"},
    {"d", "u1833"},
    {"d a l a i", "u1833.ini u1820.med u182F.med u1820.med u1822.fin"},
    {"d/1 a", "u1833.iniV1 u1820.fin"},
    {"a d a", "u1820.ini u1833.med u1820.fin"},
    {"a d/1 a", "u1820.ini u1833.medV1 u1820.fin"},
    {"a d", "u1820.ini u1833.fin"},
    {"a d/1", "u1820.ini u1833.finV1"},
    {"ch", "u1834"},
    {"ch i", "u1834.ini u1822.fin"},
    {"a ch a", "u1820.ini u1834.med u1820.fin"},
    {"a ch", "u1820.ini u1834.fin"},
    {"j", "u1835"},
    {"j a m", "u1835.ini u1820.med u182E.fin"},
    {"a j a", "u1820.ini u1835.med u1820.fin"},
    {"a j/1 a", "u1820.ini u1835.medV1 u1820.fin"},
    {"a j", "u1820.ini u1835.fin"},
    {"y", "u1836"},
    {"y a m", "u1836.ini u1820.med u182E.fin"},
    {"y/1 a", "u1836.iniV1 u1820.fin"},
    {"a y a", "u1820.ini u1836.med u1820.fin"},
    {"a y/1 a", "u1820.ini u1836.medV1 u1820.fin"},
    {"a y/2 a", "u1820.ini u1836.medV2 u1820.fin"},
    {"a y", "u1820.ini u1836.fin"},
    {"r", "u1837"},
    {"r a", "u1837.ini u1820.fin"},
    {"a r a", "u1820.ini u1837.med u1820.fin"},
    {"a r", "u1820.ini u1837.fin"},
    {"w", "u1838"},
    {"w a", "u1838.ini u1820.fin"},
    {"a w a", "u1820.ini u1838.med u1820.fin"},
    {"a w", "u1820.ini u1838.fin"},
    {"a w/1", "u1820.ini u1838.finV1"},
    {"g e r _ d ue", "u182D_1821.ini u1837.fin u1833.ini u1826.fin"},
    {"q a g a n ~ a", "u182C.ini u1820.med u182D.med u1820.med u1828.fin u1820.finV1"},
};

// The letters of foreign words.
const FormCase kForeign[] = {
    {"ts", "u183C"},
    {"ts a", "u183C.ini u1820.fin"},
    {"a ts a", "u1820.ini u183C.med u1820.fin"},
    {"a ts", "u1820.ini u183C.fin"},
    {"z", "u183D"},
    {"z a", "u183D.ini u1820.fin"},
    {"a z a", "u1820.ini u183D.med u1820.fin"},
    {"a z", "u1820.ini u183D.fin"},
    {"h", "u183E"},
    {"h a", "u183E.ini u1820.fin"},
    {"a h a", "u1820.ini u183E.med u1820.fin"},
    {"a h", "u1820.ini u183E.fin"},
    {"zr", "u183F"},
    {"zr a", "u183F.ini u1820.fin"},
    {"a zr a", "u1820.ini u183F.med u1820.fin"},
    {"a zr", "u1820.ini u183F.fin"},
    {"lh", "u1840"},
    {"lh a", "u1840.ini u1820.fin"},
    {"a lh a", "u1820.ini u1840.med u1820.fin"},
    {"a lh", "u1820.ini u1840.fin"},
    {"zh", "u1841"},
    {"zh a", "u1841.ini u1820.fin"},
    {"a zh a", "u1820.ini u1841.med u1820.fin"},
    {"a zh", "u1820.ini u1841.fin"},
    {"chi", "u1842"},
    {"chi a", "u1842.ini u1820.fin"},
    {"a chi a", "u1820.ini u1842.med u1820.fin"},
    {"a chi", "u1820.ini u1842.fin"},
};

struct FormTable {
  const char* name;
  const FormCase* cases;
  size_t count;
};

template <size_t N>
FormTable Table(const char* name, const FormCase (&cases)[N]) {
  return {name, cases, N};
}

const FormTable kTables[] = {
    Table("vowels", kVowels),       Table("n", kN),          Table("circle letters", kCircleLetters),
    Table("q", kQ),                 Table("γ", kGa),         Table("consonants", kConsonants),
    Table("foreign letters", kForeign),
};

// --- Word notation ------------------------------------------------------------

struct Letter {
  const char* name;
  WORD code;
};
const Letter kLetters[] = {
    {"a", 0x20},  {"e", 0x21},  {"i", 0x22},  {"o", 0x23},  {"u", 0x24},   {"oe", 0x25}, {"ue", 0x26},
    {"ee", 0x27}, {"n", 0x28},  {"ng", 0x29}, {"b", 0x2A},  {"p", 0x2B},   {"q", 0x2C},  {"g", 0x2D},
    {"m", 0x2E},  {"l", 0x2F},  {"s", 0x30},  {"sh", 0x31}, {"t", 0x32},   {"d", 0x33},  {"ch", 0x34},
    {"j", 0x35},  {"y", 0x36},  {"r", 0x37},  {"w", 0x38},  {"f", 0x39},   {"k", 0x3A},  {"kh", 0x3B},
    {"ts", 0x3C}, {"z", 0x3D},  {"h", 0x3E},  {"zr", 0x3F}, {"lh", 0x40},  {"zh", 0x41}, {"chi", 0x42},
    {"I", 0x88},  {"_", 0xAD},  {"~", 0x0E},  {"+", 0x1F},  {"|", 0x1E},
};

std::vector<std::string> Split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> parts;
  for (std::string p; in >> p;) parts.push_back(p);
  return parts;
}

// The filtered word: letters with their selector in the high byte.
std::vector<WORD> Codes(const std::string& word) {
  std::vector<WORD> codes;
  for (std::string part : Split(word)) {
    WORD fvs = 0;
    size_t slash = part.find('/');
    if (slash != std::string::npos) {
      fvs = static_cast<WORD>(0x0A + std::atoi(part.c_str() + slash + 1));
      part.resize(slash);
    }
    WORD code = 0xFFFF;
    for (const Letter& l : kLetters)
      if (part == l.name) code = l.code;
    EXPECT_NE(code, 0xFFFF) << "no letter " << part << " in " << word;
    codes.push_back(static_cast<WORD>(code | fvs << 8));
  }
  return codes;
}

bool IsControl(WORD code) {
  WORD c = code & 0xFF;
  return c == 0xAD || c == 0x0E || c == 0x1F || c == 0x1E;
}

struct Shaped {
  std::vector<WORD> output;
  std::vector<int> index;
};

Shaped FirstPass(const std::vector<WORD>& codes) {
  int n = static_cast<int>(codes.size());
  Shaped s{std::vector<WORD>(n), std::vector<int>(n)};
  int count = 0;
  EXPECT_EQ(VkCMngWordVary(0, codes.data(), n, 0, 0, s.output.data(), &count, s.index.data()), 1);
  EXPECT_EQ(count, n);
  return s;
}

// What a Noto glyph name says: letter, the vowel of a circle form, position.
struct NamedForm {
  WORD letter = 0;
  WORD vowel = 0;
  GlyphPosition position = GlyphPosition::kIsolated;
};

NamedForm ParseName(const std::string& name) {
  NamedForm f;
  f.letter = static_cast<WORD>(std::strtol(name.substr(1, 4).c_str(), nullptr, 16) - 0x1800);
  if (name.size() > 5 && name[5] == '_') f.vowel = static_cast<WORD>(std::strtol(name.substr(6, 4).c_str(), nullptr, 16) - 0x1800);
  if (name.find(".ini") != std::string::npos) f.position = GlyphPosition::kInitial;
  if (name.find(".med") != std::string::npos) f.position = GlyphPosition::kMedial;
  if (name.find(".fin") != std::string::npos) f.position = GlyphPosition::kFinal;
  return f;
}

// Whether the inventory lists `expected` (a Noto name, or =name for a form
// of our own) among the forms of `code` for this letter.
bool InventoryDraws(WORD code, const std::string& expected) {
  bool own = !expected.empty() && expected[0] == '=';
  std::string name = own ? expected.substr(1) : expected;
  NamedForm want = ParseName(name);
  const GlyphForm* first = nullptr;
  const GlyphForm* last = nullptr;
  FindGlyphForms(code, &first, &last);
  for (const GlyphForm* f = first; f != last; ++f) {
    if (f->script != 0 || f->letter != want.letter || f->vowel != want.vowel) continue;
    if (f->position != want.position) continue;
    if (own ? !f->noto : (f->noto && name == f->noto)) return true;
  }
  return false;
}

// Every glyph of the word and the input code it starts at.
struct Glyph {
  WORD code;
  int input;
};

std::vector<Glyph> Glyphs(const std::vector<WORD>& codes, const Shaped& s) {
  std::vector<Glyph> glyphs;
  for (size_t k = 0; k < s.output.size(); ++k) {
    WORD out = s.output[k];
    if (out == VKVARY_MERGED_PREV || out == VKVARY_MERGED_NEXT || out == VKVARY_HIDDEN) continue;
    if (IsControl(codes[s.index[k]])) continue;
    glyphs.push_back({out, s.index[k]});
  }
  return glyphs;
}

using testsupport::Hex;

TEST(TraditionalRules, WordsShapeToTheExpectedForms) {
  for (const FormTable& t : kTables) {
    for (size_t i = 0; i < t.count; ++i) {
      const FormCase& c = t.cases[i];
      std::vector<WORD> codes = Codes(c.word);
      std::vector<Glyph> glyphs = Glyphs(codes, FirstPass(codes));
      std::vector<std::string> forms = Split(c.forms);
      ASSERT_EQ(glyphs.size(), forms.size()) << t.name << ": " << c.word;
      for (size_t g = 0; g < forms.size(); ++g) {
        NamedForm want = ParseName(forms[g][0] == '=' ? forms[g].substr(1) : forms[g]);
        EXPECT_EQ(codes[glyphs[g].input] & 0xFF, want.letter) << c.word << ": glyph " << g << " starts at another letter";
        EXPECT_TRUE(InventoryDraws(glyphs[g].code, forms[g]))
            << t.name << ": " << c.word << ": glyph " << g << " is " << Hex(glyphs[g].code) << ", which does not draw "
            << forms[g];
      }
    }
  }
}

// Every letter of the table appears in every position in the words above.
TEST(TraditionalRules, TheWordsCoverEveryLetterInEveryPosition) {
  std::vector<int> seen(0x43, 0);
  for (const FormTable& t : kTables)
    for (size_t i = 0; i < t.count; ++i)
      for (const std::string& f : Split(t.cases[i].forms)) {
        NamedForm n = ParseName(f[0] == '=' ? f.substr(1) : f);
        if (n.letter < 0x43) seen[n.letter] |= 1 << static_cast<int>(n.position);
        if (n.vowel && n.vowel < 0x43) seen[n.vowel] |= 1 << static_cast<int>(n.position);
      }
  for (int letter = 0x21; letter <= 0x42; ++letter) {
    if (letter == 0x29 || letter == 0x2A) continue;  // ng and ba have tests of their own
    EXPECT_EQ(seen[letter], 0xF) << "letter " << Hex(letter) << " lacks a position (mask " << seen[letter] << ")";
  }
}

// Each selector the standard defines for a letter and position, as
// StandardizedVariants.txt lists them, is in some word above.
TEST(TraditionalRules, TheWordsCoverEverySelectorOfTheStandard) {
  struct Variant {
    WORD letter;
    WORD fvs;
    GlyphPosition position;
  };
  using P = GlyphPosition;
  const Variant kStandard[] = {
      {0x21, 0x0B, P::kInitial}, {0x21, 0x0B, P::kFinal},   {0x22, 0x0B, P::kMedial},  {0x23, 0x0B, P::kMedial},
      {0x23, 0x0B, P::kFinal},   {0x24, 0x0B, P::kMedial},  {0x25, 0x0B, P::kMedial},  {0x25, 0x0B, P::kFinal},
      {0x25, 0x0C, P::kMedial},  {0x26, 0x0B, P::kIsolated}, {0x26, 0x0B, P::kMedial}, {0x26, 0x0B, P::kFinal},
      {0x26, 0x0C, P::kMedial},  {0x28, 0x0B, P::kInitial}, {0x28, 0x0B, P::kMedial},  {0x28, 0x0C, P::kMedial},
      {0x28, 0x0D, P::kMedial},  {0x2C, 0x0B, P::kIsolated}, {0x2C, 0x0B, P::kInitial},
      {0x2C, 0x0B, P::kMedial},  {0x2C, 0x0C, P::kMedial},  {0x2C, 0x0D, P::kMedial},  {0x2D, 0x0B, P::kInitial},
      {0x2D, 0x0B, P::kMedial},  {0x2D, 0x0B, P::kFinal},   {0x2D, 0x0C, P::kMedial},  {0x2D, 0x0D, P::kMedial},
      {0x30, 0x0B, P::kFinal},   {0x30, 0x0C, P::kFinal},   {0x32, 0x0B, P::kMedial},  {0x33, 0x0B, P::kInitial},
      {0x33, 0x0B, P::kMedial},  {0x33, 0x0B, P::kFinal},   {0x35, 0x0B, P::kMedial},  {0x36, 0x0B, P::kInitial},
      {0x36, 0x0B, P::kMedial},  {0x36, 0x0C, P::kMedial},  {0x38, 0x0B, P::kFinal},
  };
  for (const Variant& v : kStandard) {
    bool found = false;
    for (const FormTable& t : kTables)
      for (size_t i = 0; i < t.count && !found; ++i) {
        std::vector<WORD> codes = Codes(t.cases[i].word);
        std::vector<Glyph> glyphs = Glyphs(codes, FirstPass(codes));
        for (size_t g = 0; g < glyphs.size(); ++g) {
          WORD code = codes[glyphs[g].input];
          if ((code & 0xFF) != v.letter || code >> 8 != v.fvs) continue;
          const GlyphForm* first = nullptr;
          const GlyphForm* last = nullptr;
          FindGlyphForms(glyphs[g].code, &first, &last);
          for (const GlyphForm* f = first; f != last; ++f)
            found = found || (f->letter == v.letter && f->fvs == v.fvs && f->position == v.position);
        }
      }
    EXPECT_TRUE(found) << "no word shows letter " << Hex(v.letter) << " with FVS " << v.fvs << " in position "
                       << static_cast<int>(v.position);
  }
}

// --- HarfBuzz with Noto Sans Mongolian as a reference ------------------------

// Where Noto's glyph differs from ours, what HarfBuzz gives for the whole
// word and why our rules differ, as taken against Noto Sans Mongolian 2.001
// (notoreference::kListedNotoVersion).
struct NotoDifference {
  const char* word;
  const char* noto;
  const char* why;
};
const NotoDifference kNotoDifferences[] = {
    {"q/1 e", "u182C_1821.V1",
     "FVS1 on q keeps the masculine q apart from a front vowel, so that q and e stay two forms; Noto varies "
     "the circle form instead"},
    {"a q/1 e", "u1820.ini u182C_1821.finV1", "as above, in the middle of a word"},
    {"s a q i q u", "u1830.ini u1820.med u182C_1822.med u182C.med u1824.fin",
     "q before i in a back word (a before it) is the masculine q, and i stands on its own; Noto always joins "
     "q with i"},
    {"a g i", "u1820.ini u182D_1822.fin", "as above for γ before i in a back word"},
    {"g e r _ e ch e", "u182D_1821.ini u1837.fin u1821.ini u1834.med u1821.fin",
     "a suffix's first vowel after an NNBSP is medial before a letter, as a's rules give it (107); Noto "
     "draws e initial (but u and ü medial)"},
    {"n o m _ i", "u1828.ini u1823.med u182E.fin u1822.fin",
     "a suffix vowel alone after an NNBSP stays isolated, as a's rules keep it; Noto draws it final"},
    {"g e r _ d ue", "u182D_1821.ini u1837.fin u1833.iniV1 u1826.fin",
     "a consonant after an NNBSP takes its initial form, which font 12's word-initial ligatures expect; "
     "Noto draws a suffix's d with its second form"},
    {"q a g a n ~ a", "u182C.ini u1820.med u182D.med u1820.med u1828.medV2 u1820.finV1",
     "a letter before an MVS ends its part of the word with the final form; Noto draws n with its third "
     "medial form there"},
    {"p a/2 r", "u182B.ini u1820.medV2 u1837.fin",
     "a's own rules give FVS2 its form only after a ZWJ (after a letter the medial a is 105), so pa and a "
     "join as they do without it"},
    {"a b a/1", "u1820.ini u182A.med u1820.finV1",
     "ba's own rules join it with the vowel after it whatever selector the vowel carries, save FVS1 on ö and ü"},
    {"e g l e", "u1821.ini u182D_182F.med u1821.fin",
     "Noto joins γ and l into one glyph; here that is the second pass's work (a ligature of the font), the "
     "first pass gives the feminine g and l"},
};

using notoreference::HarfBuzzAvailable;
using notoreference::NotoGlyph;
using notoreference::NotoVersionNote;

// The glyphs HarfBuzz chooses for the word, without the glyphs of joiners,
// separators and selectors.
std::vector<NotoGlyph> NotoGlyphsOf(const std::vector<WORD>& codes) {
  std::vector<NotoGlyph> glyphs;
  for (const NotoGlyph& g : notoreference::HarfBuzzShape(codes))
    if (g.name != "space" && g.name != "NNBSP") glyphs.push_back(g);
  return glyphs;
}

std::vector<std::string> NotoGlyphs(const std::vector<WORD>& codes) {
  std::vector<std::string> names;
  for (const NotoGlyph& g : NotoGlyphsOf(codes)) names.push_back(g.name);
  return names;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
  return s;
}

TEST(TraditionalRules, AgreesWithHarfBuzzAndNoto) {
  REQUIRE_REFERENCE(HarfBuzzAvailable(), "hb-shape or Noto Sans Mongolian");
  ASSERT_FALSE(NotoGlyphs(Codes("a")).empty()) << "hb-shape gives no glyphs";
  size_t differences = 0;
  for (const FormTable& t : kTables)
    for (size_t i = 0; i < t.count; ++i) {
      const FormCase& c = t.cases[i];
      std::string noto = Join(NotoGlyphs(Codes(c.word)));
      const NotoDifference* listed = nullptr;
      for (const NotoDifference& d : kNotoDifferences)
        if (std::string(d.word) == c.word) listed = &d;
      if (listed) {
        ++differences;
        EXPECT_EQ(noto, listed->noto) << c.word << " (" << listed->why << ")" << NotoVersionNote();
        EXPECT_NE(noto, c.forms) << c.word << " is listed as a difference but agrees" << NotoVersionNote();
      } else {
        EXPECT_EQ(noto, c.forms) << t.name << ": " << c.word << ": HarfBuzz and our forms differ" << NotoVersionNote();
      }
    }
  EXPECT_EQ(differences, sizeof(kNotoDifferences) / sizeof(kNotoDifferences[0])) << "a listed word is in no table";
}

// Where Noto draws a letter with a selector otherwise than without it, the
// shaper gives it another code too: one code draws one glyph, so a selector
// whose form shared the default's code would do nothing.  Each word of the
// tables with a selector is shaped again without it; the words whose
// difference from Noto is listed above are left out.
TEST(TraditionalRules, ASelectorThatChangesNotosGlyphChangesTheCode) {
  REQUIRE_REFERENCE(HarfBuzzAvailable(), "hb-shape or Noto Sans Mongolian");
  int compared = 0;
  for (const FormTable& t : kTables)
    for (size_t i = 0; i < t.count; ++i) {
      bool listed = false;
      for (const NotoDifference& d : kNotoDifferences) listed = listed || std::string(d.word) == t.cases[i].word;
      if (listed) continue;
      const std::vector<WORD> codes = Codes(t.cases[i].word);
      for (size_t k = 0; k < codes.size(); ++k) {
        if (!(codes[k] >> 8)) continue;
        std::vector<WORD> plain = codes;
        plain[k] &= 0xFF;
        // The glyph that draws letter k: the one that starts at it, or at a
        // letter before it that it joins.
        auto notoAt = [&](const std::vector<NotoGlyph>& glyphs) {
          std::string name;
          for (const NotoGlyph& g : glyphs)
            if (g.input <= static_cast<int>(k)) name = g.name + "@" + std::to_string(g.input);
          return name;
        };
        auto oursAt = [&](const std::vector<WORD>& word) {
          Shaped shaped = FirstPass(word);
          size_t at = k;
          while (at > 0 && shaped.output[at] == VKVARY_MERGED_PREV) --at;
          return Hex(shaped.output[at]) + "@" + std::to_string(at);
        };
        std::string noto = notoAt(NotoGlyphsOf(codes)), notoPlain = notoAt(NotoGlyphsOf(plain));
        ASSERT_FALSE(noto.empty() || notoPlain.empty()) << t.cases[i].word << ": HarfBuzz gives no glyph at " << k;
        if (noto == notoPlain) continue;
        ++compared;
        EXPECT_NE(oursAt(codes), oursAt(plain)) << t.name << ": " << t.cases[i].word << ": Noto draws " << noto
                                                << " with the selector and " << notoPlain
                                                << " without it, but both shape to " << oursAt(codes)
                                                << NotoVersionNote();
      }
    }
  EXPECT_GT(compared, 40);
}

// --- Ligature conditions ---------------------------------------------------------

// Words whose first pass gives the conditions of the ligature rules (with
// the words of the tables above).  Where no real word has the pair (a
// selector inside a word, a consonant pair of a loanword, a suffix after an
// NNBSP), a short syllable shows it; real words carry their meaning.
const char* const kLigatureWords[] = {
    "s a ng a/1 r",
    "t e ng g r i",  // tenggri, sky
    "a ng q a n",  // angqan, first
    "j a ng l a",
    "a b l a",
    "a m m a",
    "a l l a",
    "n j a",
    "n i",  // ni, a particle
    "n e r e",  // nere, name
    "a b s a",
    "q/1 e r e g",
    "m e r g e n",  // mergen, wise
    "l e g e",
    "s j a",
    "s e r e",  // sere-, to wake
    "t e r e",  // tere, that
    "_ d a",  // the suffix -da
    "_ j j a",
    "j j a",
    "_ j a r",
    "_ j e r",
    "j e r",
    "_ j",
    "a j l a",
    "a j i",
    "y a",  // ya, why
    "y e k e",  // yeke, big
    "_ y i",
    "_ y a r",
    "_ y e r",
    "a y a r",
    "e y e r",
    "_ r a",
    "r e m",
    "a r j a",
    "a r a n",
    "_ w a",
    "_ chi a",
    "a q a n",
    "q a/1 a n",
    "n a/1 e r",
    "q a/1 i n",
    "m e l e",
    "e q/2 a r",
    "a q/1 e r",
    "e m e g e",  // emege, grandmother
    "a m a r",
    "e l e s",  // eles, sand
    "a g s a r",
    "a s j a",
    "a s a r",
    "e s e r",
    "a t j a",
    "a t a r",
    "e t e r",
    "a t i n",
    "a d i l",  // adil, alike
    "q a d a g",  // qadaγ, nail
    "a d/1 a r",
    "e d/1 e r",
    "a d/1 i r",
    "a d j a",
    "b a i",  // bai, is
    "b o l o d",  // bolod, steel
    "b o l",  // bol-, to become
    "q e i",  // kei, wind
    "e q ue l e",
    "_ q e",
    "_ q e r",
    "_ q i",
    "_ q i r",
    "q i r",  // kir, dirt
    "_ q oe r",
    "_ q oe",
    "_ q oe/1",
    "q oe/1",
    "_ q ee r",
    "q ee r",
    "_ q ee",
    "_ g e r",
    "_ g e",
    "g e",  // ge-, to say
    "_ g i r",
    "g i r",
    "_ g i",
    "_ g oe r",
    "_ g oe",
    "_ g ee r",
    "g ee r",
    "_ g ee",
    "_ g/1 a l",
    "g/1 a l",
};

// Rules of font 12 that no first pass of these rules can give the
// conditions of, and why.  (The rules whose current code is 0D2, which is
// no vary-form code, are left out altogether.)
struct Unreachable {
  WORD current;
  WORD next;
  VarySlot before;
  const char* why;
};
const Unreachable kUnreachable[] = {
    {0x02C, 0x10C, {}, "q at the start before e is always joined with it (214), or with FVS1 is its second form (162)"},
    {0x11C, 0x10C, {}, "q in the middle before e is always joined with it (214), or with FVS1 is its second form (26E)"},
    {0x02D, 0x10C, {}, "γ at the start before e is always joined with it (21F), or with FVS1 is 11B"},
    {0x219, 0xFFFD, 0xAD, "219 is the medial kö/kü; at the start of a word or suffix it is 218"},
    {0x219, 0xFFFD, P2, "as above"},
    {0x21E, 0xFFFD, 0xAD, "21E is the medial kö/kü with FVS1, which the standard defines in the middle only"},
    {0x21E, 0xFFFD, P2, "as above"},
    {0x224, 0xFFFD, 0xAD, "224 is the medial gö/gü; at the start it is 223"},
    {0x224, 0xFFFD, P2, "as above"},
};

bool IsUnreachable(const LigatureRule& r) {
  for (const Unreachable& u : kUnreachable)
    if (u.current == r.current && u.next == r.next && u.before == r.inputBefore) return true;
  return false;
}

// Whether the rule's conditions hold somewhere in the first pass of the word.
bool ConditionsHold(const LigatureRule& rule, const std::vector<WORD>& codes) {
  Shaped s = FirstPass(codes);
  LigatureRule alone = rule;
  for (int& k : alone.skip) k = 1;
  LigatureRuleEntry entry{12, 1, &alone};
  int count = static_cast<int>(s.output.size()), n = static_cast<int>(codes.size());
  auto firstAt = [&](int k) { return k >= 0 && k < count ? s.output[k] : static_cast<WORD>(kNoCode); };
  auto inputAt = [&](int j) { return j >= 0 && j < n ? codes[j] : static_cast<WORD>(0x00FF); };
  for (int k = 0; k < count; ++k) {
    int j = s.index[k];
    LigatureNeighbours at{};
    at.current = s.output[k];
    at.previous = firstAt(k - 1);
    at.next = firstAt(k + 1);
    at.nextButOne = firstAt(k + 2);
    at.inputBefore = inputAt(j - 1);
    at.inputTwoBefore = inputAt(j - 2);
    at.inputTwoAfter = j < n - 2 ? codes[j + 2] : static_cast<WORD>(0x00FF);
    at.lastEmitted = firstAt(k - 1);
    LigatureMatch m{};
    if (MatchLigatureRules(&entry, 0, at, RuleScan::kPlain, m)) return true;
  }
  return false;
}

TEST(TraditionalRules, SomeWordGivesTheConditionsOfEveryLigatureRule) {
  std::vector<std::vector<WORD>> words;
  for (const char* w : kLigatureWords) words.push_back(Codes(w));
  for (const FormTable& t : kTables)
    for (size_t i = 0; i < t.count; ++i) words.push_back(Codes(t.cases[i].word));
  const LigatureRuleEntry* font12 = FindLigatureRuleEntry(TraditionalLigatureRules, 12);
  ASSERT_NE(font12, nullptr);
  ASSERT_NE(TraditionalLigatureRules.defaultEntry, nullptr);
  for (const LigatureRuleEntry* e : {TraditionalLigatureRules.defaultEntry, font12}) {
    for (int r = 0; r < e->count; ++r) {
      const LigatureRule& rule = e->rules[r];
      if (rule.current == 0x0D2) continue;
      bool holds = false;
      for (const std::vector<WORD>& w : words) holds = holds || ConditionsHold(rule, w);
      if (e == font12 && IsUnreachable(rule)) {
        EXPECT_FALSE(holds) << "font 12 rule " << r << " is listed as unreachable but some word reaches it";
      } else {
        EXPECT_TRUE(holds) << "font " << e->fontId << " rule " << r << " (current " << Hex(rule.current) << ", next "
                           << Hex(rule.next) << ", output " << Hex(rule.output) << "): no word gives its conditions";
      }
    }
  }
}

}  // namespace
