#pragma once
// The owner-drawing messages and what they carry: a control drawn by its
// parent asks it through its window (WM_MEASUREITEM, WM_DRAWITEM), and the
// window offers the question to the control first (the message maps), so
// that a control class draws its own items.  The controls that are drawn
// so are dialog.h's.
#include "platform/windef.h"

struct HDC__;
typedef HDC__* HDC;

#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define ODT_COMBOBOX 3
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_FOCUS 0x0010
#define ODS_COMBOBOXEDIT 0x1000
struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // (UINT) -1 for an empty selection field
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};
typedef tagDRAWITEMSTRUCT DRAWITEMSTRUCT;
typedef tagDRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // (UINT) -1: the selection field
  UINT itemWidth;
  UINT itemHeight;
  uintptr_t itemData;
};
typedef tagMEASUREITEMSTRUCT MEASUREITEMSTRUCT;
typedef tagMEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;
