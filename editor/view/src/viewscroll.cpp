// The view's scroll bars: which window bar carries which logical axis, the
// bars' data (halved below 0x8000 with the scale kept per bar), and the
// user's bar actions turned into scroll positions.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "kesmo/VkWTextView.h"
#include "platform/profile.h"

namespace {

// The highest value a bar carries; larger ones are halved.
constexpr int kBarLimit = 0x7FFF;

int Saturate(long long v) {
  return static_cast<int>(std::min<long long>(std::max<long long>(v, INT32_MIN), INT32_MAX));
}

// The control module's profile value (its initialisation file "Kesmo.ini"
// in the profile folder): `def` when the file or the entry is missing.
int ViewProfileInt(const char* section, const char* entry, int def) {
  const std::string folder = PlatformProfileFolder();
  if (folder.empty()) return def;
  return PlatformProfileGetInt(folder + "/Kesmo.ini", section, entry, def);
}

}  // namespace

int CVkWTextView::BarFor(int axis) const {
  if (axis == AXIS_EXTENT) return Vertical ? SB_VERT : SB_HORZ;
  return Vertical ? SB_HORZ : SB_VERT;
}

int CVkWTextView::PageSize(int axis) const {
  if (axis == AXIS_EXTENT) return TextAreaSize.cx;
  return TextAreaSize.cy / LinePitch();
}

int CVkWTextView::ScrollMax(int axis) const {
  if (axis == AXIS_LINE) return Layout.GetLineCount() - 1;
  return (WrapMode == 0 ? Layout.ChunkExtent : 0) - MaxCodeWidth;
}

BOOL CVkWTextView::IsMirroredAxis(int axis) const {
  if (axis == AXIS_EXTENT) return !Vertical && Direction;
  return Vertical && !Direction;
}

int CVkWTextView::ScrollPosOf(int axis) const {
  const int v = axis == AXIS_EXTENT ? ScrollPos.x : ScrollPos.y;
  if (!IsMirroredAxis(axis)) return v;
  // Mirrored around the thumb's range, so that the first line (or the
  // line's start) puts the thumb at the bar's far end.
  const long long last = static_cast<long long>(ScrollMax(axis)) - PageSize(axis) + 1;
  return Saturate(std::max<long long>(last - v, 0));
}

void CVkWTextView::UpdateScrollBars(int which) {
  RecordStep("UpdateScrollBars");
  if (ViewProfileInt("ViewParam", "ShowHscroll", 0) == 0) {
    ScrollBarCtrl = nullptr;
    return;
  }
  for (int axis = AXIS_EXTENT; axis <= AXIS_LINE; ++axis) {
    if (which != 0 && which != axis) continue;
    const int bar = BarFor(axis);
    ScrollBarCtrl = GetScrollBarCtrl(bar);
    ShowScrollBar(bar, !ScrollBarCtrl && (axis == AXIS_LINE || WrapMode == 0));
    long long page = PageSize(axis), maximum = ScrollMax(axis), pos = ScrollPosOf(axis);
    if (maximum < page) {
      page = 1;
      maximum = 0;
    }
    int scale = 0;
    while (maximum > kBarLimit) {
      maximum /= 2;
      page /= 2;
      pos /= 2;
      ++scale;
    }
    BarScale[bar] = scale;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(maximum),
                    static_cast<UINT>(std::max<long long>(page, 0)), static_cast<int>(pos), 0};
    if (!ScrollBarCtrl) {
      info.fMask |= SIF_DISABLENOSCROLL;
      SetScrollInfo(bar, &info, TRUE);
    } else {
      ScrollBarCtrl->EnableWindow(maximum > 0);
      ScrollBarCtrl->SetScrollInfo(&info, TRUE);
    }
  }
}

void CVkWTextView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  const int axis = Vertical ? AXIS_LINE : AXIS_EXTENT;
  ScrollByBar(axis, IsMirroredAxis(axis), code, pos);
}

void CVkWTextView::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  ScrollByBar(Vertical ? AXIS_EXTENT : AXIS_LINE, FALSE, code, pos);
}

