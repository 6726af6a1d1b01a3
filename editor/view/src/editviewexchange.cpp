// The edit view's text exchange members: the whole text through the walks
// of kesmo/TextExchange.h.
#include "kesmo/TextExchange.h"
#include "kesmo/VkWEditView.h"

namespace {

// `walk` over the Tessin text of the whole document, read where the
// converter left it: the text is walked once, so a large one is not copied
// first.  Without a document or text, `walk` gets a null text.
template <typename Walk>
auto WalkWholeText(const CVkWEditView& view, Walk walk) {
  CGlobalBlock text;
  int length = 0;
  if (CVkWTextDoc* doc = view.GetDocument()) text = doc->GetCodesText(0, doc->GetCodeCount(), length);
  const void* bytes = text ? GlobalLock(text.Get()) : nullptr;
  auto result = walk(static_cast<const char*>(bytes), bytes ? static_cast<size_t>(length) : 0);
  if (bytes) GlobalUnlock(text.Get());
  return result;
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
  return WalkWholeText(*this, [plain](const char* text, size_t length) { return TessinToUnicode(text, length, plain); });
}

std::string CVkWEditView::SetUnicodeString(const WCHAR* text) const { return WriteUnicodeTempFile(text); }

std::string CVkWEditView::GetMngText() const {
  return WalkWholeText(*this, [](const char* text, size_t length) { return TessinToMngText(text, length); });
}

void CVkWEditView::SetMngText(const char* text) {
  if (text) InsertString(MngTextToTessin(text).c_str());
}
