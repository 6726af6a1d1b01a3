#pragma once
// The frame's control bars: the tool bar with its buttons and images, the
// image list, and the idle update that shows the state of the commands.
//
// A bar is a child of its frame.  The frame's RecalcLayout stacks its
// visible bars along the top (CBRS_ALIGN_TOP) and the bottom
// (CBRS_ALIGN_BOTTOM), in the order they were made, and gives the view what
// is left.  A bar answers WM_IDLEUPDATECMDUI (wParam: the flag that disables
// an item whose command nobody handles) by asking its frame's command route
// for the state of each item: enabled and checked.  Two bars may carry the
// same id (the framework's tool bar id serves several tool bars), so a frame
// reaches its bars through its members, never by id.
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/wnd.h"

class CFrameWnd;

#define WM_IDLEUPDATECMDUI 0x0363
#define AFX_IDW_TOOLBAR 0xE800
#define ID_SEPARATOR 0

// Bar styles.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0040L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Tool bar control styles, button states and styles.
#define TBSTYLE_FLAT 0x0800
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001

// Image list flags.
#define ILC_MASK 0x0001
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020

// LoadImageA.
#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADMAP3DCOLORS 0x1000
#define LR_CREATEDIBSECTION 0x2000

extern "C" {
// Registers a tool bar resource of a module: buttons of `width` by `height`
// pixels and the command ids of its buttons in order, ID_SEPARATOR for a
// separator.  A bitmap resource of the same number, when the module has
// one, holds the buttons' images side by side (separators take none).  The
// same number again replaces it.  FALSE for a size below 1 or above 32767,
// a negative count, or no ids with a count.
PLATFORM_API BOOL PlatformRegisterToolBarResource(HINSTANCE module, UINT id, int width, int height, const UINT* ids,
                                                  int count);
// The framework's picture of a standard command: 16 rows of 16 characters
// of the picture palette (gdi.h), the last row face, so that a bar of
// buttons 15 high takes all of it.  New, Open, Save, Print, Print Preview,
// Cut, Copy, Paste, Undo, Redo, Find and Replace have one; null for any
// other command.
PLATFORM_API const char* const* PlatformCommandPicture(UINT command);
// A command of a module's own and its picture, rows of palette characters.
struct PlatformCommandPictureEntry {
  UINT command;
  const char* const* picture;
};
// Registers tool bar `id` as PlatformRegisterToolBarResource does, with its
// bitmap drawn from pictures (PlatformRegisterPictureResource): each button
// that is no separator, in order, takes the picture that `own` gives its
// command, else the framework's.  FALSE when the bar cannot be registered,
// or, with the bar registered but no bitmap, when a button has no picture
// or a picture is malformed.
PLATFORM_API BOOL PlatformRegisterToolBarPictures(HINSTANCE module, UINT id, int width, int height, const UINT* ids,
                                                  int count, const PlatformCommandPictureEntry* own, int ownCount);
// A bitmap resource (IMAGE_BITMAP only; the sizes must be 0: no stretching).
// LR_LOADMAP3DCOLORS maps the three grey shades of button faces to the
// system's colours: RGB(128, 128, 128) to COLOR_BTNSHADOW, RGB(192, 192, 192)
// to COLOR_BTNFACE and RGB(223, 223, 223) to COLOR_3DLIGHT.  The bitmap is
// always kept at 32 bits a pixel (LR_CREATEDIBSECTION changes nothing).
// Null when there is no such resource.
PLATFORM_API HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
}

// Sends WM_IDLEUPDATECMDUI (wParam TRUE) to every window inside `window`, at
// every depth, parents before their children; a window removed or being
// destroyed meanwhile is passed over.
PLATFORM_API void PlatformSendIdleUpdate(CWnd* window);

// Images of one size, kept as 32-bit pixels.
class PLATFORM_API CImageList : public CObject {
 public:
  CImageList() = default;
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // An empty list of `cx` by `cy` images (1 to 32767 each).  FALSE when the
  // list exists already or a size is out of range.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Cuts the bitmap into images of the list's width, left to right, as many
  // as fit whole (rows beyond the list's height are left out, missing rows
  // are black).  The index of the first image added; -1 when the list or
  // the bitmap does not exist or the bitmap is narrower than one image.
  // The mask is ignored: images are drawn opaque.
  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(HBITMAP bitmap, HBITMAP mask);
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  SIZE GetImageSize() const { return SIZE{m_cx, m_cy}; }
  // The colour of pixel (x, y) of image `image`; CLR_INVALID outside.
  COLORREF GetPixel(int image, int x, int y) const;
  // Draws image `image` with its upper left corner at `point`; FALSE for
  // no such image.
  BOOL Draw(CDC* dc, int image, POINT point, UINT style) const;
  // Empties the list; it can be made again.
  BOOL DeleteImageList();
  // Non-null while the list exists.
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }

 private:
  bool m_created = false;
  int m_cx = 0;
  int m_cy = 0;
  std::vector<std::vector<DWORD>> m_images;  // rows top-down, blue green red 0
};

