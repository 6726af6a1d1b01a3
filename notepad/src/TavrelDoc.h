#pragma once
// The notepad's document: it holds no text (the control does) and is the
// program's automation object, whose interface ITavrel has no members.
#include "platform/document.h"

class CTavrelDoc : public CDocument {
  DECLARE_DYNCREATE(CTavrelDoc)

 public:
  CTavrelDoc() = default;

  // Reads nothing of the file (the view opens it in the control); a path
  // that names no file (missing, a folder) is told and fails.
  BOOL OnOpenDocument(LPCSTR path) override;
  // Asks "是否保存所作的修改？" when the control reports its text modified.
  // Yes saves through the view and may close only when the text is no
  // longer modified; No marks the text unmodified (so that the control
  // does not ask again for the same change) and may close; Cancel may not.
  BOOL SaveModified() override;
};
