// The interactive print preview: a window of the page's shape with its
// tool bar, showing the pages the view renders.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "interactiveparts.h"
#include "platform/codepage.h"
#include "platform/document.h"
#include "platform/interactive.h"
#include "uidraw.h"

namespace {

using platform_interactive::Centre;
using platform_interactive::Text;
using platform_ui::Fill;

// The preview's tool bar: its buttons' commands, in the order they stand.
enum PreviewCommand : UINT {
  kPreviewPrint = 0xE140,
  kPreviewNext,
  kPreviewPrevious,
  kPreviewPages,
  kPreviewZoomIn,
  kPreviewZoomOut,
  kPreviewClose,
};
struct PreviewButton {
  PreviewCommand id;
  const char* utf8;
};
const PreviewButton kPreviewButtons[] = {
    {kPreviewPrint, "打印(P)..."},    {kPreviewNext, "下一页(N)"},  {kPreviewPrevious, "上一页(V)"},
    {kPreviewPages, "两页(T)"},       {kPreviewZoomIn, "放大(I)"},  {kPreviewZoomOut, "缩小(O)"},
    {kPreviewClose, "关闭(C)"},
};
constexpr int kPreviewBarHeight = 28;
constexpr int kPreviewButtonWidth = 74;
constexpr int kPreviewMostZoom = 2;  // the pages at the window's fit, twice and four times that

// The preview's window: its tool bar over the page (or two pages side by
// side) as the printer would have it, scaled to fit the window over a grey
// ground, or zoomed in from the top left.
class PreviewWindow : public CWnd {
 public:
  explicit PreviewWindow(CPrintPreview* preview) : m_preview(preview) {}

  // The tool bar's buttons along the window's top.
  void MakeBar() {
    int x = 4;
    for (const PreviewButton& b : kPreviewButtons) {
      auto button = std::make_unique<CButton>();
      const std::string text = PlatformUtf8ToCodePage(b.utf8, 936);
      button->Create("Button", text.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                     RECT{x, 3, x + kPreviewButtonWidth, kPreviewBarHeight - 3}, this, b.id);
      x += kPreviewButtonWidth + 4;
      m_buttons.push_back(std::move(button));
    }
    UpdateBar();
  }

  // Turns to `page` when the view has it; FALSE, nothing changed, otherwise.
  BOOL ShowPage(UINT page) {
    if (m_preview == nullptr || page == 0) return FALSE;
    PlatformPixels pixels;
    if (!m_preview->RenderPage(page, &pixels)) return FALSE;
    m_page = page;
    m_pixels = std::move(pixels);
    RenderSecond();
    UpdateBar();
    Invalidate();
    return TRUE;
  }
  UINT Page() const { return m_page; }
  // The preview is gone: the window forgets it and goes.
  void Forget() {
    m_preview = nullptr;
    if (IsWindow(GetSafeHwnd())) DestroyWindow();
  }

