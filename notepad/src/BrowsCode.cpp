// The special-character table.
#include "tavrel/browscode.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "DataFile.h"
#include "platform/msgbox.h"
#include "platform/paint.h"

namespace {

// The text whose height sets where a code sits in its cell.
const char kSample[] = "中华人民共和国 ABCdeFG abcdefg 123";

// Height of the sample in the DC's current font. DrawItem uses it for the cell offset, and
// compares it under two fonts to centre the enlarged code.
int SampleHeight(CDC& dc) {
  const std::string sample = tavrel::Ansi(kSample);
  return dc.GetTextExtent(sample.c_str(), static_cast<int>(sample.size())).cy;
}

}  // namespace

namespace tavrel {

// The bytes are read as UTF-16LE, two bytes per code with the low byte first. A leading FEFF is
// skipped, CR and LF units are dropped, and an odd last byte is ignored. For example, FF FE 15 57
// 0D 00 0A 00 gives {0x5715}.
std::vector<WORD> ParseCodeFile(const std::string& bytes) {
  std::vector<WORD> codes;
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const WORD unit = static_cast<WORD>(static_cast<BYTE>(bytes[2 * i]) | static_cast<BYTE>(bytes[2 * i + 1]) << 8);
    if (i == 0 && unit == 0xFEFF) continue;
    if (unit == 0x000D || unit == 0x000A) continue;
    codes.push_back(unit);
  }
  return codes;
}

// The inverse of ParseCodeFile: the mark FF FE, then each code as two little-endian bytes followed
// by a UTF-16 CR and LF. So 0x5715 becomes 15 57 0D 00 0A 00.
std::string CodeFileOf(const std::vector<WORD>& codes) {
  std::string bytes("\xFF\xFE", 2);
  for (WORD code : codes) {
    const char entry[6] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8), '\r', 0, '\n', 0};
    bytes.append(entry, sizeof entry);
  }
  return bytes;
}

}  // namespace tavrel

IMPLEMENT_DYNAMIC(CBrowsCode, CStatic)

BEGIN_MESSAGE_MAP(CBrowsCode, CStatic)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CBrowsCode::ColumnsOf(int width) { return width / kCellWidth > 0 ? width / kCellWidth : 1; }

// The caption also goes through Ansi into code page 936.
void CBrowsCode::Fail(const char* utf8Message) {
  MessageBoxA(GetSafeHwnd(), tavrel::Ansi(utf8Message).c_str(), tavrel::Ansi("错误").c_str(), MB_OK);
}

// The selection is cleared because the entry indices are rebuilt. DataFile creates a missing file.
// An empty file gets just the byte-order mark, so later rewrites start from a marked file. New
// entries stay unplaced until DrawItem runs.
void CBrowsCode::LoadCodes() {
  m_entries.clear();
  m_nCurrent = -1;
  tavrel::DataFile file(SPECIAL_CODE_FILE);
  std::string bytes;
  if (!file.Read(bytes)) {
    Fail("打开文件 [ SpecialCode.dat ] 失败。");
    Invalidate();
    return;
  }
  if (bytes.empty()) file.WriteNew(std::string("\xFF\xFE", 2));
  for (WORD code : tavrel::ParseCodeFile(bytes)) m_entries.push_back(Entry{code, 0, 0, false});
  Invalidate();
}

namespace {
// Rewrites the table file from a fresh read of it with `change` applied to
// its codes; false when it cannot be opened, read or rewritten.
bool RewriteCodeFile(const std::function<void(std::vector<WORD>&)>& change) {
  // Every change rereads the file, so it applies to the file's present codes, not to m_entries.
  tavrel::DataFile file(SPECIAL_CODE_FILE);
  std::string bytes;
  if (!file.Read(bytes)) return false;
  std::vector<WORD> codes = tavrel::ParseCodeFile(bytes);
  change(codes);
  // The safe save replaces the file while this DataFile still holds it open, with writing denied
  // to other openers.
  return file.Replace(tavrel::CodeFileOf(codes)) != FALSE;
}
}  // namespace

// The code is appended to the file first, and to m_entries only if that succeeds. A code already
// present is added again.
void CBrowsCode::AddCode(WORD code) {
  if (!RewriteCodeFile([code](std::vector<WORD>& codes) { codes.push_back(code); })) {
    Fail("添加失败！\n错误原因：打开文件 [ SpecialCode.dat ] 失败。");
    return;
  }
  m_entries.push_back(Entry{code, 0, 0, false});
  Invalidate();
}

