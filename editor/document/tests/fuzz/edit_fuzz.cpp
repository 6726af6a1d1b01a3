// Fuzz target of the document's edit operation: the input is a run of
// commands on a text of Mongolian words (traditional and Todo letters, their
// selectors and joiners, with Latin, Chinese and line breaks among them):
// EditCodes with any operation, positions and cells, Undo and Redo.  An edit
// that is made gives positions inside the text, one that is refused changes
// nothing; an undo gives back the text before the edit it undoes, a redo the
// text after it, and each is refused only when there is none to make; the
// view's selection stays inside the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kesmo/VkWTextDoc.h"
#include "testing/DocumentText.h"
#include "testing/SelectionView.h"
#include "testing/TessinCells.h"
#include "zentor/VkCode.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "edit_fuzz: %s\n", what);
    std::abort();
  }
}

// What the cells are made of: letters, controls and other text.
std::vector<std::string> MakePieces() {
  std::vector<std::string> pieces;
  for (int inner : {0x20, 0x21, 0x22, 0x23, 0x26, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x37, 0x3A, 0x88})
    pieces.push_back(MongolianEscape(inner));
  for (int inner : {0x20, 0x2C, 0x2D}) pieces.push_back(MongolianEscape(inner, 0x0B));
  pieces.push_back(MongolianEscape(0x2D, 0x0C));
  for (int inner : {0x20, 0x44, 0x45, 0x47, 0x4A, 0x4E, 0x50, 0x58, 0x2F})
    pieces.push_back(MongolianEscape(inner, 0, VKSCRIPT_TODO));
  pieces.push_back(MongolianEscape(0x20, 0, VKSCRIPT_XIBE));
  pieces.push_back(MongolianEscape(0x2A, 0, VKSCRIPT_MANCHU));
  // FVS1-3, MVS, ZWNJ, ZWJ, NNBSP, digits and punctuation.
  for (int inner : {0x0B, 0x0C, 0x0D, 0x0E, 0x1E, 0x1F, 0xAD, 0x10, 0x03}) pieces.push_back(MongolianEscape(inner));
  pieces.push_back(MongolianEscape(0x1F, 0, VKSCRIPT_TODO));
  for (const char* other : {"x", " ", "\r\n", "\xD6\xD0", "\t"}) pieces.push_back(other);
  return pieces;
}

const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = MakePieces();
  return pieces;
}

std::vector<tagVkCode> CellsOf(CVkWTextDoc& doc) {
  std::vector<tagVkCode> cells;
  for (int i = 0; i < doc.GetCodeCount(); ++i) cells.push_back(*doc.GetCodeAt(i));
  return cells;
}

using testsupport::TextOf;  // the document's text: what it would save

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!VkCodeBindMongolianLibrary(QUORVIK_PATH)) {
    std::fprintf(stderr, "edit_fuzz: cannot bind %s\n", QUORVIK_PATH);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
  auto below = [&](int n) { return n > 0 ? static_cast<int>(next() % static_cast<unsigned>(n)) : 0; };
  auto piecesOf = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += Pieces()[next() % Pieces().size()];
    return TessinCells(text);
  };

  // One document for every input, made new for each: a new document keeps
  // its undo block, so an input does not pay for a fresh one.
  static CVkWTextDoc* const shared = [] {
    auto* made = new CVkWTextDoc;
    made->m_bAutoDelete = FALSE;
    return made;
  }();
  CVkWTextDoc& doc = *shared;
  check(doc.OnNewDocument(), "a new document");
  check(doc.GetCodeCount() == 0 && doc.GetUndoBuffer().GetRecordCount() == 0 && !doc.IsModified(),
        "a new document that is not empty");
  testsupport::SelectionView view;
  doc.AddView(&view);
  {
    std::vector<tagVkCode> start = piecesOf(below(24));
    if (!start.empty()) doc.EditCodes(EDITOP_INSERTTEXT, 0, 0, 0, start.data(), int(start.size()), nullptr, FALSE);
    doc.GetUndoBuffer().Clear();
  }
  std::vector<std::string> states = {TextOf(doc)};  // the texts by undo index
  size_t current = 0;
  while (at < size) {
    const int count = doc.GetCodeCount();
    const int what = below(8);
    if (what < 5) {
      const int op = below(10);
      const int a = below(count + 1);
      const int b = below(std::min(6, count - a) + 1);
      const int c = op == EDITOP_DROP ? below(count + 1) : a;
      std::vector<tagVkCode> given;
      if ((op == EDITOP_DROP || op == EDITOP_ATTRIBUTE) && b > 0) {
        // What the editor gives: the cells of the range, underlined or not.
        const std::vector<tagVkCode> cells = CellsOf(doc);
        given.assign(cells.begin() + a, cells.begin() + a + b);
        if (op == EDITOP_ATTRIBUTE) {
          const WORD underline = static_cast<WORD>(next() & 1);
          for (tagVkCode& g : given) g.Attribute = underline;
        }
      } else {
        given = piecesOf(below(5));
      }
      int pos = -1, cnt = -1;
      const int made = doc.EditCodes(op, a, b, c, given.empty() ? nullptr : given.data(), int(given.size()), &view,
                                     TRUE, &pos, &cnt);
      if (made) {
        check(made == 1, "edit result");
        check(pos >= 0 && cnt >= 0 && pos + cnt <= doc.GetCodeCount(), "inserted cells outside the text");
        states.resize(current + 1);
        states.push_back(TextOf(doc));
        ++current;
      } else {
        check(TextOf(doc) == states[current], "a refused edit changed the text");
      }
    } else if (what < 7) {
      const int made = doc.Undo(&view, TRUE);
      check(made == (current > 0 ? 1 : 0), "undo made or refused wrongly");
      if (made) --current;
      check(TextOf(doc) == states[current], "undo did not give back the text before the edit");
    } else {
      const int made = doc.Redo(&view, TRUE);
      check(made == (current + 1 < states.size() ? 1 : 0), "redo made or refused wrongly");
      if (made) ++current;
      check(TextOf(doc) == states[current], "redo did not give back the text after the edit");
    }
    const int now = doc.GetCodeCount();
    check(view.anchor >= 0 && view.anchor <= now && view.caret >= 0 && view.caret <= now,
          "the selection left the text");
  }
  doc.RemoveView(&view);
  return 0;
}
