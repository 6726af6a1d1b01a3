// The text document: EditCodes for every operation (new text, undo ranges,
// record size, what the views are told, selections), undo and redo back to
// every earlier text, the question for an edit too large to undo, the
// modified flag and the save point, the journal, and a randomised run
// against a model text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kesmo/VkWTextDoc.h"
#include "platform/codepage.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "testing/DocumentText.h"
#include "testing/TempFolder.h"
#include "testing/TessinCells.h"
#include "zentor/VkFind.h"
#include "zentor/VkVary.h"

namespace {

using namespace testsupport;

std::vector<tagVkCode> CellsOf(const std::string& text) { return TessinCells(text); }

using testsupport::TextOf;

// The Attribute word of cell i, copied out of the packed cell.
WORD AttributeOf(CVkWTextDoc& doc, int i) { return WORD{doc.GetCodeAt(i)->Attribute}; }

std::string Utf8(const std::string& gbk) { return PlatformCodePageToUtf8(gbk, 936); }

// A view that records what the document tells it and keeps a selection.
class CRecordingView : public CView, public CVkWTextDocViewSink {
 public:
  int OnTextReplaced(int position, int removed, int now, int* before, int* after) override {
    log << "R" << position << "," << removed << "," << now << "," << *before << "," << *after << ";";
    return 0;
  }
  void GetSelOffsets(int* a, int* c) override {
    *a = anchor;
    *c = caret;
  }
  void SetSelOffsets(int a, int c) override {
    anchor = a;
    caret = c;
    log << "S" << a << "," << c << ";";
  }
  std::string Take() {
    std::string s = log.str();
    log.str("");
    return s;
  }
  int anchor = 0;
  int caret = 0;
  std::ostringstream log;
};

class TextDoc : public testing::Test {
 protected:
  void SetUp() override {
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.AddView(&editing);
    doc.AddView(&other);
  }
  void TearDown() override {
    doc.RemoveView(&editing);
    doc.RemoveView(&other);
  }
  // Starts from `text` with an empty undo store and no modification.
  void Start(const std::string& text) {
    ASSERT_TRUE(doc.OnNewDocument());
    std::vector<tagVkCode> cells = CellsOf(text);
    if (!cells.empty()) doc.EditCodes(EDITOP_INSERTTEXT, 0, 0, 0, cells.data(), static_cast<int>(cells.size()),
                                      nullptr, FALSE);
    doc.GetUndoBuffer().Reset();
    doc.SetModifiedFlag(FALSE);
    editing.Take();
    other.Take();
  }
  int Edit(int op, int a, int b, int c, const std::string& text, BOOL updateSelections = TRUE) {
    cells = CellsOf(text);
    return doc.EditCodes(op, a, b, c, cells.data(), static_cast<int>(cells.size()), &editing, updateSelections,
                         &pos, &cnt);
  }

  CVkWTextDoc doc;
  CRecordingView editing, other;
  std::vector<tagVkCode> cells;
  int pos = -1, cnt = -1;
};

struct RangeWant {
  int position, oldCount, newCount;
};

}  // namespace

