// The shaping bridge to the Mongolian code library, and the queries on
// shaped cells that layout and painting ask.
#include "zentor/VkVary.h"

#include <vector>

#include "mngbind.h"
#include "zentor/VkGlobal.h"
#include "zentor/VkVaryCodeParam.h"

namespace {

bool IsMarker(WORD vary) {
  return vary == VKVARY_MERGED_NEXT || vary == VKVARY_MERGED_PREV || vary == VKVARY_HIDDEN;
}

}  // namespace

namespace {

// What the bound library says of the codes a shaped cell takes, learnt once
// a binding: the classes VkCodeSetKind gives a Mongolian cell, by script,
// selector (none, FVS1-FVS3) and low byte of its code, and the display code
// of every vary-form code.  Other codes are asked each time.
struct ShapedCellFields {
  static constexpr int kScripts = 4, kSelectors = 4, kVaryForms = 0x400;
  unsigned generation;
  struct Classes {
    BYTE subType, kind, wordClass;
  } classes[kScripts][kSelectors][256];
  WORD display[kVaryForms];

  explicit ShapedCellFields(unsigned gen) : generation(gen), classes(), display() {
    for (int s = 0; s < kScripts; ++s)
      for (int f = 0; f < kSelectors; ++f)
        for (int low = 0; low < 256; ++low) {
          tagVkCode cell{};
          cell.Type = VKCODE_MONGOLIAN;
          cell.Script = static_cast<BYTE>(s);
          cell.Code = static_cast<WORD>((f == 0 ? 0 : 0x0A + f) << 8 | low);
          VkCodeSetKind(cell);
          classes[s][f][low] = {cell.SubType, cell.Kind, cell.WordClass};
        }
    for (int v = 0; v < kVaryForms; ++v) display[v] = zentor::MngVaryFormCodeToDisplayCode(static_cast<WORD>(v));
  }

  // VkCodeSetKind on a Mongolian cell whose other fields are zero but
  // Script and Code.
  void SetKind(tagVkCode& cell) const {
    const unsigned high = cell.Code >> 8;
    const int f = high == 0 ? 0 : (high >= 0x0B && high <= 0x0D ? static_cast<int>(high - 0x0A) : -1);
    if (f < 0 || cell.Script >= kScripts) {
      VkCodeSetKind(cell);
      return;
    }
    const Classes& c = classes[cell.Script][f][cell.Code & 0xFF];
    cell.SubType = c.subType;
    cell.Kind = c.kind;
    cell.WordClass = c.wordClass;
  }
  WORD Display(WORD vary) const { return vary < kVaryForms ? display[vary] : zentor::MngVaryFormCodeToDisplayCode(vary); }
};

// The shaping of one run.  `room(v)` gives the array the v shaped cells are
// written to; it is asked only when there are shaped cells, and it may throw.
// shapedCount receives v then; it stays 0 when nothing was shaped.
template <typename Room>
int ShapeRun(const tagVkCode* cells, int count, int& shapedCount, const CVkVaryCodeParam* param, Room room) {
  shapedCount = 0;
  if (!cells || count <= 0) return 0;
  const BYTE type = cells[0].Type;
  const BYTE script = cells[0].Script;
  if (type != VKCODE_MONGOLIAN) return 0;
  const int ligature = param ? param->IsMngFontLigature() : 0;
  const int fontId = param ? param->GetMngFontID() : 0;

  // Words are short: their working arrays live on the stack, and only a
  // longer run takes them from the heap.  Zero-filled, as what a library
  // leaves unwritten reads as zero.
  constexpr int kShortRun = 64;
  WORD codesShort[kShortRun], filteredShort[kShortRun] = {}, varyShort[kShortRun] = {};
  int fromShort[kShortRun] = {};
  std::vector<WORD> codesLong, filteredLong, varyLong;
  std::vector<int> fromLong;
  auto arrayFor = [count](auto* shortArray, auto& longArray) {
    if (count <= kShortRun) return shortArray;
    longArray.resize(static_cast<size_t>(count));
    return longArray.data();
  };
  WORD* codes = arrayFor(codesShort, codesLong);
  WORD* filtered = arrayFor(filteredShort, filteredLong);
  WORD* vary = arrayFor(varyShort, varyLong);
  int* from = arrayFor(fromShort, fromLong);
  for (int i = 0; i < count; ++i) codes[i] = cells[i].Code;

  // The filter's index map says which input cell each filtered code comes
  // from; the shaped cell takes that cell's Attribute, so that a user's
  // underline stays with its character when a selector folds into the
  // letter before it or a joiner is dropped.
  int f = 0;
  if (!zentor::MngWordFilt(script, codes, count, filtered, &f, from) || f < 0 || f > count)
    return 0;  // the Mongolian library is not bound: the run stays as it is
  int change = f - count;
  if (f == 0) return change;

  int v = 0;
  if (!zentor::MngWordVary(script, filtered, f, ligature, fontId, vary, &v, nullptr) ||
      v != f)
    return 0;  // the shaper keeps the count; anything else leaves the run as it is
  change += v - f;

  // The attributes are taken before any shaped cell is written: the cells
  // may be written over the run itself.
  for (int i = 0; i < v; ++i) {
    const int source = from[i];
    codes[i] = source >= 0 && source < count ? cells[source].Attribute : 0;
  }
  const ShapedCellFields& fields = zentor::LearntFromBinding<ShapedCellFields>();
  tagVkCode* out = room(v);
  for (int i = 0; i < v; ++i) {
    tagVkCode cell{};
    cell.Type = type;
    cell.Script = script;
    cell.Code = filtered[i];
    cell.VaryCode = IsMarker(vary[i]) ? vary[i] : fields.Display(vary[i]);
    fields.SetKind(cell);
    cell.Attribute = codes[i];
    out[i] = cell;
  }
  shapedCount = v;
  return change;
}

}  // namespace

