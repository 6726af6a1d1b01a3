// Control bars: tool bars with their resources and images, the image list,
// bitmaps loaded with the button colours, and the idle update of the items.
#include "platform/bars.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/frame.h"
#include "platform/paint.h"

namespace {

// Keeps tool bar resources registered per module and id, loads bitmaps as 32-bit pixels with the
// standard greys turned into the current button colours, and cuts those pixels into fixed-size
// images of a CImageList. A CToolBar's LoadToolBar copies its registered resource out under the
// lock, sets its buttons and sizes, and fills its own image list from the bitmap of the same id.
// OnPaint then draws the buttons left to right from that list. Idle updates walk the window tree
// through PlatformSendIdleUpdate; each visible control bar runs its buttons through CToolCmdUI,
// which writes the enabled and checked bits into the button states. ClampSize keeps any size
// within 1 to 32767.
int ClampSize(LONG v) { return static_cast<int>(std::min<LONG>(std::max<LONG>(v, 1), 32767)); }

// ---- Tool bar resources ----

struct ToolBarResource {
  // Width and height of each button image in pixels, each from 1 to 32767 as registration checks
  // them.
  int width;
  int height;
  // Command ids in button order; an ID_SEPARATOR entry becomes a separator that takes no image.
  std::vector<UINT> ids;
};

// The tool bar resources by module and id.  Any thread, under g_resourceLock.
std::mutex g_resourceLock;
// Made on first use and never deleted, so the map outlives the order of static destruction; each
// access in this file holds g_resourceLock.
std::map<std::pair<HINSTANCE, UINT>, ToolBarResource>& ToolBarResources() {
  static auto* resources = new std::map<std::pair<HINSTANCE, UINT>, ToolBarResource>();
  return *resources;
}

// The header of top-down 32-bit rows of `width` by `height`.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, so row 0 is the first row in the pixel buffer.
  header.bmiHeader.biHeight = -height;
  header.bmiHeader.biPlanes = 1;
  // At 32 bits with BI_RGB each pixel is one DWORD laid out as 0x00RRGGBB, the order Quad builds.
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  return header;
}

// A bitmap's pixels at 32 bits, rows top-down; false when it cannot be read.
bool ReadPixels(HBITMAP bitmap, int& width, int& height, std::vector<DWORD>& pixels) {
  BITMAP info{};
  // A null handle or one that GetObjectA cannot describe fails before any pixels are touched.
  if (bitmap == nullptr || GetObjectA(bitmap, static_cast<int>(sizeof info), &info) == 0) return false;
  // Empty bitmaps are rejected, so width times height is at least 1 below.
  if (info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  width = static_cast<int>(info.bmWidth);
  height = static_cast<int>(info.bmHeight);
  BITMAPINFO header = TopDown32(width, height);
  // The product is taken in size_t so a large width times height cannot overflow int.
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // A memory DC only for the conversion in GetDIBits; it is deleted straight after.
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Success needs every row copied; a short read counts as failure.
  return rows == height;
}

// Reorders a COLORREF into the DIB pixel order: RGB(255, 0, 0) is 0x0000FF as a COLORREF and
// becomes 0xFF0000 here, while a grey such as RGB(192, 192, 192) stays 0xC0C0C0.
DWORD Quad(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace

extern "C" {

// Fails on sizes outside 1 to 32767, a negative count, or null ids with a nonzero count; null ids
// with count 0 registers an empty button list. Registering the same module and id again replaces
// the earlier entry.
BOOL PlatformRegisterToolBarResource(HINSTANCE module, UINT id, int width, int height, const UINT* ids, int count) {
  if (width < 1 || height < 1 || width > 32767 || height > 32767 || count < 0 || (count > 0 && ids == nullptr))
    return FALSE;
  std::lock_guard<std::mutex> hold(g_resourceLock);
  ToolBarResources()[std::make_pair(module, id)] = ToolBarResource{width, height, std::vector<UINT>(ids, ids + count)};
  return TRUE;
}

// Handles only bitmaps at their own size: any other type or a nonzero cx or cy returns null. The
// result is a new 32-bit bitmap built from the pixels read, owned by the caller, who frees it with
// DeleteObject as LoadToolBar does.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP || cx != 0 || cy != 0) return nullptr;
  HBITMAP loaded = LoadBitmapA(module, name);
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  const bool read = ReadPixels(loaded, width, height, pixels);
  // The loaded bitmap goes whether or not its pixels could be read.
  if (loaded != nullptr) DeleteObject(loaded);
  if (!read) return nullptr;
  // Each pixel equal to one of the three greys takes the matching system colour; the first match
  // wins and every other pixel is left as it was.
  if (flags & LR_LOADMAP3DCOLORS) {
    const std::pair<DWORD, DWORD> shades[] = {
        {Quad(RGB(128, 128, 128)), Quad(GetSysColor(COLOR_BTNSHADOW))},
        {Quad(RGB(192, 192, 192)), Quad(GetSysColor(COLOR_BTNFACE))},
        {Quad(RGB(223, 223, 223)), Quad(GetSysColor(COLOR_3DLIGHT))},
    };
    for (DWORD& p : pixels) {
      for (const auto& shade : shades) {
        // The mask leaves the top byte out of the comparison.
        if ((p & 0xFFFFFF) == shade.first) {
          p = shade.second;
          break;
        }
      }
    }
  }
  // One plane at 32 bits per pixel from the top-down rows read above.
  return CreateBitmap(width, height, 1, 32, pixels.data());
}

}  // extern "C"

// ---- Image lists -------------------------------------------------------------------------

CImageList::~CImageList() = default;

// Fails on a list already created, which DeleteImageList must end first, or on a size outside 1 to
// 32767. The flags and grow count are ignored, and the reservation is capped at 4096 images so a
// huge initial count reserves no more than that.
BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  if (m_created || cx < 1 || cy < 1 || cx > 32767 || cy > 32767) return FALSE;
  m_created = true;
  m_cx = cx;
  m_cy = cy;
  m_images.clear();
  if (initial > 0) m_images.reserve(static_cast<size_t>(std::min(initial, 4096)));
  return TRUE;
}

