#pragma once
// The escaped-text combo box: an owner-drawn combo box whose edit area is
// an escaped-text rich edit field, so that a Tessin text being typed shows
// each character in its own font, and whose list items (Tessin text with
// paragraph escapes in place of line breaks) are drawn piece by piece in
// the fonts of their kinds.  The find and replace dialogs attach it to
// their text combo boxes.
#include <string>

#include "kesmo/QERichEditCtrl.h"
#include "platform/dialog.h"

// The id of the field inside the combo box.
#define IDC_TESSIN_COMBO_FIELD 0x125
// The height of the selection field and of every list item.
#define TESSIN_COMBO_ITEM_HEIGHT 20

// The combo's field: an escaped-text field that paints its text as the
// combo draws its items (DrawTessinText), each piece in a font as high as
// the field and Mongolian as the glyphs the field shaped, so that every
// piece shows within the field's one line.
class CTessinComboField : public CQERichEditCtrl {
 public:
  void OnPaint() override;
};

class CTessinTextComboBox : public CComboBox {
  DECLARE_DYNAMIC(CTessinTextComboBox)

 public:
  CTessinTextComboBox() = default;

  // Takes over the dialog's combo box `id` (whose own edit is hidden) and
  // makes the field.  FALSE when this combo has a window already or the
  // item cannot be subclassed.
  BOOL AttachDlgItem(UINT id, CWnd* parent);
  // The selection field 20 pixels high; unless the combo is a drop-down
  // list, the field over the client area less the edges and the drop button.
  void CreateField();
  // The field's text, raising no CBN_EDITCHANGE (SuppressChange is set
  // while the field changes).
  void SetEditText(const std::string& text);
  // Replaces the field's selection by `text`.
  void InsertEditText(const std::string& text, BOOL canUndo);
  // Inserts an item (line breaks as paragraph escapes); CB_INSERTSTRING's answer.
  int InsertTessinItem(int index, const char* text);

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL HasField() const { return Field.GetSafeHwnd() != nullptr; }

  CTessinComboField Field;
  BOOL SuppressChange = FALSE;

 protected:
  int OnCreate(LPCREATESTRUCT create);
  void OnSetFocus(CWnd* oldWnd);
  LRESULT OnSetTextCombo(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetTextCombo(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetTextLengthCombo(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColorEdit(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddString(WPARAM wParam, LPARAM lParam);
  LRESULT OnInsertString(WPARAM wParam, LPARAM lParam);

 private:
  LRESULT AddItem(UINT message, WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

// Draws Tessin text piece by piece from the left of `rect` into `dc`, each
// piece in a font of `height` with the face and charset of its kind;
// paragraph marks in red, after which the text colour is `textColor` again.
// A Mongolian letter shows its display form, or with `shaped` the glyph the
// escaped-text field shapes for it among its neighbours.
void DrawTessinText(int height, const std::string& text, const RECT& rect, HDC dc, COLORREF textColor,
                    bool shaped = false);