// Each operation on "ab cd ef": the new text, the two undo ranges, the
// record's size, the notifications, the selections, then undo and redo.
TEST_F(TextDoc, EditCodesForEachOperation) {
  struct Case {
    const char* name;
    int op, a, b, c;
    const char* insert;
    const char* text;
    RangeWant outer, word;
    int pos, cnt;
    const char* notified;  // what the other view was told, selection included
    int otherAnchor, otherCaret;
  };
  // The other view selects "ef" (6, 8) before each edit.
  const Case cases[] = {
      {"type inside a word", EDITOP_TYPE, 4, 0, 4, "x", "ab cxd ef", {0, 0, 0}, {3, 2, 3}, 4, 1,
       "R3,2,3,1,3;S7,9;", 7, 9},
      // At the start of a word the region takes in the space before it.
      {"overtype", EDITOP_OVERTYPE, 3, 1, 3, "X", "ab Xd ef", {0, 0, 0}, {2, 3, 3}, 3, 1,
       "R2,3,3,2,3;S6,8;", 6, 8},
      {"delete a word", EDITOP_DELETE, 3, 2, 3, "", "ab  ef", {0, 0, 0}, {2, 6, 4}, 3, 0,
       "R2,6,4,2,0;S4,6;", 4, 6},
      {"replace the selection", EDITOP_REPLACESEL, 3, 2, 3, "XYZ", "ab XYZ ef", {0, 0, 0}, {2, 3, 4}, 3, 3,
       "R2,3,4,2,3;S7,9;", 7, 9},
      // An offset at the insert position moves on behind the inserted cells.
      {"paste at the end", EDITOP_PASTE, 8, 0, 8, "gh", "ab cd efgh", {8, 0, 0}, {6, 2, 4}, 8, 2,
       "R6,2,4,1,0;S6,10;", 6, 10},
      // The deletion lies outside the words around the drop: two ranges.
      {"drop a word behind another", EDITOP_DROP, 0, 2, 5, "ab", " cdab ef", {0, 2, 0}, {3, 5, 7}, 3, 2,
       "R0,2,0,0,3;R1,5,7,1,0;S6,8;", 6, 8},
      {"replace all", EDITOP_REPLACEALL, 0, 2, 0, "AB", "AB cd ef", {0, 0, 0}, {0, 2, 2}, 0, 2,
       "R0,2,2,0,3;S6,8;", 6, 8},
      {"insert a block", EDITOP_INSERTTEXT, 2, 0, 2, " new", "ab new cd ef", {0, 0, 0}, {0, 5, 9}, 2, 4,
       "R0,5,9,0,3;S10,12;", 10, 12},
      {"change case", EDITOP_CHANGECASE, 3, 2, 3, "CD", "ab CD ef", {0, 0, 0}, {2, 3, 3}, 3, 2,
       "R2,3,3,2,3;S6,8;", 6, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Start("ab cd ef");
    other.anchor = 6;
    other.caret = 8;
    editing.anchor = editing.caret = k.a;

    CUndoRange outer, word;
    std::vector<tagVkCode> probe = CellsOf(k.insert);
    ASSERT_TRUE(doc.GetUndoRanges(k.a, k.b, k.c, probe.data(), static_cast<int>(probe.size()), outer, word));
    EXPECT_EQ(outer.m_nPosition, k.outer.position);
    EXPECT_EQ(outer.m_nOldCount, k.outer.oldCount);
    EXPECT_EQ(outer.m_nNewCount, k.outer.newCount);
    EXPECT_EQ(word.m_nPosition, k.word.position);
    EXPECT_EQ(word.m_nOldCount, k.word.oldCount);
    EXPECT_EQ(word.m_nNewCount, k.word.newCount);

    ASSERT_EQ(Edit(k.op, k.a, k.b, k.c, k.insert), 1);
    EXPECT_EQ(TextOf(doc), k.text);
    EXPECT_EQ(pos, k.pos);
    EXPECT_EQ(cnt, k.cnt);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(other.Take(), k.notified);
    EXPECT_EQ(other.anchor, k.otherAnchor);
    EXPECT_EQ(other.caret, k.otherCaret);
    EXPECT_EQ(editing.anchor, k.pos + k.cnt);
    EXPECT_EQ(editing.caret, k.pos + k.cnt);
    editing.Take();

    CUndoBuffer& store = doc.GetUndoBuffer();
    ASSERT_EQ(store.GetRecordCount(), 1);
    EXPECT_EQ(store.GetUsedSize(), CUndoBuffer::GetRecordSize(k.outer.oldCount, k.outer.newCount, k.word.oldCount,
                                                              k.word.newCount));
    CUndoRecord record;
    ASSERT_EQ(store.Read(0, record), 1);
    EXPECT_EQ(record.m_nOp, k.op);
    EXPECT_EQ(record.m_nInsertPos, k.pos);
    EXPECT_EQ(record.m_nInsertCount, k.cnt);
    EXPECT_FALSE(record.m_bModifiedBefore);

    int caret = -1;
    ASSERT_EQ(doc.Undo(&editing, TRUE, &caret), 1);
    EXPECT_EQ(TextOf(doc), "ab cd ef");
    EXPECT_EQ(caret, k.a + k.b);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(editing.anchor, k.a + k.b);
    EXPECT_EQ(other.anchor, 6);
    EXPECT_EQ(other.caret, 8);
    ASSERT_EQ(doc.Redo(&editing, TRUE, &caret), 1);
    EXPECT_EQ(TextOf(doc), k.text);
    EXPECT_EQ(caret, k.pos + k.cnt);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(other.anchor, k.otherAnchor);
    EXPECT_EQ(doc.Redo(&editing, TRUE, &caret), 0);
  }
}

TEST_F(TextDoc, UnderlineIsContinuedByTypingAndPastingOnly) {
  struct Case {
    int op;
    WORD expected;
  };
  const Case cases[] = {
      {EDITOP_TYPE, 1},       {EDITOP_OVERTYPE, 1},   {EDITOP_PASTE, 1},   {EDITOP_INSERTTEXT, 1},
      {EDITOP_CHANGECASE, 1}, {EDITOP_REPLACESEL, 0}, {EDITOP_DROP, 0},    {EDITOP_REPLACEALL, 0},
      {EDITOP_ATTRIBUTE, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.op);
    Start("ab cd");
    doc.GetCodeAt(1)->Attribute = 1;  // "b" underlined
    ASSERT_EQ(Edit(k.op, 2, 0, 2, "x"), 1);
    EXPECT_EQ(AttributeOf(doc, 2), k.expected);
    EXPECT_EQ(WORD{cells[0].Attribute}, k.expected);  // the caller's cells are changed too
  }
  // Only an Attribute word of exactly 1 is continued.
  Start("ab");
  doc.GetCodeAt(1)->Attribute = 3;
  ASSERT_EQ(Edit(EDITOP_TYPE, 2, 0, 2, "x"), 1);
  EXPECT_EQ(AttributeOf(doc, 2), 0u);
}

TEST_F(TextDoc, UnderlineChangeSelectsItsRangeOnEditUndoAndRedo) {
  Start("ab cd ef");
  cells = CellsOf("cd");
  for (tagVkCode& c : cells) c.Attribute = 1;
  ASSERT_EQ(doc.EditCodes(EDITOP_ATTRIBUTE, 3, 2, 3, cells.data(), 2, &editing, TRUE), 1);
  EXPECT_EQ(AttributeOf(doc, 3), 1u);
  EXPECT_EQ(editing.anchor, 3);
  EXPECT_EQ(editing.caret, 5);
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(AttributeOf(doc, 3), 0u);
  EXPECT_EQ(editing.anchor, 3);
  EXPECT_EQ(editing.caret, 5);
  editing.anchor = editing.caret = 0;
  ASSERT_EQ(doc.Redo(&editing, FALSE), 1);
  EXPECT_EQ(AttributeOf(doc, 4), 1u);
  EXPECT_EQ(editing.anchor, 3);
  EXPECT_EQ(editing.caret, 5);
}

TEST_F(TextDoc, RefusesEmptyAndOutOfRangeEdits) {
  Start("ab cd");
  std::vector<tagVkCode> x = CellsOf("x");
  struct Case {
    int op, a, b, c, n;
    bool withCells;
  };
  const Case cases[] = {
      {EDITOP_DELETE, 2, 0, 2, 0, false},  // nothing to do
      {EDITOP_DELETE, -1, 1, 0, 0, false}, {EDITOP_DELETE, 6, 0, 6, 0, false},
      {EDITOP_DELETE, 3, 3, 3, 0, false},  {EDITOP_DELETE, 0, -1, 0, 0, false},
      {EDITOP_TYPE, 0, 0, 6, 1, true},     {EDITOP_TYPE, 0, 0, -1, 1, true},
      {EDITOP_TYPE, 0, 0, 0, -1, true},    {EDITOP_TYPE, 0, 0, 0, 1, false},
      {10, 0, 0, 0, 1, true},              {-1, 0, 0, 0, 1, true},
      {EDITOP_DELETE, 1, 0x7FFFFFFF, 1, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.op << " " << k.a << " " << k.b << " " << k.c << " " << k.n);
    EXPECT_EQ(doc.EditCodes(k.op, k.a, k.b, k.c, k.withCells ? x.data() : nullptr, k.n, &editing, TRUE), 0);
    EXPECT_EQ(TextOf(doc), "ab cd");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 0);
    EXPECT_EQ(editing.Take(), "");
  }
  // Undo right after opening does nothing.
  EXPECT_EQ(doc.Undo(&editing, TRUE), 0);
  EXPECT_EQ(doc.Redo(&editing, TRUE), 0);
}

TEST_F(TextDoc, UndoRefusesRecordsThatNoLongerFitTheText) {
  Start("ab cd ef");
  ASSERT_EQ(Edit(EDITOP_TYPE, 8, 0, 8, "xyz"), 1);
  // The text shrinks behind the document's back (as a change of font can
  // make it do); the record's cells no longer stand where it says.
  int before = 0, after = 0;
  doc.GetCodeBuffer().ReplaceCodes(0, 9, nullptr, 0, before, after);
  ASSERT_EQ(doc.GetCodeCount(), 2);
  EXPECT_EQ(doc.Undo(&editing, TRUE), 0);
  EXPECT_EQ(doc.GetCodeCount(), 2);
  EXPECT_EQ(doc.GetUndoBuffer().GetCurrent(), 1);
}

TEST_F(TextDoc, EditTooLargeToUndoAsksFirst) {
  PlatformScriptedMessageBoxes boxes;
  Start("ab");
  ASSERT_EQ(Edit(EDITOP_TYPE, 2, 0, 2, "c"), 1);
  std::string big(61679, 'x');
  boxes.Answer(IDNO);
  EXPECT_EQ(Edit(EDITOP_PASTE, 3, 0, 3, big), 0);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes.m_boxes[0].text), "本次编辑操作需要占用大量的内存空间，无法恢复。\n是否继续操作？");
  EXPECT_EQ(boxes.m_boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(TextOf(doc), "abc");
  EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 1);

  boxes.Answer(IDYES);
  EXPECT_EQ(Edit(EDITOP_PASTE, 3, 0, 3, big), 1);
  EXPECT_EQ(doc.GetCodeCount(), 3 + 61679);
  EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 0);
  EXPECT_EQ(doc.Undo(&editing, TRUE), 0);

  // The largest record that fits: a word range of 61,678 cells in all, old
  // and new (48 + 17 x 61,678 = 1,048,574 bytes), needs no question.
  Start(std::string(20000, 'y'));
  ASSERT_EQ(Edit(EDITOP_PASTE, 20000, 0, 20000, std::string(21678, 'z')), 1);
  EXPECT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(doc.GetUndoBuffer().GetUsedSize(), 1048574u);
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(doc.GetCodeCount(), 20000);
}

