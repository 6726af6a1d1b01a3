#pragma once
// The ordered list of external font names.  A cell of an external-font symbol
// records only the index of its font name here, so one table must serve every
// conversion of a text.
#include <string>

#include "platform/strarray.h"
#include "zentor/VkCode.h"

class CArchive;

// Cells address a font name in one byte (SubType), so a table holds at most
// this many names.
#define VKEXTFONT_MAXCOUNT 256
// Longest font name, in bytes, that a table takes.
#define VKEXTFONT_MAXNAME 31

class ZENTOR_API CVkExtFontTable {
 public:
  CVkExtFontTable();
  // A copy is deep: the two tables never share their names.
  CVkExtFontTable(const CVkExtFontTable& other);
  CVkExtFontTable& operator=(const CVkExtFontTable& other);
  virtual ~CVkExtFontTable();
  // Stores or loads the names as the framework's string array (count, then
  // each string).  Loaded names that cells could not address (more than
  // VKEXTFONT_MAXCOUNT, a name over VKEXTFONT_MAXNAME bytes or holding a 0
  // byte) raise the archive exception badIndex and leave the table as it was.
  virtual void Serialize(CArchive& ar);

  // Index of the first name equal to `name` (case-sensitive), or -1.
  int FindExtFont(const char* name) const;
  // Index of `name`, appended when missing.  -1 for a null name, a
  // name over VKEXTFONT_MAXNAME bytes, or a new name when the table is full.
  int AddExtFont(const char* name);
  // A copy of the name at `index`; empty outside the table.
  std::string GetExtFont(int index) const;
  // Number of names in the table.
  int GetExtFontCount() const;

  CStringArray* FontNames;  // owned; the index of a name is its position

 protected:
  void InitData();
  void ClearData();
};