int VkCodeVaryCodeText(const tagVkCode* cells, int count, HGLOBAL& shaped, int& shapedCount,
                       const CVkVaryCodeParam* param) {
  shaped = nullptr;
  // The block is held by its owner until the cells are in it.
  CGlobalBlock block;
  const int change = ShapeRun(cells, count, shapedCount, param, [&block](int v) {
    LPVOID locked = nullptr;
    int capacity = 0;
    int granule = 0;
    // Granule 1: room for the shaped cells and one zero cell after them.
    VkGlobalSetBufferSize(block.Handle(), locked, capacity, granule, v, 1, static_cast<int>(sizeof(tagVkCode)), 0);
    return static_cast<tagVkCode*>(locked);
  });
  if (block) {
    GlobalUnlock(block.Get());
    shaped = block.Release();
  }
  return change;
}

int VkCodeVaryCodeCells(const tagVkCode* cells, int count, tagVkCode* shaped, int& shapedCount,
                        const CVkVaryCodeParam* param) {
  shapedCount = 0;
  if (!shaped) return 0;
  return ShapeRun(cells, count, shapedCount, param, [shaped](int) { return shaped; });
}

WORD VkCodeGetDisplayCode(const tagVkCode& code, int useVaryCode) {
  if (useVaryCode) return code.VaryCode;
  tagVkCode unshaped = code;
  VkCodeSetVaryCode(unshaped);
  return unshaped.VaryCode;
}

WORD VkCodeGetVaryCodeType(const tagVkCode& code, const tagVkCode* previous, const tagVkCode* next,
                           int showSpaces, int hide) {
  if (code.Type == VKCODE_NONE || code.Type == VKCODE_CONTROL) return 0x00FF;
  const WORD vary = code.VaryCode;
  if (code.Type == VKCODE_MONGOLIAN && code.SubType == VKSUB_MNGSIW) {
    if (hide || vary == VKVARY_HIDDEN) return 3;
    const WORD c = code.Code;
    if (zentor::MngIsNNBSP(c) || zentor::MngIsMVS(c)) return showSpaces ? 4 : 3;
    if (zentor::MngIsZWJ(c) || zentor::MngIsZWNJ(c)) return 0x0204;
    if (zentor::MngIsFVS(c)) return 3;
    return 0;
  }
  switch (vary) {
    case 0: return 0x00FF;
    case VKVARY_MERGED_PREV: return previous && VkCodeIsKindInWord(*previous, code) ? 1 : 0;
    case VKVARY_MERGED_NEXT: return next && VkCodeIsKindInWord(*next, code) ? 2 : 0;
    default: {
      WORD type = 0;
      if (previous && previous->VaryCode == VKVARY_MERGED_NEXT) type |= 0x0200;
      if (next && next->VaryCode == VKVARY_MERGED_PREV) type |= 0x0100;
      return type;
    }
  }
}

int VkCodeGetSpaceWidth(int flag, int width, int spaceType) {
  const int least = flag == 0 ? 1 : 0;
  int value;
  switch (spaceType) {
    case 2: value = least; break;
    case 3: value = width / 2; break;
    case 4: value = width / 4; break;
    case 5: value = width / 8; break;
    case 6: value = width / 3; break;
    case 7: value = width / 6; break;
    default: value = width; break;
  }
  return value > least ? value : least;
}