// What bars have in common: the bar style, docking, the height the bar
// takes in the frame's layout and the idle update of its items.
class PLATFORM_API CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  DWORD GetBarStyle() const { return m_dwBarStyle; }
  void SetBarStyle(DWORD style) { m_dwBarStyle = style; }
  // The sides of its frame the bar may dock at (CBRS_ALIGN_...).
  void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  DWORD GetDockingStyle() const { return m_dwDockStyle; }
  BOOL IsDocked() const { return m_bDocked; }
  // The pixels the bar takes across its frame's client area.
  virtual int CalcHeight() const = 0;
  // Updates every item of the bar through the command route of `target`.
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;

  // WM_IDLEUPDATECMDUI: the items updated through the bar's frame; nothing
  // while the bar or its frame is being destroyed or the bar is hidden.
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

 protected:
  BOOL CreateBarWindow(LPCSTR className, CWnd* parent, DWORD style, UINT id);

  DWORD m_dwBarStyle = 0;
  DWORD m_dwDockStyle = 0;
  BOOL m_bDocked = FALSE;
  friend class CFrameWnd;

  DECLARE_MESSAGE_MAP()
};

class CToolBar;

// The tool bar's control: its image list.
class PLATFORM_API CToolBarCtrl {
 public:
  // The list the buttons draw their images from (not owned); the one before.
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const { return m_pImages; }
  DWORD GetStyle() const { return m_dwStyle; }

 private:
  CImageList* m_pImages = nullptr;
  DWORD m_dwStyle = 0;
  friend class CToolBar;
};

class PLATFORM_API CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  using CWnd::Create;
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  // As Create, with the tool bar control's own style (TBSTYLE_FLAT...).
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                RECT borders = RECT{0, 0, 0, 0}, UINT id = AFX_IDW_TOOLBAR);
  // Takes the buttons, their size and their images from the module's tool
  // bar resource `id` (PlatformRegisterToolBarResource), with its bitmap of
  // the same number when there is one.  FALSE, with the bar unchanged, when
  // the bar does not exist or the module has no such tool bar.
  BOOL LoadToolBar(UINT id, HINSTANCE module = PLATFORM_THIS_MODULE());
  // Replaces the buttons: `count` commands, ID_SEPARATOR for a separator;
  // button i that is no separator shows image i.  Every button starts
  // enabled.  FALSE, with the bar unchanged, for a negative count or no ids
  // with a count.
  BOOL SetButtons(const UINT* ids, int count);
  // Button and image sizes, each clamped to 1..32767.
  void SetSizes(SIZE button, SIZE image);
  SIZE GetButtonSize() const { return m_sizeButton; }
  SIZE GetImageSize() const { return m_sizeImage; }

  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  // ID_SEPARATOR for a separator, 0 for an index of no button.
  UINT GetItemID(int index) const;
  // The index of the first button with command `id`; -1 for none.
  int CommandToIndex(UINT id) const;
  UINT GetButtonStyle(int index) const;
  // TBSTATE_ENABLED and TBSTATE_CHECKED as the last update set them; 0 for
  // an index of no button.
  UINT GetButtonState(int index) const;
  BOOL IsButtonEnabled(int index) const { return (GetButtonState(index) & TBSTATE_ENABLED) != 0; }
  BOOL IsButtonChecked(int index) const { return (GetButtonState(index) & TBSTATE_CHECKED) != 0; }
  void SetButtonState(int index, UINT state);
  // A click on button `index`: an enabled button that is no separator
  // sends its command to the bar's frame (its parent when it has none) as
  // WM_COMMAND.  FALSE when nothing was sent.
  BOOL ClickButton(int index);

  CToolBarCtrl& GetToolBarCtrl() { return m_ctrl; }
  const CToolBarCtrl& GetToolBarCtrl() const { return m_ctrl; }

  int CalcHeight() const override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  // Paints the face, each button's image (greyed while disabled, framed
  // while checked) and the separators.
  void OnPaint() override;

 private:
  struct Button {
    UINT id;
    UINT style;
    UINT state;
    int image;
  };
  // The bar's own images, loaded with its resource.
  CImageList m_resourceImages;
  CToolBarCtrl m_ctrl;
  std::vector<Button> m_buttons;
  SIZE m_sizeButton{23, 22};
  SIZE m_sizeImage{16, 15};
};
