// The table of external font names.
#include <cstring>

#include "platform/exception.h"
#include "platform/file.h"
#include "zentor/VkExtFont.h"

namespace {

// True when the name fits VKEXTFONT_MAXNAME and holds no zero byte; FindExtFont compares through
// c_str, which would stop at such a byte.
bool IsAddressableName(const std::string& name) {
  return name.size() <= VKEXTFONT_MAXNAME && name.find('\0') == std::string::npos;
}

}  // namespace

CVkExtFontTable::CVkExtFontTable() : FontNames(nullptr) { InitData(); }

CVkExtFontTable::CVkExtFontTable(const CVkExtFontTable& other) : FontNames(nullptr) {
  FontNames = other.FontNames ? new CStringArray(*other.FontNames) : new CStringArray();
}

CVkExtFontTable& CVkExtFontTable::operator=(const CVkExtFontTable& other) {
  if (this != &other) {
    // The copy is made before ClearData, so a failing allocation leaves this table as it was.
    CStringArray* copy = other.FontNames ? new CStringArray(*other.FontNames) : new CStringArray();
    ClearData();
    FontNames = copy;
  }
  return *this;
}

CVkExtFontTable::~CVkExtFontTable() { ClearData(); }

void CVkExtFontTable::InitData() { FontNames = new CStringArray(); }

void CVkExtFontTable::ClearData() {
  delete FontNames;
  FontNames = nullptr;
}

int CVkExtFontTable::FindExtFont(const char* name) const {
  // -1 for a null name or no array; otherwise the index of the first equal name.
  if (!name || !FontNames) return -1;
  for (int i = 0; i < FontNames->GetSize(); ++i)
    if (std::strcmp(FontNames->GetAt(i).c_str(), name) == 0) return i;
  return -1;
}

int CVkExtFontTable::AddExtFont(const char* name) {
  if (!name || !FontNames) return -1;
  // A name already present gives its index even when the table is full; only a new name meets the
  // length and count limits.
  int index = FindExtFont(name);
  if (index >= 0) return index;
  if (std::strlen(name) > VKEXTFONT_MAXNAME || FontNames->GetSize() >= VKEXTFONT_MAXCOUNT)
    return -1;
  return FontNames->Add(name);
}

std::string CVkExtFontTable::GetExtFont(int index) const {
  return FontNames ? FontNames->GetAt(index) : std::string();
}

int CVkExtFontTable::GetExtFontCount() const { return FontNames ? FontNames->GetSize() : 0; }

void CVkExtFontTable::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CStringArray empty;
    (FontNames ? *FontNames : empty).Serialize(ar);
    return;
  }
  // Loaded into a local array and checked whole first: an archive with too many names or an
  // unaddressable name throws and leaves FontNames untouched.
  CStringArray loaded;
  loaded.Serialize(ar);
  if (loaded.GetSize() > VKEXTFONT_MAXCOUNT)
    AfxThrowArchiveException(CArchiveException::badIndex);
  for (int i = 0; i < loaded.GetSize(); ++i)
    if (!IsAddressableName(loaded.GetAt(i))) AfxThrowArchiveException(CArchiveException::badIndex);
  if (!FontNames) FontNames = new CStringArray();
  FontNames->Copy(loaded);
}