// A null CBitmap passes as a null handle, which the HBITMAP overload then rejects with -1.
int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
  return Add(bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr, mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

// The mask is ignored. The bitmap is cut into m_cx-wide images from the left; columns left over at
// the right are dropped, so a 50-wide strip with m_cx 16 gives 3 images from columns 0, 16 and 32.
// Returns the index of the first new image, or -1 when the list is not created, the bitmap cannot
// be read or it is narrower than one image.
int CImageList::Add(HBITMAP bitmap, HBITMAP) {
  if (!m_created) return -1;
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  if (!ReadPixels(bitmap, width, height, pixels) || width < m_cx) return -1;
  const int first = GetImageCount();
  for (int left = 0; left + m_cx <= width; left += m_cx) {
    std::vector<DWORD> image(static_cast<size_t>(m_cx) * static_cast<size_t>(m_cy), 0);
    // Rows past the bitmap's height stay zero, and rows past m_cy are not copied.
    for (int y = 0; y < std::min(m_cy, height); ++y)
      for (int x = 0; x < m_cx; ++x)
        image[static_cast<size_t>(y) * m_cx + x] = pixels[static_cast<size_t>(y) * width + left + x];
    m_images.push_back(std::move(image));
  }
  return first;
}

// CLR_INVALID for a bad image index or a point outside the image; otherwise the stored 0x00RRGGBB
// pixel turned back into a COLORREF.
COLORREF CImageList::GetPixel(int image, int x, int y) const {
  if (image < 0 || image >= GetImageCount() || x < 0 || y < 0 || x >= m_cx || y >= m_cy) return CLR_INVALID;
  const DWORD p = m_images[static_cast<size_t>(image)][static_cast<size_t>(y) * m_cx + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Copies the image at its full size with no transparency; the style is ignored. TRUE when at least
// one scan line was set.
BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT) const {
  if (dc == nullptr || image < 0 || image >= GetImageCount()) return FALSE;
  const BITMAPINFO header = TopDown32(m_cx, m_cy);
  return SetDIBitsToDevice(dc->GetSafeHdc(), point.x, point.y, static_cast<DWORD>(m_cx), static_cast<DWORD>(m_cy), 0,
                           0, 0, static_cast<UINT>(m_cy), m_images[static_cast<size_t>(image)].data(), &header,
                           DIB_RGB_COLORS) > 0;
}

// Returns the list to its uncreated state so Create can run again; FALSE when it was not created.
BOOL CImageList::DeleteImageList() {
  if (!m_created) return FALSE;
  m_created = false;
  m_images.clear();
  m_cx = m_cy = 0;
  return TRUE;
}

// ---- Bars -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BOOL CControlBar::CreateBarWindow(LPCSTR className, CWnd* parent, DWORD style, UINT id) {
  // The parent must already have a window.
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return FALSE;
  // The bar keeps the style bits that are not window bits; WS_CHILD, WS_VISIBLE and WS_DISABLED go
  // to the window itself below.
  m_dwBarStyle = style & ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_DISABLED);
  // With no alignment bit the bar aligns to the top.
  if ((m_dwBarStyle & CBRS_ALIGN_ANY) == 0) m_dwBarStyle |= CBRS_ALIGN_TOP;
  RECT client;
  parent->GetClientRect(&client);
  const DWORD windowStyle = WS_CHILD | (style & (WS_VISIBLE | WS_DISABLED));
  // Made as wide as the parent's client area and zero high; a frame parent's RecalcLayout then
  // gives it its place.
  if (!Create(className, "", windowStyle, RECT{0, 0, client.right, 0}, parent, id)) return FALSE;
  if (CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, parent)) frame->RecalcLayout();
  return TRUE;
}