// Re-shaping may widen a record beyond the edit's own ranges (here a lone
// selector behind the typed letter folds into it): an edit whose own ranges
// fit the store but whose widened record does not is asked about all the
// same, and No leaves the text and the undo store as they were.
TEST_F(TextDoc, EditWidenedPastTheStoreAsksFirst) {
  PlatformScriptedMessageBoxes boxes;
  const std::string ng = MongolianEscape(0x29);
  const std::string text = MongolianEscape(0x20) + "\r\n" + MongolianEscape(0x0C);
  // The text with a first record, and the size of the record that the own
  // ranges of typing `insert` over its first two cells make.
  auto startWithARecord = [&] {
    Start(text);
    ASSERT_EQ(Edit(EDITOP_TYPE, 3, 0, 3, "q"), 1);
  };
  auto ownSize = [&](const std::string& insert) {
    std::vector<tagVkCode> typed = CellsOf(insert);
    CUndoRange outer, word;
    EXPECT_TRUE(doc.GetUndoRanges(0, 2, 0, typed.data(), static_cast<int>(typed.size()), outer, word));
    return CUndoBuffer::GetRecordSize(outer.m_nOldCount, outer.m_nNewCount, word.m_nOldCount, word.m_nNewCount);
  };
  startWithARecord();
  const uint64_t own = ownSize("x" + ng);
  UINT used = doc.GetUndoBuffer().GetUsedSize();
  ASSERT_EQ(Edit(EDITOP_TYPE, 0, 2, 0, "x" + ng), 1);
  const uint64_t widening = doc.GetUndoBuffer().GetUsedSize() - used - own;
  ASSERT_GE(widening, uint64_t{CUndoBuffer::kCellSize}) << "the selector is part of the record";

  // As many cells more as the own ranges can take: the widened record is
  // past the store's room.
  const uint64_t room = doc.GetUndoBuffer().GetBlockSize();
  const std::string xs(static_cast<size_t>(1 + (room - own) / CUndoBuffer::kCellSize), 'x');
  startWithARecord();
  ASSERT_LE(ownSize(xs + ng), room);
  ASSERT_GT(ownSize(xs + ng) + widening, room);
  used = doc.GetUndoBuffer().GetUsedSize();
  boxes.Answer(IDNO);
  EXPECT_EQ(Edit(EDITOP_TYPE, 0, 2, 0, xs + ng), 0);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes.m_boxes[0].text), "本次编辑操作需要占用大量的内存空间，无法恢复。\n是否继续操作？");
  EXPECT_EQ(TextOf(doc), text + "q");
  EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 1);
  EXPECT_EQ(doc.GetUndoBuffer().GetUsedSize(), used);
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), text);
  ASSERT_EQ(doc.Redo(&editing, TRUE), 1);

  // Yes makes the edit without undo.
  boxes.Answer(IDYES);
  EXPECT_EQ(Edit(EDITOP_TYPE, 0, 2, 0, xs + ng), 1);
  EXPECT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(TextOf(doc), xs + MongolianEscape(0x29, 0x0C) + "q");
  EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 0);
  EXPECT_EQ(doc.Undo(&editing, TRUE), 0);
}

TEST_F(TextDoc, SaveCommandAndSavePoint) {
  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const std::string dir = folder.path();
  std::string path = dir + "/d.kql";
  Start("ab");
  CCmdUI save;
  save.m_nID = ID_FILE_SAVE;
  save.DoUpdate(&editing, TRUE);
  EXPECT_FALSE(save.m_bEnabled);
  ASSERT_EQ(Edit(EDITOP_TYPE, 2, 0, 2, "c"), 1);
  save.DoUpdate(&editing, TRUE);
  EXPECT_TRUE(save.m_bEnabled);
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  save.DoUpdate(&editing, TRUE);
  EXPECT_FALSE(save.m_bEnabled);

  // Save, edit, undo: not modified.
  ASSERT_EQ(Edit(EDITOP_TYPE, 3, 0, 3, "d"), 1);
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_FALSE(doc.IsModified());
  // Undo twice, save, redo, undo: not modified.
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_FALSE(doc.IsModified());

  // Edits A, B, C; undo twice; save; undo A; save; redo A; redo B; undo B:
  // the text holds A and is not the saved one.
  Start("");
  ASSERT_EQ(Edit(EDITOP_TYPE, 0, 0, 0, "A"), 1);
  ASSERT_EQ(Edit(EDITOP_TYPE, 1, 0, 1, "B"), 1);
  ASSERT_EQ(Edit(EDITOP_TYPE, 2, 0, 2, "C"), 1);
  doc.Undo(&editing, TRUE);
  doc.Undo(&editing, TRUE);
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  doc.Undo(&editing, TRUE);
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  doc.Redo(&editing, TRUE);
  doc.Redo(&editing, TRUE);
  doc.Undo(&editing, TRUE);
  EXPECT_EQ(TextOf(doc), "A");
  EXPECT_TRUE(doc.IsModified());

  // Opening empties the undo store; a failed open leaves an empty text.
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  EXPECT_EQ(TextOf(doc), "");
  EXPECT_FALSE(doc.GetUndoBuffer().HasUndo());
  Start("abc");
  ASSERT_EQ(Edit(EDITOP_TYPE, 3, 0, 3, "d"), 1);
  PlatformScriptedMessageBoxes boxes;
  EXPECT_FALSE(doc.OnOpenDocument((dir + "/missing.kql").c_str()));
  EXPECT_EQ(doc.GetCodeCount(), 0);
  EXPECT_FALSE(doc.GetUndoBuffer().HasUndo());
}

// Bytes that are not text are left out at open, and the user is told once how
// many there were; a save then writes the file without exactly those bytes.
TEST_F(TextDoc, OpenTellsOfBytesThatAreNotText) {
  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const struct {
    const char* name;
    std::string bytes;
    std::string text;  // what the document holds and saves
    int dropped;
  } cases[] = {
      {"clean", "ab\xD6\xD0\r\ncd", "ab\xD6\xD0\r\ncd", 0},
      {"a few", std::string("a\x01" "b\xD6\xD0\0\x7F\r\n\x80" "c\xFF", 12), "ab\xD6\xD0\r\nc", 5},
      {"nothing else", "\x0B\x0C", "", 2},
  };
  for (const auto& c : cases) {
    const std::string path = folder.path() + "/" + c.name + ".kql";
    WriteWholeFile(path, c.bytes);
    PlatformScriptedMessageBoxes boxes;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str())) << c.name;
    EXPECT_EQ(TextOf(doc), c.text) << c.name;
    if (c.dropped == 0) {
      EXPECT_TRUE(boxes.m_boxes.empty()) << c.name;
    } else {
      ASSERT_EQ(boxes.m_boxes.size(), 1u) << c.name;
      EXPECT_EQ(Utf8(boxes.m_boxes[0].text), "文件 " + path + " 含有 " + std::to_string(c.dropped) +
                                                 " 个不是文本的字节，保存时将不再保留它们。")
          << c.name;
    }
    EXPECT_EQ(doc.GetCodeBuffer().GetDroppedByteCount(), c.dropped) << c.name;
    // What a save leaves out is what the box counted.
    const std::string saved = path + ".saved";
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str())) << c.name;
    EXPECT_EQ(ReadWholeFile(saved), c.text) << c.name;
    EXPECT_EQ(c.bytes.size() - ReadWholeFile(saved).size(), static_cast<size_t>(c.dropped)) << c.name;
  }
}