  void OnPaint() override {
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    Fill(dc, RECT{0, 0, r.right, kPreviewBarHeight}, GetSysColor(COLOR_BTNFACE));
    Fill(dc, RECT{0, kPreviewBarHeight, r.right, r.bottom}, RGB(128, 128, 128));
    std::vector<const PlatformPixels*> pages;
    if (m_pixels.width > 0 && m_pixels.height > 0) pages.push_back(&m_pixels);
    if (m_bTwo && m_second.width > 0 && m_second.height > 0) pages.push_back(&m_second);
    if (pages.empty()) return;
    // Each page as large as fits its share with a margin, its shape kept;
    // zoomed, larger from the top left.
    const int margin = 10, n = static_cast<int>(pages.size());
    const int top = kPreviewBarHeight + margin;
    const int shareW = std::max<int>((r.right - (n + 1) * margin) / n, 1);
    const int availH = std::max<int>(r.bottom - top - margin, 1);
    const PlatformPixels& first = *pages.front();
    int w = shareW, h = static_cast<int>(static_cast<long long>(shareW) * first.height / first.width);
    if (h > availH) {
      h = availH;
      w = std::max(static_cast<int>(static_cast<long long>(availH) * first.width / first.height), 1);
    }
    w <<= m_zoom;
    h <<= m_zoom;
    const int total = n * w + (n - 1) * margin;
    int x = total <= r.right - 2 * margin ? (r.right - total) / 2 : margin;
    const int y = m_zoom == 0 ? top + (availH - h) / 2 : top;
    for (const PlatformPixels* page : pages) {
      DrawPage(dc, *page, RECT{x, y, x + w, y + h});
      x += w + margin;
    }
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_KEYDOWN:
        switch (wParam) {
          case VK_NEXT: case VK_RIGHT: case VK_DOWN: ShowPage(m_page + 1); return 0;
          case VK_PRIOR: case VK_LEFT: case VK_UP: ShowPage(m_page - 1); return 0;
          case VK_HOME: ShowPage(1); return 0;
          case VK_ESCAPE: End(); return 0;
          default: break;
        }
        break;
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) Command(LOWORD(wParam));
        return 0;
      case WM_LBUTTONDOWN:
        ShowPage(m_page + 1);
        return 0;
      case WM_RBUTTONDOWN:
        ShowPage(m_page - 1);
        return 0;
      case WM_CLOSE:
        End();
        return 0;
      default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  void Command(UINT id) {
    switch (id) {
      case kPreviewPrint: {
        // The preview ends and the view prints, as its print command does.
        CWnd* view = m_preview != nullptr ? m_preview->GetView() : nullptr;
        const HWND target = view != nullptr ? view->GetSafeHwnd() : nullptr;
        End();
        if (IsWindow(target)) ::PostMessageA(target, WM_COMMAND, ID_FILE_PRINT, 0);
        return;
      }
      case kPreviewNext: ShowPage(m_page + 1); break;
      case kPreviewPrevious: ShowPage(m_page - 1); break;
      case kPreviewPages:
        m_bTwo = !m_bTwo;
        RenderSecond();
        Invalidate();
        break;
      case kPreviewZoomIn:
      case kPreviewZoomOut:
        m_zoom = std::min(std::max(m_zoom + (id == kPreviewZoomIn ? 1 : -1), 0), kPreviewMostZoom);
        Invalidate();
        break;
      case kPreviewClose: End(); return;
      default: return;
    }
    UpdateBar();
  }

  // With two pages shown, the page after the current one, when the view
  // has it.
  void RenderSecond() {
    m_second = PlatformPixels();
    if (m_bTwo && m_preview != nullptr && m_page > 0) m_preview->RenderPage(m_page + 1, &m_second);
  }

  // The title names the pages shown; the buttons that would change nothing
  // are disabled, the pages button offers the other layout.
  void UpdateBar() {
    const bool second = m_bTwo && m_second.width > 0;
    const std::string pages = second ? std::to_string(m_page) + "-" + std::to_string(m_page + 1) : std::to_string(m_page);
    SetWindowText(PlatformUtf8ToCodePage("打印预览 - 第 " + pages + " 页", 936).c_str());
    const UINT last = m_preview != nullptr ? m_preview->GetInfo().GetMaxPage() : 0;
    for (const auto& b : m_buttons) {
      const UINT id = static_cast<UINT>(b->GetDlgCtrlID());
      BOOL enable = TRUE;
      if (id == kPreviewNext) enable = m_page + (second ? 1 : 0) < last;
      if (id == kPreviewPrevious) enable = m_page > 1;
      if (id == kPreviewZoomIn) enable = m_zoom < kPreviewMostZoom;
      if (id == kPreviewZoomOut) enable = m_zoom > 0;
      if (b->IsWindowEnabled() != enable) b->EnableWindow(enable);
      if (id == kPreviewPages) {
        const std::string text = PlatformUtf8ToCodePage(m_bTwo ? "一页(O)" : "两页(T)", 936);
        if (b->GetWindowText() != text) {
          b->SetWindowText(text.c_str());
          b->Invalidate();
        }
      }
    }
  }