// The table is reloaded from the rewritten file. This drops every copy of the code from the
// display and clears the selection.
void CBrowsCode::DeleteCode(WORD code) {
  if (!RewriteCodeFile([code](std::vector<WORD>& codes) {
        codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
      })) {
    Fail("删除失败！\n错误原因：打开文件 [ SpecialCode.dat ] 失败。");
    return;
  }
  LoadCodes();
}

// Gives 0 when nothing is picked or the index is out of range. Callers read 0 as "no code".
WORD CBrowsCode::GetCurrentCode() const {
  return m_nCurrent >= 0 && static_cast<size_t>(m_nCurrent) < m_entries.size()
             ? m_entries[static_cast<size_t>(m_nCurrent)].code
             : 0;
}

// Puts the control at a fixed place and size in its parent's client coordinates.
void CBrowsCode::OnCreated() {
  CStatic::OnCreated();
  MoveWindow(20, 10, 320, 100);
  Invalidate();
}

void CBrowsCode::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->hDC == nullptr) return;
  CDC dc;
  // The DC belongs to the drawing message. Attach and Detach let CDC wrap it without releasing it.
  dc.Attach(item->hDC);
  RECT client;
  GetClientRect(&client);
  const int width = client.right, height = client.bottom;

  // The grid.
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = dc.SelectObject(pen.GetSafeHandle());
  dc.Rectangle(&client);
  // Grid lines run every kCellHeight and kCellWidth from the top-left corner. They cover the whole
  // client area, whatever the number of entries.
  for (int y = 0; y < height; y += kCellHeight) {
    dc.MoveTo(0, y);
    dc.LineTo(width, y);
  }
  for (int x = 0; x < width; x += kCellWidth) {
    dc.MoveTo(x, 0);
    dc.LineTo(x, height);
  }

  // The codes, each centred in its cell; only the cells that meet the
  // client area are drawn, but every entry gets its place.
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  const int cy = SampleHeight(dc);
  const int columns = ColumnsOf(width);
  // Cells are filled row by row. top is the text's top in the current row, centred for the sample
  // height; rowTop is the row's upper edge.
  int c = 0, top = (kCellHeight - cy) / 2, rowTop = 0;
  for (Entry& e : m_entries) {
    if (c == columns) {
      c = 0;
      top += kCellHeight;
      rowTop += kCellHeight;
    }
    // This is the cell's horizontal centre, which TA_CENTER needs. For example, column 2 gives 2 *
    // kCellWidth + kCellWidth / 2.
    e.x = c * kCellWidth + kCellWidth / 2;
    e.y = top;
    e.placed = true;
    // Entries in rows starting at or below the bottom edge are placed but not drawn.
    if (rowTop < height) {
      const WCHAR unit = e.code;
      dc.TextOutW(e.x, e.y, &unit, 1);
    }
    ++c;
  }

  // The current entry, enlarged in a box with a 2-pixel shadow.
  if (m_nCurrent >= 0 && static_cast<size_t>(m_nCurrent) < m_entries.size()) {
    const Entry& e = m_entries[static_cast<size_t>(m_nCurrent)];
    const int cy0 = cy;
    const int centre = e.y + cy0 / 2;
    // A 72 x 50 pixel box around the code's cell. The loop draws the bottom and right edges again
    // at offsets 0 and 1, which gives the shadow.
    const int left = e.x - 36, right = e.x + 36, boxTop = centre - 25, bottom = centre + 25;
    dc.Rectangle(left, boxTop, right, bottom);
    for (int k = 0; k < 2; ++k) {
      dc.MoveTo(left + k, bottom + k);
      dc.LineTo(right + k, bottom + k);
      dc.LineTo(right + k, boxTop + k);
    }
    CFont font;
    font.CreateFont(48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, tavrel::Ansi("宋体").c_str());
    HGDIOBJ oldFont = dc.SelectObject(font.GetSafeHandle());
    const int cy1 = SampleHeight(dc);
    const WCHAR unit = e.code;
    // Moves the large glyph up by half its extra sample height, so its middle lines up with the
    // small glyph's.
    dc.TextOutW(e.x, e.y - (cy1 - cy0) / 2, &unit, 1);
    dc.SelectObject(oldFont);
  }
  dc.SelectObject(oldPen);
  dc.Detach();
}

void CBrowsCode::OnLButtonDown(UINT flags, POINT point) {
  (void)flags;
  // Default lets the static run its usual click handling first.
  Default();
  m_nCurrent = -1;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    // A hit lies within 10 pixels of the centre horizontally and 12 pixels of the text's top
    // vertically. The first match wins, only placed entries count, and a miss clears the
    // selection.
    if (e.placed && std::abs(point.x - e.x) < 10 && std::abs(point.y - e.y) < 12) {
      m_nCurrent = static_cast<int>(i);
      break;
    }
  }
  Invalidate();
}