// A document made new keeps the undo block it has: it never needs a fresh
// megabyte for it, so no allocation that fails on the way can leave the
// store without one, and the store is empty and works on as a fresh one.
TEST_F(TextDoc, NewDocumentKeepsTheUndoBlock) {
  bool ranThrough = false;
  for (int n = 1; n < 100 && !ranThrough; ++n) {
    Start("abc");
    ASSERT_EQ(Edit(EDITOP_TYPE, 3, 0, 3, "d"), 1);
    const HLOCAL block = doc.GetUndoBuffer().GetBlock();
    ASSERT_NE(block, nullptr);
    PlatformFailNthNextAllocation(n);
    try {
      doc.OnNewDocument();
    } catch (CMemoryException* e) {
      e->Delete();
    }
    ranThrough = PlatformFailNthNextAllocation(0) > 0;
    EXPECT_EQ(doc.GetUndoBuffer().GetBlock(), block) << "allocation " << n;
    EXPECT_EQ(doc.GetUndoBuffer().GetRecordCount(), 0) << "allocation " << n;
    EXPECT_EQ(doc.GetUndoBuffer().GetUsedSize(), 0u) << "allocation " << n;
    EXPECT_EQ(doc.GetCodeCount(), 0) << "allocation " << n;
  }
  EXPECT_TRUE(ranThrough);
  ASSERT_EQ(Edit(EDITOP_TYPE, 0, 0, 0, "x"), 1);
  EXPECT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), "");
  EXPECT_EQ(doc.Undo(&editing, TRUE), 0);
}

// ---- Journal ----------------------------------------------------------------------

namespace {

struct JournalEntry {
  int type;
  DWORD position;
  std::string payload;  // the text of an insert, the count of a delete as a number
  bool operator==(const JournalEntry& o) const {
    return type == o.type && position == o.position && payload == o.payload;
  }
};

std::ostream& operator<<(std::ostream& os, const JournalEntry& e) {
  return os << e.type << "@" << e.position << ":" << e.payload;
}

DWORD LE(const std::string& b, size_t at, int n) {
  DWORD v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<DWORD>(static_cast<BYTE>(b[at + i])) << (8 * i);
  return v;
}

// The records of a journal file, read from its bytes.
std::vector<JournalEntry> ReadJournalFile(const std::string& path) {
  const std::string b = ReadWholeFile(path);
  std::vector<JournalEntry> out;
  if (b.size() < 6) return out;
  DWORD count = LE(b, 2, 4);
  size_t at = 6;
  for (DWORD i = 0; i < count && at + 9 <= b.size(); ++i) {
    JournalEntry e{static_cast<BYTE>(b[at]), LE(b, at + 1, 4), ""};
    DWORD n = LE(b, at + 5, 4);
    at += 9;
    if (e.type == 1) {
      e.payload = std::to_string(n);
    } else if (n > 0) {
      e.payload = b.substr(at, n - 1);
      at += n;
    }
    out.push_back(e);
  }
  return out;
}

}  // namespace

TEST_F(TextDoc, JournalHoldsEachRangeOnlyWithAVersionFile) {
  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const std::string dir = folder.path();
  std::string path = dir + "/d.kql";
  Start("ab cd ef");
  doc.SetPathName(path.c_str());
  doc.GetHistory().SetDocPath(path.c_str());
  const std::string journal = doc.GetHistory().GetJournalPath();

  // No version file: no journal.
  ASSERT_EQ(Edit(EDITOP_TYPE, 4, 0, 4, "x"), 1);
  EXPECT_NE(access(journal.c_str(), F_OK), 0);

  std::ofstream(doc.GetHistory().GetVersionPath()).put('\0');
  // Only the bytes that changed go into the journal: the removed text
  // before the change (none here), the length of the inserted text after.
  ASSERT_EQ(Edit(EDITOP_TYPE, 5, 0, 5, "y"), 1);  // "ab cxd ef" -> "ab cxyd ef"
  std::vector<JournalEntry> want = {{1, 5, "1"}};
  EXPECT_EQ(ReadJournalFile(journal), want);

  // A drop journals its two ranges, each at its offset in the text of its
  // moment.
  ASSERT_EQ(Edit(EDITOP_DROP, 0, 2, 7, "ab"), 1);  // "ab cxyd ef" -> " cxydab ef"
  EXPECT_EQ(TextOf(doc), " cxydab ef");
  want.push_back({2, 0, "ab"});
  want.push_back({1, 5, "2"});
  EXPECT_EQ(ReadJournalFile(journal), want);

  // Undo and redo journal the same way: undo the word range first, then
  // put the moved cells back.
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  want.push_back({2, 5, "ab"});
  want.push_back({1, 0, "2"});
  EXPECT_EQ(ReadJournalFile(journal), want);
  ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
  want.push_back({2, 0, "ab"});
  want.push_back({1, 5, "2"});
  EXPECT_EQ(ReadJournalFile(journal), want);
}

