#pragma once
// The numeric edit: an edit that holds one integer, optionally kept in a
// range and followed by a unit text ("14pt"), which parses and checks its
// text on request and reports bad input in message boxes; and the spin
// button that steps the number of its buddy numeric edit.
#include "platform/editctrl.h"

class CNumEdit : public CEdit {
 public:
  CNumEdit(BOOL hasRange = FALSE, int min = 0, int max = 0, const char* unit = nullptr, BOOL strictUnit = FALSE);
  ~CNumEdit() override;
  CNumEdit(const CNumEdit&) = delete;
  CNumEdit& operator=(const CNumEdit&) = delete;

  void SetRange(BOOL hasRange, int min, int max);
  BOOL HasRange() const { return m_bHasRange; }
  int GetMin() const { return Min; }
  int GetMax() const { return Max; }
  const char* GetUnit() const { return Unit; }

  // Shows the value (clamped into the range when there is one) followed by
  // the unit.
  void SetValue(int value);
  // Parses the whole window text.  TRUE, with the number stored through
  // `value` (when not null), when it is a number in the range with the unit
  // as required; otherwise FALSE with *value untouched and, with `report`,
  // the box that says why (not a number, wrong unit, out of range), after
  // which the edit has the focus with its whole text selected.
  BOOL GetValue(int* value, BOOL report);

 private:
  // Reports a refusal and gives the edit the focus with its text selected.
  void Refuse(int textString) const;
  void RefuseRange(int lower, int upper) const;
  void SelectAgain();

  BOOL m_bHasRange;
  int Min;
  int Max;
  HGLOBAL BufferHandle = nullptr;
  char* Buffer = nullptr;
  char* Unit = nullptr;
  BOOL StrictUnit;
};

class CNumSpinButtonCtrl : public CSpinButtonCtrl {
 public:
  explicit CNumSpinButtonCtrl(int step = 1) : Step(step) {}

  void SetStep(int step) { Step = step; }
  int GetStep() const { return Step; }
  // Makes `edit` the buddy (null: none); answers the previous buddy window.
  CWnd* SetBuddy(CNumEdit* edit);
  CNumEdit* GetNumBuddy() const { return Buddy; }

  // UDN_DELTAPOS: steps the buddy's number by Step, up for the up arrow and
  // down for the down arrow (the arrow told from the delta and the way the
  // control's own range runs), saturated to 32 bits, then kept in its
  // range.  A buddy text that is no acceptable number is reported, and with
  // a range the buddy is set to its end in the direction of the click.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  int Step;
  CNumEdit* Buddy = nullptr;
};