namespace {
// Only direct children in the parent's list count.
bool IsChildOfWindow(const CWnd* parent, const CWnd* child) {
  if (parent == nullptr || child == nullptr || parent->GetSafeHwnd() == nullptr) return false;
  const std::vector<CWnd*>& children = parent->GetChildren();
  return std::find(children.begin(), children.end(), child) != children.end();
}
}  // namespace

// Sends WM_IDLEUPDATECMDUI with wParam TRUE depth-first through every descendant. A child is
// skipped when it has left the window or is being destroyed, and is only descended into when it is
// still a child after its own update.
void PlatformSendIdleUpdate(CWnd* window) {
  const std::vector<CWnd*> children = window->GetChildren();  // an update may make or remove windows
  for (CWnd* child : children) {
    if (!IsChildOfWindow(window, child) || child->IsBeingDestroyed()) continue;
    child->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    if (IsChildOfWindow(window, child)) PlatformSendIdleUpdate(child);
  }
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  // Hidden or dying bars are not updated.
  if (IsBeingDestroyed() || (GetStyle() & WS_VISIBLE) == 0) return 0;
  CWnd* parent = GetParent();
  // The target is the parent when it is a frame, else the nearest parent frame; with none, or a
  // dying one, nothing is updated.
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, parent);
  if (frame == nullptr) frame = GetParentFrame();
  if (frame == nullptr || frame->IsBeingDestroyed()) return 0;
  // A nonzero wParam asks that buttons without a handler be disabled.
  OnUpdateCmdUI(frame, wParam != 0 ? TRUE : FALSE);
  return 0;
}

// ---- Tool bars ----------------------------------------------------------------------------

namespace {

// A tool bar button's state as its update handlers set it.
class CToolCmdUI : public CCmdUI {
 public:
  CToolCmdUI(CToolBar* bar, int index) : m_bar(bar), m_index(index) {}
  // Besides the CCmdUI state, only the TBSTATE_ENABLED bit of the button changes; SetButtonState
  // repaints only when the state differs.
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    m_bEnableChanged = TRUE;
    UINT state = m_bar->GetButtonState(m_index) & ~static_cast<UINT>(TBSTATE_ENABLED);
    m_bar->SetButtonState(m_index, state | (on ? TBSTATE_ENABLED : 0));
  }
  // Any nonzero check value, 2 included, sets TBSTATE_CHECKED.
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    UINT state = m_bar->GetButtonState(m_index) & ~static_cast<UINT>(TBSTATE_CHECKED);
    m_bar->SetButtonState(m_index, state | (check != 0 ? TBSTATE_CHECKED : 0));
  }

 private:
  // The bar is not owned; m_index is a position in its m_buttons.
  CToolBar* m_bar;
  int m_index;
};

}  // namespace