// Random edits, undos, redos and saves against a model text: the document's
// text stays equal to the model's, and the modified flag reads FALSE only
// when the text is the saved one.  It reads TRUE at the saved text only when
// the saved state was reached by a redo (which marks the document modified)
// before the edit that left it; the model keeps the records' flags to know.
TEST_F(TextDoc, RandomEditsUndosAndRedosFollowAModel) {
  std::mt19937 rng(4102);
  const std::string letters = "ab cd\tEF";
  auto randomText = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += letters[rng() % letters.size()];
    return s;
  };
  Start("");
  std::vector<std::string> states = {""};  // the model: texts by undo index
  std::vector<bool> flags;                 // the modified-before flag of each record
  int current = 0;
  int saved = 0;
  std::string savedText;
  for (int step = 0; step < 2000; ++step) {
    const std::string text = states[static_cast<size_t>(current)];
    const int count = static_cast<int>(text.size());
    int what = static_cast<int>(rng() % 10);
    if (what < 5) {
      int a = count ? static_cast<int>(rng() % (count + 1)) : 0;
      int b = (rng() % 3 == 0 && a < count) ? static_cast<int>(rng() % (count - a + 1)) : 0;
      std::string ins = rng() % 4 == 0 ? "" : randomText(1 + static_cast<int>(rng() % 4));
      int op = ins.empty() ? EDITOP_DELETE : (b > 0 ? EDITOP_REPLACESEL : EDITOP_TYPE);
      int c = a;
      if (!ins.empty() && b > 0 && rng() % 3 == 0) {  // a drop somewhere else
        op = EDITOP_DROP;
        c = static_cast<int>(rng() % (count + 1));
        ins = text.substr(static_cast<size_t>(a), static_cast<size_t>(b));
      }
      const bool wasModified = doc.IsModified();
      int made = Edit(op, a, b, c, ins);
      if (b == 0 && ins.empty()) {
        ASSERT_EQ(made, 0);
        continue;
      }
      ASSERT_EQ(made, 1) << step;
      std::string next = text;
      int at = c;
      if (c >= a + b) at = c - b;
      else if (c > a) at = a;
      next.erase(static_cast<size_t>(a), static_cast<size_t>(b));
      next.insert(static_cast<size_t>(at), ins);
      states.resize(static_cast<size_t>(current) + 1);
      states.push_back(next);
      flags.resize(static_cast<size_t>(current));
      flags.push_back(wasModified);
      ++current;
      if (saved >= current) saved = -1;
      ASSERT_TRUE(doc.IsModified());
    } else if (what < 7) {
      int made = doc.Undo(&editing, TRUE);
      ASSERT_EQ(made, current > 0 ? 1 : 0);
      if (made) {
        --current;
        ASSERT_EQ(doc.IsModified() != FALSE, flags[static_cast<size_t>(current)]) << step;
        // Away from the saved text an undo always reads modified.
        if (current != saved) {
          ASSERT_TRUE(doc.IsModified()) << step;
        }
      }
    } else if (what < 9) {
      int made = doc.Redo(&editing, TRUE);
      ASSERT_EQ(made, current + 1 < static_cast<int>(states.size()) ? 1 : 0);
      if (made) {
        ++current;
        ASSERT_TRUE(doc.IsModified());
      }
    } else {
      doc.GetUndoBuffer().MarkSavePoint();  // what a successful save does
      doc.SetModifiedFlag(FALSE);
      saved = current;
      savedText = states[static_cast<size_t>(current)];
      for (size_t i = 0; i < flags.size(); ++i) flags[i] = static_cast<int>(i) != current;
    }
    ASSERT_EQ(TextOf(doc), states[static_cast<size_t>(current)]) << step;
    // The document answers whether there is something to undo and to redo.
    ASSERT_EQ(doc.CanUndo() != FALSE, current > 0) << step;
    ASSERT_EQ(doc.CanRedo() != FALSE, current + 1 < static_cast<int>(states.size())) << step;
    if (!doc.IsModified()) {
      ASSERT_EQ(TextOf(doc), savedText) << step;
    }
  }
}

// A variation selector typed behind its letter folds into the letter: the
// cell count drops by one, the caret stays behind the letter, and the journal
// holds the letter's new escape, which only the whole word range covers.
TEST_F(TextDoc, FoldedVariationSelectorIsJournaledWithItsLetter) {
  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const std::string dir = folder.path();
  std::string path = dir + "/m.kql";
  const std::string letter = MongolianEscape(0x20);  // U+1820
  Start(letter);
  ASSERT_EQ(doc.GetCodeCount(), 1);
  doc.SetPathName(path.c_str());
  doc.GetHistory().SetDocPath(path.c_str());
  std::ofstream(doc.GetHistory().GetVersionPath()).put('\0');

  ASSERT_EQ(Edit(EDITOP_TYPE, 1, 0, 1, MongolianEscape(0x0B)), 1);  // FVS1 typed behind it
  ASSERT_EQ(doc.GetCodeCount(), 1);
  EXPECT_EQ(TextOf(doc), MongolianEscape(0x20, 0x0B));
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(editing.anchor, 1);
  std::vector<JournalEntry> want = {{2, 0, letter}, {1, 0, "10"}};
  EXPECT_EQ(ReadJournalFile(doc.GetHistory().GetJournalPath()), want);

  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), letter);
  want.push_back({2, 0, MongolianEscape(0x20, 0x0B)});
  want.push_back({1, 0, "10"});
  EXPECT_EQ(ReadJournalFile(doc.GetHistory().GetJournalPath()), want);
  ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), MongolianEscape(0x20, 0x0B));
}

// A drop whose insert position lies behind the moved cells inside the same
// Mongolian word: one word range, and the caret behind the moved cells in
// their new place.
TEST_F(TextDoc, DropInsideOneMongolianWord) {
  std::string word;
  const int letters[] = {0x20, 0x2D, 0x26, 0x2F, 0x28};  // five letters of one word
  for (int l : letters) word += MongolianEscape(l);
  Start(word);
  ASSERT_EQ(doc.GetCodeCount(), 5);
  std::string moved = MongolianEscape(0x20) + MongolianEscape(0x2D);
  CUndoRange outer, range;
  std::vector<tagVkCode> probe = CellsOf(moved);
  ASSERT_TRUE(doc.GetUndoRanges(0, 2, 4, probe.data(), 2, outer, range));
  EXPECT_FALSE(outer.HasContent());
  EXPECT_EQ(range.m_nPosition, 0);
  EXPECT_EQ(range.m_nOldCount, 5);
  EXPECT_EQ(range.m_nNewCount, 5);

  ASSERT_EQ(Edit(EDITOP_DROP, 0, 2, 4, moved), 1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(editing.anchor, 4);
  EXPECT_EQ(editing.caret, 4);
  EXPECT_EQ(TextOf(doc), MongolianEscape(0x26) + MongolianEscape(0x2F) + moved + MongolianEscape(0x28));
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), word);
}

// A deletion that brings a variation selector next to a letter folds it into
// the letter outside the deleted cells: the journal covers the letter and the
// selector too, so that it leads back to the text before, and the undo
// record too, so that undo brings the text back.
TEST_F(TextDoc, JournalLeadsBackOverFoldsBesideADeletion) {
  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const std::string dir = folder.path();
  std::string path = dir + "/j.kql";
  const std::string start = MongolianEscape(0x20) + " " + MongolianEscape(0x0B) + " xyz";
  Start(start);
  ASSERT_EQ(doc.GetCodeCount(), 7);
  doc.SetPathName(path.c_str());
  doc.GetHistory().SetDocPath(path.c_str());
  std::ofstream(doc.GetHistory().GetVersionPath()).put('\0');

  // The text the journal's changes turn the text now back into.
  auto leadsBack = [&]() {
    CChangeList merged;
    int split = 0;
    if (!doc.GetHistory().ReadJournal(merged, split)) return std::string("(no journal)");
    const std::string now = TextOf(doc);
    HGLOBAL out = nullptr;
    DWORD length = 0;
    if (!merged.Apply(now.data(), static_cast<DWORD>(now.size()), out, length, split)) return std::string("(misfit)");
    std::string back(static_cast<const char*>(GlobalLock(out)), length);
    GlobalUnlock(out);
    GlobalFree(out);
    return back;
  };

  // The space between the letter and the selector is dropped behind "xyz".
  ASSERT_EQ(Edit(EDITOP_DROP, 1, 1, 7, " "), 1);
  ASSERT_EQ(doc.GetCodeCount(), 6);
  EXPECT_EQ(TextOf(doc), MongolianEscape(0x20, 0x0B) + " xyz ");
  EXPECT_EQ(leadsBack(), start);

  // Undo brings the selector back as a cell of its own, redo folds it
  // again; both journal the same way.
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), start);
  EXPECT_EQ(doc.GetCodeCount(), 7);
  EXPECT_EQ(leadsBack(), start);
  ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
  EXPECT_EQ(TextOf(doc), MongolianEscape(0x20, 0x0B) + " xyz ");
  EXPECT_EQ(leadsBack(), start);
}

