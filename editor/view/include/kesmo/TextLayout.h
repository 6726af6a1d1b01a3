#pragma once
// The layout of the text view: the text split into paragraphs at line
// breaks, each paragraph into display lines, and every mapping between code
// offsets (indexes of cells in the document's buffer) and positions.
// Records hold offsets, never pointers into the buffer, whose block moves
// when it grows.  The layout only reads the buffer.
//
// After an edit the stored Start and FirstLine of the paragraphs behind the
// edited region stay as they were; a shift mark holds the difference, and
// every offset and line number handed out is read through it.
#include <memory>
#include <vector>

#include "kesmo/VkPos.h"
#include "zentor/VkCode.h"

class CCodeBuffer;
class CDC;
class CFontManager;

// What a line layout measures with: one block per view (printing builds its
// own).  A new block is all zero.
class CLayoutParams {
 public:
  CLayoutParams() = default;
  virtual ~CLayoutParams();

  int Vertical = 0;        // lines run top to bottom, one beside the other
  int WrapMode = 0;        // 0 chunks, 1 wrap splitting words, 2 wrap keeping words
  int MaxLineExtent = 0;   // pixels a wrapped line may take
  CDC* DC = nullptr;       // device to measure on; null = the screen
  CFontManager* FontManager = nullptr;
  int Printing = 0;        // measuring for the printer
  int HideVaryCode = 0;    // nominal codes instead of contextual forms
};

class CLayoutLine;
typedef std::vector<std::unique_ptr<CLayoutLine>> CLayoutLineArray;

// One display line.
class CLayoutLine {
 public:
  CLayoutLine() = default;
  CLayoutLine(int start, int count, int extent, int endsWithBreak)
      : Start(start), Count(count), Extent(extent), EndsWithBreak(endsWithBreak) {}
  virtual ~CLayoutLine();

  int Start = 0;          // offset of its first code, from the paragraph's start
  int Count = 0;          // codes, a closing line break included
  int Extent = 0;         // pixel length measured while wrapping
  int EndsWithBreak = 0;  // its last code is the paragraph's line break
};

// One paragraph: the codes up to and with a line break.  It owns its lines.
class CLayoutParagraph {
 public:
  CLayoutParagraph() = default;
  CLayoutParagraph(int start, int count) : Start(start), Count(count) {}
  virtual ~CLayoutParagraph();
  CLayoutParagraph(const CLayoutParagraph&) = delete;
  CLayoutParagraph& operator=(const CLayoutParagraph&) = delete;

  int GetLineCount() const { return static_cast<int>(Lines.size()); }
  // The line that holds code `character`: the last line whose Start is not
  // above it (-1 below the first, or with no lines).
  int FindLine(int character) const;

  CLayoutLineArray Lines;
  int Start = 0;      // stored offset of its first code (read through the shift mark)
  int Count = 0;      // codes, its closing line break included
  int FirstLine = 0;  // stored index of its first display line (read through the shift mark)
};

// The pending shift of the paragraphs from FromParagraph on.
class CLayoutShiftMark {
 public:
  CLayoutShiftMark() = default;
  // Copying copies the four fields and normalises.
  CLayoutShiftMark(const CLayoutShiftMark& other);
  CLayoutShiftMark& operator=(const CLayoutShiftMark& other);
  virtual ~CLayoutShiftMark();

  void Clear();
  // Set exactly when one of the deltas is not 0; cleared otherwise.
  void Normalize();
  int GetOffsetDelta(int paragraph) const { return IsSet && paragraph >= FromParagraph ? OffsetDelta : 0; }
  int GetLineDelta(int paragraph) const { return IsSet && paragraph >= FromParagraph ? LineDelta : 0; }
  // Follows the paragraphs when `removed` paragraphs after p are deleted and
  // `inserted` new ones are put after p.
  void AdjustForParagraphs(int p, int removed, int inserted);

  int IsSet = 0;
  int FromParagraph = 0;
  int OffsetDelta = 0;
  int LineDelta = 0;
};

typedef std::vector<std::unique_ptr<CLayoutParagraph>> CLayoutParagraphArray;