UINT CToolBar::GetButtonState(int index) const {
  // An index out of range reads as state 0, which is neither enabled nor checked.
  return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].state : 0;
}

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CImageList* CToolBarCtrl::SetImageList(CImageList* list) {
  // Swaps the pointer and returns the previous one; neither list is owned.
  CImageList* old = m_pImages;
  m_pImages = list;
  return old;
}

CToolBar::CToolBar() = default;

CToolBar::~CToolBar() {
  // The window goes while the object is still a tool bar.
  DestroyWindow();
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
  // Create is CreateEx with control style 0.
  return CreateEx(parent, 0, style, RECT{0, 0, 0, 0}, id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, RECT, UINT id) {
  // The rectangle is ignored; the control style is stored before the window is made.
  m_ctrl.m_dwStyle = ctrlStyle;
  return CreateBarWindow("ToolbarWindow32", parent, style, id);
}

BOOL CToolBar::LoadToolBar(UINT id, HINSTANCE module) {
  // Needs the bar's window; fails too when no resource is registered under exactly this module and
  // id.
  if (GetSafeHwnd() == nullptr) return FALSE;
  ToolBarResource resource;
  {
    std::lock_guard<std::mutex> hold(g_resourceLock);
    auto found = ToolBarResources().find(std::make_pair(module, id));
    if (found == ToolBarResources().end()) return FALSE;
    // The resource is copied out so the lock is not held during the window calls that follow.
    resource = found->second;
  }
  if (!SetButtons(resource.ids.data(), static_cast<int>(resource.ids.size()))) return FALSE;
  // Buttons are the image size plus 7 each way: 16 by 15 images give 23 by 22 buttons and a bar
  // height of 28 from CalcHeight.
  SetSizes(SIZE{resource.width + 7, resource.height + 7}, SIZE{resource.width, resource.height});
  // The old list is ended first because Create fails on a list already created.
  m_resourceImages.DeleteImageList();
  m_resourceImages.Create(resource.width, resource.height, ILC_COLOR32, 0, 1);
  // The picture's greys become the bar's own face and shadow colours, so the
  // buttons sit on the bar without a tile of their own.
  if (HBITMAP bitmap = static_cast<HBITMAP>(
          LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS))) {
    // Image i of the strip is the image of the i-th non-separator button, the numbering SetButtons
    // gives; when the bitmap cannot be loaded the list stays empty and the load still returns
    // TRUE.
    m_resourceImages.Add(bitmap, nullptr);
    DeleteObject(bitmap);
  }
  // The bar now draws from its own list, in place of any list set before.
  m_ctrl.SetImageList(&m_resourceImages);
  return TRUE;
}

// Buttons number their images 0, 1, 2 in order while separators get -1 and take no number, so {A,
// ID_SEPARATOR, B} gives A image 0 and B image 1. Every button starts enabled and unchecked. The
// list is built aside and moved in, so invalid input leaves the old buttons as they were.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  if (count < 0 || (count > 0 && ids == nullptr)) return FALSE;
  std::vector<Button> buttons;
  int image = 0;
  for (int i = 0; i < count; ++i) {
    if (ids[i] == ID_SEPARATOR) {
      buttons.push_back(Button{ID_SEPARATOR, TBBS_SEPARATOR, 0, -1});
    } else {
      buttons.push_back(Button{ids[i], TBBS_BUTTON, TBSTATE_ENABLED, image++});
    }
  }
  m_buttons = std::move(buttons);
  if (GetSafeHwnd() != nullptr) Invalidate();
  return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
  m_sizeButton = SIZE{ClampSize(button.cx), ClampSize(button.cy)};
  m_sizeImage = SIZE{ClampSize(image.cx), ClampSize(image.cy)};
  // Only a frame parent lays its bars out again.
  if (CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, GetParent())) frame->RecalcLayout();
}

UINT CToolBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].id : 0;
}

// The first match wins; since every separator has ID_SEPARATOR, that id finds the first separator.
int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_buttons[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

UINT CToolBar::GetButtonStyle(int index) const {
  return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].style : 0;
}