// ---- Re-shaping around every edit ---------------------------------------------------

namespace {

// The document's cells.
std::vector<tagVkCode> DocCells(CVkWTextDoc& doc) {
  std::vector<tagVkCode> cells;
  for (int i = 0; i < doc.GetCodeCount(); ++i) cells.push_back(*doc.GetCodeAt(i));
  return cells;
}

// The cells as a text loaded from a file would hold them: every Mongolian
// word shaped afresh, with the same shaping parameters as the document's.
std::vector<tagVkCode> ShapedAfresh(const std::vector<tagVkCode>& cells, const CVkVaryCodeParam* param) {
  std::vector<tagVkCode> out;
  const int n = static_cast<int>(cells.size());
  for (int i = 0; i < n;) {
    if (!VkCodeIsKindVary(cells[size_t(i)])) {
      out.push_back(cells[size_t(i++)]);
      continue;
    }
    const int w = VkCodeFindWordEnd(cells.data() + i, n - i, 0);
    HGLOBAL block = nullptr;
    int shaped = 0;
    VkCodeVaryCodeText(cells.data() + i, w, block, shaped, param);
    std::vector<tagVkCode> word = TakeCells(block, shaped);
    out.insert(out.end(), word.begin(), word.end());
    i += w;
  }
  return out;
}

// What a comparison looks at, cell by cell: type, script, code, form and
// attribute (the other fields follow from these).
std::string Dump(const std::vector<tagVkCode>& cells) {
  std::string s;
  char one[48];
  for (const tagVkCode& c : cells) {
    std::snprintf(one, sizeof one, "%u.%u:%04X/%04X/%u ", unsigned{c.Type}, unsigned{c.Script}, unsigned{c.Code},
                  unsigned{c.VaryCode}, unsigned{c.Attribute});
    s += one;
  }
  return s;
}

}  // namespace

// Re-shaping that reaches beyond the edited cells: the forms after the edit
// are those the whole text shaped afresh has, undo gives back exactly the
// cells before and redo exactly those after.
TEST_F(TextDoc, UndoAndRedoGiveBackEveryCellReshapingChanged) {
  const std::string a = MongolianEscape(0x20), e = MongolianEscape(0x21), ng = MongolianEscape(0x29);
  const std::string todoE = MongolianEscape(0x44, 0, VKSCRIPT_TODO);
  struct Case {
    const char* name;
    std::string text;
    int op, a, b, c;
    std::string insert, after;
  };
  const Case cases[] = {
      {"a lone selector behind the new letter folds into it", a + "\r\n" + MongolianEscape(0x0C), EDITOP_TYPE, 0, 2,
       0, ng, MongolianEscape(0x29, 0x0C)},
      {"a joiner brought between two letters is dropped", a + " " + MongolianEscape(0x1F) + e, EDITOP_TYPE, 0, 2, 0,
       ng, ng + e},
      {"typing before a word of another script joins the letter before", a + todoE, EDITOP_TYPE, 1, 0, 1, e,
       a + e + todoE},
      {"replacing by a letter that a lone selector behind folds into", a + "\r\n" + MongolianEscape(0x0C),
       EDITOP_REPLACEALL, 0, 2, 0, ng, MongolianEscape(0x29, 0x0C)},
      {"pasting a letter before a joiner and a letter", e + " " + MongolianEscape(0x1F) + e, EDITOP_PASTE, 0, 2, 0,
       ng, ng + e},
      {"a drop of the cell between a letter and a lone selector", MongolianEscape(0x2F) + " " + ng + "\r\n" +
       MongolianEscape(0x0C), EDITOP_DROP, 3, 1, 1, "\r\n", MongolianEscape(0x2F) + "\r\n " +
       MongolianEscape(0x29, 0x0C)},
      {"a drop leaves a letter alone before a word of another script", a + a + todoE + "x", EDITOP_DROP, 1, 1, 4, a,
       a + todoE + "x" + a},
  };
  const CVkVaryCodeParam* param = &doc.GetCodeBuffer();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Start(k.text);
    const std::vector<tagVkCode> before = DocCells(doc);
    ASSERT_EQ(Dump(before), Dump(ShapedAfresh(CellsOf(k.text), param)));
    ASSERT_EQ(Edit(k.op, k.a, k.b, k.c, k.insert), 1);
    EXPECT_EQ(TextOf(doc), k.after);
    const std::vector<tagVkCode> edited = DocCells(doc);
    EXPECT_EQ(Dump(edited), Dump(ShapedAfresh(CellsOf(k.after), param)));
    ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
    EXPECT_EQ(Dump(DocCells(doc)), Dump(before));
    ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
    EXPECT_EQ(Dump(DocCells(doc)), Dump(edited));
  }
}

namespace {

// The journal records in a journal file's bytes from `at` on, appended to
// a sequence list; `at` moves behind them.
void TakeJournalRecords(const std::string& bytes, size_t& at, CChangeList& out) {
  while (at + 9 <= bytes.size()) {
    const BYTE type = static_cast<BYTE>(bytes[at]);
    const DWORD position = LE(bytes, at + 1, 4), n = LE(bytes, at + 5, 4);
    at += 9;
    if (type == 1) {
      out.Add(new CDeleteRecord(position, n));
    } else {
      out.Add(new CInsertRecord(position, n > 0 ? bytes.data() + at : nullptr, n > 0 ? n - 1 : 0));
      at += n;
    }
  }
}

// The text a sequence of journal records turns `text` back into.
std::string JournalBackwards(const CChangeList& sequence, const std::string& text) {
  CChangeList merged;
  int split = 0;
  sequence.Merge(merged, split);
  HGLOBAL out = nullptr;
  DWORD length = 0;
  if (!merged.Apply(text.data(), static_cast<DWORD>(text.size()), out, length, split)) return "(misfit)";
  std::string back(static_cast<const char*>(GlobalLock(out)), length);
  GlobalUnlock(out);
  GlobalFree(out);
  return back;
}

}  // namespace

