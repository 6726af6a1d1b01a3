// The numeric edit and its spin button.
#include "kesmo/NumEdit.h"

#include <climits>
#include <cstring>
#include <string>

#include "ostrel/Ostrel.h"

namespace {

// A copy of a non-empty unit, or null.
char* CopyUnit(const char* unit) {
  if (unit == nullptr || *unit == 0) return nullptr;
  const size_t n = std::strlen(unit);
  char* copy = new char[n + 1];
  std::memcpy(copy, unit, n + 1);
  return copy;
}

}  // namespace

CNumEdit::CNumEdit(BOOL hasRange, int min, int max, const char* unit, BOOL strictUnit)
    : m_bHasRange(hasRange), Min(min), Max(max), Unit(CopyUnit(unit)), StrictUnit(strictUnit) {}

CNumEdit::~CNumEdit() {
  GlobalFreeMem(&BufferHandle);
  delete[] Unit;
}

void CNumEdit::SetRange(BOOL hasRange, int min, int max) {
  m_bHasRange = hasRange;
  Min = min;
  Max = max;
}

void CNumEdit::SetValue(int value) {
  if (m_bHasRange) {
    if (value > Max) value = Max;
    if (value < Min) value = Min;
  }
  // The buffer holds the text limit, and always the whole number with the
  // unit: a text longer than the limit is shown whole, never cut.
  char number[16];
  IntToStr(value, number, sizeof number);
  const size_t unitLength = Unit ? std::strlen(Unit) : 0;
  const size_t needed = std::strlen(number) + unitLength + 1;
  size_t size = static_cast<size_t>(GetLimitText()) + 1;
  if (size < needed) size = needed;
  if (Buffer == nullptr) Buffer = static_cast<char*>(GlobalGetMem(&BufferHandle, static_cast<DWORD>(size), 0, 1));
  if (Buffer == nullptr) return;  // no memory: the text stays as it was
  std::strcpy(Buffer, number);
  if (Unit) std::strcat(Buffer, Unit);
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Buffer));
  GlobalFreeMem(&BufferHandle);
  Buffer = nullptr;
}

BOOL CNumEdit::GetValue(int* value, BOOL report) {
  // The whole text, however long: a text cut to the limit would read as
  // another number.
  const std::string text = GetWindowText();
  Buffer = static_cast<char*>(GlobalGetMem(&BufferHandle, static_cast<DWORD>(text.size() + 1), 0, 1));
  if (Buffer == nullptr) return FALSE;
  std::memcpy(Buffer, text.c_str(), text.size() + 1);
  auto release = [this] {
    GlobalFreeMem(&BufferHandle);
    Buffer = nullptr;
  };
  if (Unit != nullptr) {
    const size_t unitLength = std::strlen(Unit);
    if (text.size() >= unitLength && std::memcmp(Buffer + text.size() - unitLength, Unit, unitLength) == 0) {
      Buffer[text.size() - unitLength] = 0;
    } else if (StrictUnit) {
      release();
      if (report) Refuse(OSTREL_STOCK_WRONG_UNIT);
      return FALSE;
    }
  }
  int number = 0;
  const int result = OstrelStrToInt(Buffer, &number);
  release();
  switch (result) {
    case OSTREL_STRTOINT_OK:
      break;
    case OSTREL_STRTOINT_NO_NUMBER:
      if (report) Refuse(OSTREL_STOCK_NOT_A_NUMBER);
      return FALSE;
    case OSTREL_STRTOINT_OVERFLOW:
      if (report) m_bHasRange ? RefuseRange(Min, Max) : RefuseRange(INT_MIN, INT_MAX);
      return FALSE;
    default:
      return FALSE;  // refused without a box
  }
  if (m_bHasRange && (number < Min || number > Max)) {
    if (report) RefuseRange(Min, Max);
    return FALSE;
  }
  if (value != nullptr) *value = number;
  return TRUE;
}

void CNumEdit::Refuse(int textString) const {
  CWnd* parent = GetParent();
  MessageBoxA(parent ? parent->GetSafeHwnd() : nullptr, GetStockString(textString),
              GetStockString(OSTREL_STOCK_NUMEDIT_CAPTION), MB_ICONERROR);
  const_cast<CNumEdit*>(this)->SelectAgain();
}

void CNumEdit::RefuseRange(int lower, int upper) const {
  // The stock format with its two fields set off by blanks.
  char format[512];
  FormatString(format, GetStockString(OSTREL_STOCK_RANGE), sizeof format, " %s ", " %s ");
  char low[64], high[64];
  IntToStr(lower, low, sizeof low);
  IntToStr(upper, high, sizeof high);
  CWnd* parent = GetParent();
  MessagePrintf(parent ? parent->GetSafeHwnd() : nullptr, GetStockString(OSTREL_STOCK_NUMEDIT_CAPTION), MB_ICONERROR,
                format, low, high);
  const_cast<CNumEdit*>(this)->SelectAgain();
}

void CNumEdit::SelectAgain() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetSafeHwnd()), TRUE);
  SetFocus();
  SendMessage(EM_SETSEL, 0, 0xFFFF);
}

// ---- Spin button ---------------------------------------------------------------------------

CWnd* CNumSpinButtonCtrl::SetBuddy(CNumEdit* edit) {
  Buddy = edit;
  return CSpinButtonCtrl::SetBuddy(edit);
}

BOOL CNumSpinButtonCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (Buddy == nullptr || message != WM_NOTIFY || header == nullptr || header->code != UDN_DELTAPOS)
    return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, result);
  const auto* updown = reinterpret_cast<const NMUPDOWN*>(lParam);
  // The up arrow moves the control's own position toward the upper end of
  // its range, so the sign of its delta depends on the way that range runs:
  // negative under the default reversed one (100 down to 0), positive
  // under one set from low to high.  The number follows the arrow.
  int lower = 0, upper = 0;
  GetRange32(lower, upper);
  const bool up = lower > upper ? updown->iDelta <= 0 : updown->iDelta > 0;
  int value = 0;
  if (Buddy->GetValue(&value, TRUE)) {
    // In 64 bits, so that a step past either end stops at it.
    long long next = static_cast<long long>(value) + (up ? 1LL : -1LL) * Step;
    if (next > INT_MAX) next = INT_MAX;
    if (next < INT_MIN) next = INT_MIN;
    Buddy->SetValue(static_cast<int>(next));  // which keeps it in the range
    return FALSE;
  }
  if (Buddy->HasRange()) Buddy->SetValue(up ? Buddy->GetMax() : Buddy->GetMin());
  return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, result);
}