void CToolBar::SetButtonState(int index, UINT state) {
  if (index < 0 || index >= GetCount()) return;
  Button& b = m_buttons[static_cast<size_t>(index)];
  // An unchanged state causes no repaint.
  if (b.state == state) return;
  b.state = state;
  if (GetSafeHwnd() != nullptr) Invalidate();
}

BOOL CToolBar::ClickButton(int index) {
  if (GetSafeHwnd() == nullptr || index < 0 || index >= GetCount()) return FALSE;
  // A copy, since the command sent below may change m_buttons.
  const Button b = m_buttons[static_cast<size_t>(index)];
  // Separators and disabled buttons send nothing.
  if (b.style & TBBS_SEPARATOR || (b.state & TBSTATE_ENABLED) == 0) return FALSE;
  CWnd* owner = GetParentFrame();
  if (owner == nullptr) owner = GetParent();
  if (owner == nullptr) return FALSE;
  // The command goes to the parent frame, or the parent when there is no frame, with the bar's
  // window as lParam.
  owner->SendMessage(WM_COMMAND, static_cast<WPARAM>(b.id), reinterpret_cast<LPARAM>(GetSafeHwnd()));
  return TRUE;
}

// Buttons are drawn from y 3, leaving 3 pixels above and below.
int CToolBar::CalcHeight() const { return m_sizeButton.cy + 6; }

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_buttons[static_cast<size_t>(i)].style & TBBS_SEPARATOR) continue;
    // Each button gets a fresh CToolCmdUI with its id, its index and the button count before
    // DoUpdate.
    CToolCmdUI state(this, i);
    state.m_nID = m_buttons[static_cast<size_t>(i)].id;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    state.DoUpdate(target, disableIfNoHandler);
    // Stops when the window is gone or the button list has shrunk below the next index.
    if (GetSafeHwnd() == nullptr || i >= GetCount()) return;  // a handler changed the bar
  }
}

// Lays the buttons out from x 2: a separator takes 8 pixels with a 1-pixel shadow line at x + 3, a
// button takes m_sizeButton.cx with its image centred in it, so a 23 by 22 button with a 16 by 15
// image puts the image at x + 3 and y 6.
void CToolBar::OnPaint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  CBrush face(GetSysColor(COLOR_BTNFACE));
  dc.FillRect(&client, &face);
  CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
  const CImageList* images = m_ctrl.GetImageList();
  int x = 2;
  for (const Button& b : m_buttons) {
    if (b.style & TBBS_SEPARATOR) {
      RECT line{x + 3, 3, x + 4, 3 + m_sizeButton.cy};
      dc.FillRect(&line, &shadow);
      x += 8;
      continue;
    }
    const int left = x + (m_sizeButton.cx - m_sizeImage.cx) / 2;
    const int top = 3 + (m_sizeButton.cy - m_sizeImage.cy) / 2;
    // Without a list no images are drawn; Draw itself refuses -1 and indexes past the image count.
    if (images != nullptr) images->Draw(&dc, b.image, POINT{left, top}, 0);
    if ((b.state & TBSTATE_ENABLED) == 0) {
      // Greyed: every other pixel of the image in the face colour.
      for (int yy = 0; yy < m_sizeImage.cy; ++yy) {
        // Even rows start at column 0 and odd rows at column 1, giving a checkerboard.
        for (int xx = (yy & 1); xx < m_sizeImage.cx; xx += 2) {
          RECT dot{left + xx, top + yy, left + xx + 1, top + yy + 1};
          dc.FillRect(&dot, &face);
        }
      }
    }
    // A checked button gets a 1-pixel shadow frame round its whole cell.
    if (b.state & TBSTATE_CHECKED) {
      const int right = x + m_sizeButton.cx, bottom = 3 + m_sizeButton.cy;
      const RECT edges[] = {{x, 3, right, 4}, {x, bottom - 1, right, bottom}, {x, 3, x + 1, bottom},
                            {right - 1, 3, right, bottom}};
      for (const RECT& edge : edges) dc.FillRect(&edge, &shadow);
    }
    x += m_sizeButton.cx;
  }
}