// Thousands of random edits of every kind, undos and redos over texts that
// mix traditional and Todo words with joiners, non-joiners, narrow spaces,
// vowel separators and selectors, Latin and line breaks.  After every step
// the cells equal a model's: the same edit made on a plain array of cells
// that is then shaped afresh as a whole; an undo gives back exactly the
// cells before its edit and a redo exactly those after it; the journal
// records of the step turn the text back into the one before it, and the
// whole journal turns the last text back into the first.
//
// One shaping is not the last word: the word filter keeps the first of two
// joiners in a row (letter, ZWJ, ZWJ, letter gives letter, ZWJ, letter) and
// a second filtering drops that joiner too.  The document shapes each word
// again only when an edit comes near it, so a text that a second shaping
// would change differs from a model shaped afresh there, where the joiner
// stands.  Edits that would make such a text are left out (the model tells
// them by shaping its result once more); they are few.  How undo and redo
// keep such a joiner is tested on its own below.
TEST_F(TextDoc, RandomEditsKeepEveryCellAsAFreshShapingAndUndoExactly) {
  auto mng = [](int inner, int fvs = 0) { return MongolianEscape(inner, fvs); };
  auto todo = [](int inner) { return MongolianEscape(inner, 0, VKSCRIPT_TODO); };
  const std::vector<std::string> letters = {
      mng(0x20), mng(0x21), mng(0x22), mng(0x23), mng(0x26), mng(0x28), mng(0x29),       mng(0x2A),
      mng(0x2C), mng(0x2D), mng(0x2E), mng(0x2F), mng(0x30), mng(0x37), mng(0x2C, 0x0B), mng(0x2D, 0x0C),
      todo(0x20), todo(0x44), todo(0x45), todo(0x47), todo(0x4A), todo(0x4E), todo(0x50), todo(0x2F)};
  // FVS1-3, MVS, ZWNJ, ZWJ, NNBSP, and two in the Todo script.
  const std::vector<std::string> controls = {mng(0x0B), mng(0x0C), mng(0x0D), mng(0x0E), mng(0x1E),
                                             mng(0x1F), mng(0xAD), todo(0x0B), todo(0x1F)};
  const std::vector<std::string> latin = {"x", "y", " ", "\r\n"};

  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const std::string dir = folder.path();
  const std::string path = dir + "/p.kql";
  const CVkVaryCodeParam* param = &doc.GetCodeBuffer();
  for (unsigned seed : {18u, 4101u, 7u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto below = [&](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; };
    auto piece = [&]() -> const std::string& {
      const int kind = below(20);
      const std::vector<std::string>& from = kind < 11 ? letters : kind < 15 ? controls : latin;
      return from[size_t(below(int(from.size())))];
    };
    auto pieces = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += piece();
      return s;
    };
    auto stable = [&](const std::vector<tagVkCode>& cells) {
      return Dump(ShapedAfresh(cells, param)) == Dump(cells);
    };

    std::vector<tagVkCode> first;
    do {
      Start(pieces(30));
      first = DocCells(doc);
    } while (!stable(first));
    ASSERT_EQ(Dump(first), Dump(ShapedAfresh(CellsOf(TextOf(doc)), param)));
    ::unlink((dir + "/p.hi2").c_str());
    doc.SetPathName(path.c_str());
    doc.GetHistory().SetDocPath(path.c_str());
    std::ofstream(doc.GetHistory().GetVersionPath()).put('\0');
    const std::string firstText = TextOf(doc);
    size_t journalAt = 6;

    std::vector<std::vector<tagVkCode>> states = {first};  // the model: cells by undo index
    size_t current = 0;
    int edits = 0, left = 0;
    for (int step = 0; step < 2500; ++step) {
      const std::vector<tagVkCode> cells = DocCells(doc);
      const std::string before = TextOf(doc);
      const int count = static_cast<int>(cells.size());
      const int what = below(10);
      std::ostringstream said;
      if (what < 6) {
        static const int kOps[] = {EDITOP_TYPE,       EDITOP_PASTE,      EDITOP_DELETE,   EDITOP_DROP,
                                   EDITOP_REPLACESEL, EDITOP_REPLACEALL, EDITOP_ATTRIBUTE};
        int op = count > 90 ? EDITOP_DELETE : kOps[below(7)];
        if (count == 0) op = EDITOP_PASTE;
        int a = below(count + 1), b = 0, c;
        std::vector<tagVkCode> given;
        if (op == EDITOP_TYPE || op == EDITOP_PASTE) {
          if (a < count && below(3) == 0) b = 1 + below(std::min(3, count - a));
          given = CellsOf(pieces(op == EDITOP_TYPE ? 1 + below(2) : 1 + below(6)));
        } else {
          a = below(count);
          b = 1 + below(std::min(op == EDITOP_DELETE ? 6 : 4, count - a));
          if (op == EDITOP_REPLACESEL || op == EDITOP_REPLACEALL) given = CellsOf(pieces(1 + below(3)));
          if (op == EDITOP_DROP || op == EDITOP_ATTRIBUTE) given.assign(cells.begin() + a, cells.begin() + a + b);
          if (op == EDITOP_ATTRIBUTE) {
            const WORD underline = static_cast<WORD>(below(2));
            for (tagVkCode& g : given) g.Attribute = underline;
          }
        }
        c = op == EDITOP_DROP ? below(count + 1) : a;
        // Typed and pasted cells continue an underline they are put behind.
        const int p = c > a ? c - b : c;
        if (op != EDITOP_REPLACESEL && op != EDITOP_DROP && op != EDITOP_REPLACEALL && op != EDITOP_ATTRIBUTE &&
            p > 0 && cells[size_t(p - 1)].Attribute == 1)
          for (tagVkCode& g : given) g.Attribute = 1;
        // The model: the cells spliced, then shaped afresh.
        const int at = c <= a ? c : c >= a + b ? c - b : a;
        std::vector<tagVkCode> model = cells;
        model.erase(model.begin() + a, model.begin() + a + b);
        model.insert(model.begin() + at, given.begin(), given.end());
        model = ShapedAfresh(model, param);
        said << "step " << step << ": op " << op << " a " << a << " b " << b << " c " << c << " n " << given.size()
             << " on " << Dump(cells);
        if (!stable(model)) {
          ++left;
          continue;
        }
        ++edits;
        ASSERT_EQ(doc.EditCodes(op, a, b, c, given.data(), static_cast<int>(given.size()), &editing, TRUE), 1)
            << said.str();
        ASSERT_EQ(Dump(DocCells(doc)), Dump(model)) << said.str();
        states.resize(current + 1);
        states.push_back(model);
        ++current;
      } else if (what < 8) {
        said << "step " << step << ": undo on " << Dump(cells);
        ASSERT_EQ(doc.Undo(&editing, TRUE), current > 0 ? 1 : 0) << said.str();
        if (current == 0) continue;
        --current;
        ASSERT_EQ(Dump(DocCells(doc)), Dump(states[current])) << said.str();
      } else {
        said << "step " << step << ": redo on " << Dump(cells);
        ASSERT_EQ(doc.Redo(&editing, TRUE), current + 1 < states.size() ? 1 : 0) << said.str();
        if (current + 1 >= states.size()) continue;
        ++current;
        ASSERT_EQ(Dump(DocCells(doc)), Dump(states[current])) << said.str();
      }
      CChangeList sequence;
      TakeJournalRecords(ReadWholeFile(doc.GetHistory().GetJournalPath()), journalAt, sequence);
      ASSERT_TRUE(JournalBackwards(sequence, TextOf(doc)) == before) << said.str();
    }
    CChangeList whole;
    size_t from = 6;
    TakeJournalRecords(ReadWholeFile(doc.GetHistory().GetJournalPath()), from, whole);
    EXPECT_TRUE(JournalBackwards(whole, TextOf(doc)) == firstText);
    EXPECT_GT(edits, 1000);
    EXPECT_LT(left * 20, edits) << "edits left out for the joiner pair: " << left;
  }
}