  static void DrawPage(CDC& dc, const PlatformPixels& pixels, const RECT& at) {
    const int w = at.right - at.left, h = at.bottom - at.top;
    Fill(dc, RECT{at.left + 3, at.top + 3, at.right + 3, at.bottom + 3}, RGB(64, 64, 64));  // its shadow
    // COLORREF pixels into a 32-bit bitmap's blue, green, red bytes.
    std::vector<uint32_t> bits(pixels.pixels.size());
    for (size_t i = 0; i < bits.size(); ++i) {
      const COLORREF c = pixels.pixels[i];
      bits[i] = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
    HBITMAP page = CreateBitmap(pixels.width, pixels.height, 1, 32, bits.data());
    if (page == nullptr) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = memory.SelectObject(page);
    dc.StretchBlt(at.left, at.top, w, h, &memory, 0, 0, pixels.width, pixels.height, SRCCOPY);
    memory.SelectObject(old);
    memory.DeleteDC();
    DeleteObject(page);
  }

  // The user is done: the preview closes, and through the driver this
  // window goes.
  void End() {
    if (m_preview != nullptr) {
      CPrintPreview* preview = m_preview;
      preview->Close();
    } else if (IsWindow(GetSafeHwnd())) {
      DestroyWindow();
    }
  }

  CPrintPreview* m_preview;
  UINT m_page = 0;
  PlatformPixels m_pixels, m_second;
  bool m_bTwo = false;
  int m_zoom = 0;
  std::vector<std::unique_ptr<CButton>> m_buttons;
};

}  // namespace

struct PlatformInteractivePreview::Shown {
  const CPrintPreview* preview;  // null once it closed
  std::unique_ptr<PreviewWindow> window;
};

PlatformInteractivePreview::~PlatformInteractivePreview() {
  for (Shown* s : m_shown) delete s;
}

void PlatformInteractivePreview::PreviewOpened(CPrintPreview& preview) {
  // Windows of previews that ended go now, outside their own messages.
  m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(),
                               [](Shown* s) {
                                 if (s->preview != nullptr) return false;
                                 delete s;
                                 return true;
                               }),
                m_shown.end());
  auto* shown = new Shown{&preview, std::make_unique<PreviewWindow>(&preview)};
  m_shown.push_back(shown);
  // The window is the page's shape, most of the screen's height.
  const SIZE page = preview.GetPageSize();
  const int height = std::max(GetSystemMetrics(SM_CYSCREEN) * 4 / 5, 200);
  const int width = page.cy > 0 ? std::max(static_cast<int>(static_cast<long long>(height) * page.cx / page.cy), 150)
                                : height;
  PreviewWindow* w = shown->window.get();
  if (!w->Create("PrintPreview", "", WS_POPUP | WS_CAPTION, RECT{0, 0, width, height}, nullptr, 0)) {
    preview.Close();
    return;
  }
  Centre(w, preview.GetView());
  w->MakeBar();
  if (!w->ShowPage(1)) {
    preview.Close();
    return;
  }
  w->ModifyStyle(0, WS_VISIBLE);
  w->Invalidate();
  w->SetFocus();
}

void PlatformInteractivePreview::PreviewClosed(CPrintPreview& preview) {
  for (Shown* s : m_shown)
    if (s->preview == &preview) {
      s->preview = nullptr;
      s->window->Forget();
    }
}

CWnd* PlatformInteractivePreview::WindowOf(const CPrintPreview* preview) const {
  for (Shown* s : m_shown)
    if (s->preview == preview && preview != nullptr) return s->window.get();
  return nullptr;
}
