// The edit view's text exchange members: the whole text through the walks
// of kesmo/TextExchange.h.
#include "kesmo/TextExchange.h"
#include "kesmo/VkWEditView.h"

namespace {

// The Tessin text of the whole document ("" without one).
std::string WholeTessinText(const CVkWEditView& view) {
  std::string text;
  if (CVkWTextDoc* doc = view.GetDocument()) doc->GetCodesString(0, doc->GetCodeCount(), text);
  return text;
}

}  // namespace

std::string CVkWEditView::GetString() const {
  CVkWTextDoc* doc = GetDocument();
  if (!doc || doc->GetCodeCount() <= 0) return {};
  return CellsToDisplayBytes(doc->GetCodeAt(0), doc->GetCodeCount());
}

void CVkWEditView::SetString(const char* text) {
  if (text) InsertString(text);
}

std::unique_ptr<WCHAR[]> CVkWEditView::GetUnicodeString(BOOL plain) const {
  return TessinToUnicode(WholeTessinText(*this), plain);
}

std::string CVkWEditView::SetUnicodeString(const WCHAR* text) const { return WriteUnicodeTempFile(text); }

std::string CVkWEditView::GetMngText() const { return TessinToMngText(WholeTessinText(*this)); }

void CVkWEditView::SetMngText(const char* text) {
  if (text) InsertString(MngTextToTessin(text).c_str());
}