// The word filter keeps the first of two joiners in a row between letters,
// and a second filtering drops that one too.  Undo and redo put back the
// cells of their record as they were, so that the joiner stays and the
// records around it still fit the text; the journal follows them.
TEST_F(TextDoc, UndoAndRedoKeepAJoinerThatASecondShapingWouldDrop) {
  TempFolder folder("textdoc-");
  ASSERT_TRUE(folder.ok());
  const std::string dir = folder.path();
  const std::string path = dir + "/z.kql";
  const std::string l = MongolianEscape(0x2F), zwj = MongolianEscape(0x1F);
  Start(" y z");
  doc.SetPathName(path.c_str());
  doc.GetHistory().SetDocPath(path.c_str());
  std::ofstream(doc.GetHistory().GetVersionPath()).put('\0');
  const std::vector<tagVkCode> before = DocCells(doc);
  ASSERT_EQ(Edit(EDITOP_PASTE, 0, 0, 0, l + zwj + zwj + l), 1);
  ASSERT_EQ(TextOf(doc), l + zwj + l + " y z");
  const std::vector<tagVkCode> pasted = DocCells(doc);
  ASSERT_EQ(Edit(EDITOP_TYPE, 7, 0, 7, "!"), 1);
  const std::vector<tagVkCode> typed = DocCells(doc);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
    EXPECT_EQ(Dump(DocCells(doc)), Dump(pasted));
    ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
    EXPECT_EQ(Dump(DocCells(doc)), Dump(before));
    ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
    EXPECT_EQ(Dump(DocCells(doc)), Dump(pasted));
    ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
    EXPECT_EQ(Dump(DocCells(doc)), Dump(typed));
  }
  CChangeList sequence;
  size_t at = 6;
  TakeJournalRecords(ReadWholeFile(doc.GetHistory().GetJournalPath()), at, sequence);
  EXPECT_EQ(JournalBackwards(sequence, TextOf(doc)), " y z");
}

// Positions an edit hands out stay inside the text: where re-shaping takes
// away more cells than the edit inserted (a selector typed before a lone
// selector leaves neither), and where an underline change whose cells do not
// match its range is undone (the selection covers the cells it gave back).
TEST_F(TextDoc, PositionsHandedOutStayInsideTheText) {
  const std::string fvs2 = MongolianEscape(0x0C);
  for (int at : {0, 1}) {
    SCOPED_TRACE(at);
    Start(fvs2);
    ASSERT_EQ(doc.GetCodeCount(), 1);
    ASSERT_EQ(Edit(EDITOP_TYPE, at, 0, at, fvs2), 1);
    EXPECT_GE(pos, 0);
    EXPECT_LE(pos + cnt, doc.GetCodeCount());
    EXPECT_GE(editing.anchor, 0);
    EXPECT_LE(editing.caret, doc.GetCodeCount());
  }
  Start("");
  ASSERT_EQ(Edit(EDITOP_ATTRIBUTE, 0, 0, 0, "ab"), 1);
  ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
  EXPECT_EQ(doc.GetCodeCount(), 0);
  EXPECT_EQ(editing.anchor, 0);
  EXPECT_EQ(editing.caret, 0);
}

// Edits too large for the undo store, made in turn with small ones on texts
// that grow and shrink, so that each edit meets the working blocks of the
// one before, larger or smaller than it needs: every text is the model's,
// shaped afresh; the small edits after the last large one undo and redo,
// and nothing before it does.
TEST_F(TextDoc, LargeEditsInTurnWithSmallOnesKeepEveryText) {
  PlatformScriptedMessageBoxes boxes;
  const std::vector<std::string> pieces = {"a", " ", MongolianEscape(0x2E), MongolianEscape(0x23, 0x0B),
                                           MongolianEscape(0x29), "Q", "\r\n"};
  // `n` cells of the pieces from the `from`th on.
  auto text = [&](size_t from, int n) {
    std::vector<std::string> t;
    for (int i = 0; i < n; ++i) t.push_back(pieces[(from + static_cast<size_t>(i) * 3) % pieces.size()]);
    return t;
  };
  auto join = [](const std::vector<std::string>& t) {
    std::string s;
    for (const std::string& p : t) s += p;
    return s;
  };
  const CVkVaryCodeParam* param = &doc.GetCodeBuffer();
  std::vector<std::string> model = text(0, 70000);
  boxes.Answer(IDYES);  // the first text is too large to undo, too
  Start(join(model));
  ASSERT_EQ(doc.GetCodeCount(), 70000);

  struct Step {
    int op, a, b;
    size_t from;
    int n;
    bool large;
  };
  const Step steps[] = {
      {EDITOP_REPLACEALL, 10, 60000, 1, 60500, true},  // grows
      {EDITOP_TYPE, 5, 0, 2, 1, false},
      {EDITOP_REPLACEALL, 0, 65000, 3, 30000, true},   // shrinks: the kept blocks are larger
      {EDITOP_DELETE, 7, 3, 0, 0, false},
      {EDITOP_PASTE, 100, 0, 4, 80000, true},          // larger than every block kept
      {EDITOP_REPLACESEL, 40, 2, 5, 3, false},
      {EDITOP_REPLACEALL, 1, 110000, 6, 2, true},      // almost everything goes
      {EDITOP_PASTE, 0, 0, 2, 90000, true},
      {EDITOP_TYPE, 50, 0, 1, 2, false},
      {EDITOP_REPLACESEL, 1000, 5, 3, 4, false},
  };
  std::vector<std::string> small = {join(model)};  // the texts since the last large edit
  for (const Step& s : steps) {
    SCOPED_TRACE(s.a);
    const std::vector<std::string> now = text(s.from, s.n);
    const size_t asked = boxes.m_boxes.size();
    if (s.large) boxes.Answer(IDYES);  // go on without undo
    ASSERT_EQ(Edit(s.op, s.a, s.b, s.a, join(now)), 1);
    EXPECT_EQ(boxes.m_boxes.size() - asked, s.large ? 1u : 0u);
    model.erase(model.begin() + s.a, model.begin() + s.a + s.b);
    model.insert(model.begin() + s.a, now.begin(), now.end());
    ASSERT_EQ(Dump(DocCells(doc)), Dump(ShapedAfresh(CellsOf(join(model)), param)));
    if (s.large) small.clear();
    small.push_back(join(model));
  }
  ASSERT_EQ(doc.GetUndoBuffer().GetRecordCount(), static_cast<int>(small.size()) - 1);
  for (size_t i = small.size() - 1; i > 0; --i) {
    ASSERT_EQ(doc.Undo(&editing, TRUE), 1);
    EXPECT_EQ(TextOf(doc), small[i - 1]);
  }
  EXPECT_EQ(doc.Undo(&editing, TRUE), 0);
  for (size_t i = 1; i < small.size(); ++i) {
    ASSERT_EQ(doc.Redo(&editing, TRUE), 1);
    EXPECT_EQ(TextOf(doc), small[i]);
  }
  EXPECT_EQ(Dump(DocCells(doc)), Dump(ShapedAfresh(CellsOf(join(model)), param)));
}
