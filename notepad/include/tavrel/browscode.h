#pragma once
// The special-character table: an owner-drawn static that shows the code
// units kept in "SpecialCode.dat" (current folder) as a grid of cells, lets
// the user pick one with the mouse and shows it enlarged.
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"

// The table's file: FF FE, then per entry its code unit little-endian,
// 0D 00 and 0A 00.
#define SPECIAL_CODE_FILE "SpecialCode.dat"

class CBrowsCode : public CStatic {
  DECLARE_DYNAMIC(CBrowsCode)

 public:
  // Cells are 20 by 25 pixels; the table has client width / 20 columns.
  static constexpr int kCellWidth = 20;
  static constexpr int kCellHeight = 25;

  struct Entry {
    WORD code;
    int x;  // the centre of its cell, as last painted
    int y;  // the top of its text, as last painted
    bool placed;  // painted at least once since it joined the list
  };

  CBrowsCode() = default;

  // Reads the file afresh (made holding FF FE when missing or empty) and
  // repaints; the current entry is none afterwards.  A file that cannot be
  // opened or read leaves the list empty, with a message.
  void LoadCodes();
  // Appends the code to the file (rewritten from a fresh read) and to the
  // list, keeping the current entry.  Nothing changes when the file cannot
  // be opened, read or rewritten.
  void AddCode(WORD code);
  // Removes every entry with the code from the file (rewritten from a fresh
  // read), then reloads.  Nothing changes when it fails.
  void DeleteCode(WORD code);
  // The current entry's code; 0 when there is none.
  WORD GetCurrentCode() const;

  const std::vector<Entry>& GetEntries() const { return m_entries; }
  // The index of the current entry, -1 for none.
  int GetCurrentIndex() const { return m_nCurrent; }
  // The number of columns of a table `width` pixels wide (1 at least).
  static int ColumnsOf(int width);

  // The painting: grid, codes, the current one enlarged in its shadowed box.
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  // Attached to its dialog item: moves to (20, 10), 320 by 100 pixels.
  void OnCreated() override;
  void OnLButtonDown(UINT flags, POINT point);

  DECLARE_MESSAGE_MAP()

 private:
  void Fail(const char* utf8Message);

  std::vector<Entry> m_entries;
  int m_nCurrent = -1;
};

namespace tavrel {
// The code units of a table file: the first unit skipped only when it is
// FF FE, CR and LF left out, a last odd byte ignored.
std::vector<WORD> ParseCodeFile(const std::string& bytes);
// A table file holding the codes.
std::string CodeFileOf(const std::vector<WORD>& codes);
}  // namespace tavrel
