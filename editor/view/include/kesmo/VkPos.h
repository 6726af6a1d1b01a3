#pragma once
// A position in the text view.  A layout position names a display line of
// the whole text and a column in it (0 = before its first code, the line's
// length = after its last code); a paragraph position names a paragraph and
// the index of a code within it.
#include "platform/framework.h"

class CArchive;

class CVkPos : public CObject {
  DECLARE_DYNCREATE(CVkPos)

 public:
  CVkPos() = default;
  CVkPos(int line, int column) : Line(line), Column(column) {}
  CVkPos(const CVkPos& other) : CObject(), Line(other.Line), Column(other.Column) {}
  CVkPos& operator=(const CVkPos& other) {
    Line = other.Line;
    Column = other.Column;
    return *this;
  }

  void Clear() { Set(0, 0); }
  void Set(int line, int column) {
    Line = line;
    Column = column;
  }

  // Line first, then column.
  BOOL operator<(const CVkPos& o) const { return Line < o.Line || (Line == o.Line && Column < o.Column); }
  BOOL operator==(const CVkPos& o) const { return Line == o.Line && Column == o.Column; }
  BOOL operator>=(const CVkPos& o) const { return !(*this < o); }
  BOOL operator>(const CVkPos& o) const { return o < *this; }

  // Two 32-bit integers, line then column.  Loading reads both before it
  // changes the position, so a short archive (end-of-file thrown) leaves it
  // as it was.
  void Serialize(CArchive& ar) override;

  int Line = 0;    // display line; in a paragraph position the paragraph
  int Column = 0;  // column; in a paragraph position the code's index
};