namespace {

// The arrow steps the turns in `rest` make, taken out of it.
int WheelSteps(int& rest, short delta) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int perNotch = static_cast<int>(std::min<UINT>(std::max<UINT>(lines, 1), WHEEL_DELTA));
  rest += delta;
  const int steps = rest * perNotch / WHEEL_DELTA;
  rest -= steps * WHEEL_DELTA / perNotch;
  return steps;
}

}  // namespace

LRESULT CVkWTextView::OnMouseWheelMessage(WPARAM wParam, LPARAM) {
  if (LOWORD(wParam) & MK_CONTROL) return 0;
  const int steps = WheelSteps(WheelRest[0], static_cast<short>(HIWORD(wParam)));
  // A turn away from the user (a positive delta) goes back toward the start.
  for (int i = 0; i < std::abs(steps); ++i) ScrollByBar(AXIS_LINE, FALSE, steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  return 0;
}

LRESULT CVkWTextView::OnMouseHWheelMessage(WPARAM wParam, LPARAM) {
  if (LOWORD(wParam) & MK_CONTROL) return 0;
  const int steps = WheelSteps(WheelRest[1], static_cast<short>(HIWORD(wParam)));
  for (int i = 0; i < std::abs(steps); ++i) OnHScroll(steps > 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
  return 0;
}

void CVkWTextView::ScrollByBar(int axis, BOOL mirrored, UINT code, UINT pos) {
  if (code > SB_BOTTOM) return;  // SB_ENDSCROLL and unknown codes
  const bool lines = axis == AXIS_LINE;
  // The axis's own maximum and page: the bar's are halved and would stop
  // the arrows short of the end of a long text.
  const long long m = ScrollMax(axis), page = PageSize(axis);
  if ((code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM) && ScrollPosOf(axis) + page > m) return;
  if (mirrored) {
    static const UINT exchanged[] = {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP,
                                     SB_THUMBPOSITION, SB_THUMBTRACK, SB_BOTTOM, SB_TOP};
    code = exchanged[code];
  }
  const long long step = lines ? 1 : MaxCodeWidth;
  const long long pageStep =
      lines ? std::max<long long>(1, page - 1) : (page - MaxCodeWidth > MaxCodeWidth ? page - MaxCodeWidth : MaxCodeWidth);
  const long long v = lines ? ScrollPos.y : ScrollPos.x;
  long long nv = v;
  switch (code) {
    case SB_LINEUP: nv = v - step; break;
    case SB_LINEDOWN: nv = v + step; break;
    case SB_PAGEUP: nv = v - pageStep; break;
    case SB_PAGEDOWN: nv = v + pageStep; break;
    case SB_TOP: nv = 0; break;
    case SB_BOTTOM: nv = lines ? m - pageStep + 1 : m - pageStep + MaxCodeWidth; break;
    default: {  // SB_THUMBPOSITION, SB_THUMBTRACK
      // The thumb's place back in the axis's units; a thumb at the bar's
      // last place stands for the last page exactly, whatever the halving
      // lost.
      const int scale = BarScale[BarFor(axis)];
      const long long last = m - page + 1;
      long long barMax = m, barPage = page;
      if (barMax < barPage) barMax = 0, barPage = 1;
      for (int i = 0; i < scale; ++i) barMax /= 2, barPage /= 2;
      const long long thumbEnd = std::max<long long>(0, barMax - std::max<long long>(barPage, 1) + 1);
      const long long thumb = std::min<long long>(static_cast<long long>(pos), thumbEnd);
      long long p = thumb >= thumbEnd ? std::max<long long>(last, 0) : thumb << scale;
      nv = mirrored ? std::max<long long>(last - p, 0) : p;
      break;
    }
  }
  if (lines)
    ScrollTo(ScrollPos.x, Layout.ClampLine(Saturate(nv)), FALSE);
  else
    ScrollTo(ClampExtent(Saturate(nv)), ScrollPos.y, FALSE);
  UpdateScrollBars(axis);
  // The caret keeps its text position; drawn where that position now shows
  // (outside the window when it scrolled away).
  UpdateCaretIfFocused();
}