class CTextLayout {
 public:
  CTextLayout();
  virtual ~CTextLayout();
  CTextLayout(const CTextLayout&) = delete;
  CTextLayout& operator=(const CTextLayout&) = delete;

  // ---- Reading through the shift mark ----
  int GetParagraphStart(int p) const;
  int GetParagraphFirstLine(int p) const;

  // ---- Counts and clamps ----
  int GetParagraphCount() const { return static_cast<int>(Paragraphs.size()); }
  int GetLastParagraph() const { return GetParagraphCount() - 1; }
  CLayoutParagraph* GetParagraph(int p) const { return Paragraphs[static_cast<size_t>(p)].get(); }
  int GetParagraphLength(int p) const { return GetParagraph(p)->Count; }
  int GetParagraphLineCount(int p) const { return GetParagraph(p)->GetLineCount(); }
  // Codes the paragraphs cover: the end of the last one.
  int GetTextLength() const;
  int GetLineCount() const;
  int GetLastLine() const { return GetLineCount() - 1; }
  // Limited to 0 .. the last index; 0 when there is none.
  int ClampLine(int line) const;
  int ClampParagraph(int p) const;
  // Absolute start, code count, extent and ends-with-break of display line
  // `line` (any of the outputs may be null).  A paragraph without lines
  // reads as one empty line at its start; no paragraph at all as one empty
  // line at offset 0.
  void GetLineInfo(int line, int* start, int* count, int* extent, int* endsWithBreak) const;
  int GetLineStart(int line) const;
  int GetLineLength(int line) const;

  // ---- Positions ----
  CVkPos GetStartPos() const { return CVkPos(0, 0); }
  CVkPos GetEndPos() const;
  CVkPos GetParagraphEndPos() const;
  CVkPos ClampPos(const CVkPos& pos) const;
  CVkPos ClampParagraphPos(const CVkPos& pos) const;
  // The conversions clamp their input: offsets to 0 .. GetTextLength,
  // positions by ClampPos or ClampParagraphPos.
  int PosToOffset(const CVkPos& pos) const;
  CVkPos OffsetToPos(int offset) const;
  CVkPos OffsetToParagraphPos(int offset) const;
  CVkPos ParagraphPosToPos(const CVkPos& paragraphPos) const;
  CVkPos PosToParagraphPos(const CVkPos& pos) const;
  // The last paragraph (line) whose start (first line) is not above the
  // key; -1 below the first.
  int FindParagraphOfOffset(int offset) const;
  int FindParagraphOfLine(int line) const;

  // ---- Caret steps on layout positions ----
  CVkPos PrevPos(const CVkPos& pos) const;
  CVkPos NextPos(const CVkPos& pos) const;
  CVkPos LineStartPos(const CVkPos& pos) const { return CVkPos(pos.Line, 0); }
  CVkPos LineEndPos(const CVkPos& pos) const;
  CVkPos WordLeftPos(const CVkPos& pos) const;
  CVkPos WordRightPos(const CVkPos& pos) const;
  // The word around pos (a double click selects it).
  void GetWordAt(const CVkPos& pos, CVkPos& start, CVkPos& end) const;

  // ---- Building ----
  // Deletes every paragraph, clears the mark and splits the whole text.
  void RebuildParagraphs();
  // Splits cells start .. start + count (limited to the total) into
  // paragraphs appended to `out`, their Start counted from baseOffset; a
  // range ending with a line break, or an empty one, gains an empty final
  // paragraph when addFinalEmpty is set.
  static void BuildParagraphs(const tagVkCode* cells, int total, int start, int count, int addFinalEmpty,
                              int baseOffset, CLayoutParagraphArray& out);
  // No text, no paragraphs, the mark cleared, the chunk fields 0.
  void Reset();

  // ---- Shift marks ----
  // Writes the mark's deltas into paragraphs from .. to - 1 and moves the
  // mark's start past them.
  void ApplyShiftMark(int from, int to, CLayoutShiftMark& mark);
  // Makes one mark of two, writing the cheaper side into the paragraphs.
  void MergeShiftMarks(CLayoutShiftMark& mark, const CLayoutShiftMark& incoming);

  // ---- Line layout ----
  // ChunkLength = 31767 / the widest code (a width of 0 counts as 1), within
  // 1 .. 512; ChunkExtent = ChunkLength x that width.
  void ComputeChunk(const CLayoutParams& params);
  // Lays out every paragraph again and clears the shift mark.
  void Relayout(const CLayoutParams& params);
  // Replaces `lines` by the lines of cells start .. start + count (limited
  // to total) by the wrap mode; `base` is added to every line's Start.  Any
  // mode but 0, 1 and 2 leaves no lines.
  void LayoutLines(const tagVkCode* cells, int total, int start, int count, int base, int chunk,
                   const CLayoutParams& params, CLayoutLineArray& lines) const;
  // Fixed chunks of `chunk` codes, never beginning with a code drawn by its
  // neighbour's glyph; nothing is measured.
  void LayoutChunks(const tagVkCode* cells, int total, int start, int count, int base, int chunk,
                    const CLayoutParams& params, CLayoutLineArray& lines) const;
  // Lines of at most MaxLineExtent pixels; in mode 2 whole words move on.
  void LayoutWrapped(const tagVkCode* cells, int total, int start, int count, int base, const CLayoutParams& params,
                     CLayoutLineArray& lines) const;
  // One wrapped line from `start`: its code count (at least one while codes
  // remain), with its extent and whether it ends with the line break.
  int MeasureLine(const tagVkCode* cells, int total, int start, int count, const CLayoutParams& params,
                  int* extent, int* endsWithBreak) const;
  // The advance along the line (cx) and the size across it of a code.
  SIZE MeasureCode(const tagVkCode& code, const tagVkCode* previous, const tagVkCode* next,
                   const CLayoutParams& params) const;

  // ---- Incremental relayout ----
  // After the document replaced `deleted` codes at `position` by `inserted`
  // ones, re-shaping `before` codes ahead of them and `after` codes behind:
  // lays out again only the lines from the first re-shaped code to the end
  // of its paragraph range, moving the later paragraphs through the shift
  // mark.  Lines before *firstLine are the old ones; the lines after
  // *lastLine are the old ones moved by *lineDelta.  A notification that does
  // not fit the layout (negative counts, a range outside the old text, a new
  // text length other than old - deleted + inserted) rebuilds everything and
  // reports every line changed; FALSE then.
  BOOL RelayoutReplaced(int position, int deleted, int inserted, int before, int after, const CLayoutParams& params,
                        int* firstLine, int* lastLine, int* lineDelta);
  BOOL RelayoutDeleted(int position, int deleted, int before, int after, const CLayoutParams& params, int* firstLine,
                       int* lastLine, int* lineDelta) {
    return RelayoutReplaced(position, deleted, 0, before, after, params, firstLine, lastLine, lineDelta);
  }
  BOOL RelayoutInserted(int position, int inserted, int before, int after, const CLayoutParams& params,
                        int* firstLine, int* lastLine, int* lineDelta) {
    return RelayoutReplaced(position, 0, inserted, before, after, params, firstLine, lastLine, lineDelta);
  }

  int ChunkExtent = 0;
  int ChunkLength = 0;
  const CCodeBuffer* Text = nullptr;  // not owned; the layout only reads it
  CLayoutParagraphArray Paragraphs;
  CLayoutShiftMark ShiftMark;

 protected:
  // The cells of paragraph p and its length (null with no text).
  const tagVkCode* ParagraphCodes(int p) const;
  // The line of paragraph p at index k limited to its lines; null when it
  // has none.
  const CLayoutLine* LineOf(int p, int k) const;
  // The cell at `offset` of the text (null past its end or with no text).
  const tagVkCode* CodesAt(int offset) const;
  // Builds the paragraphs of text range start .. start + length and lays out
  // their lines; the first one continues paragraph `into` from its code
  // `continueAt` (its lines counted from that paragraph's start).
  void LayoutRange(int start, int length, int addFinalEmpty, int into, int continueAt, const CLayoutParams& params,
                   CLayoutParagraphArray& out);
};
