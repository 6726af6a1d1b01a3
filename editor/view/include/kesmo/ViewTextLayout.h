#pragma once
// The view's layout: the text layout measured with the screen fonts, and the
// conversions between a column of a line and its pixel extent.
#include "kesmo/FontManager.h"
#include "kesmo/TextLayout.h"

// The view's layout: the layout with the screen font manager.
class CViewTextLayout : public CTextLayout {
 public:
  CViewTextLayout();
  ~CViewTextLayout() override;

  // Sets up the font manager for the text kind of the buffer.
  void SetUpFonts();
  // The pixel extent of a line up to pos's column: the codes before it
  // measured with their neighbours inside the line.  At or after the
  // line's end in the wrap modes, the line's stored extent.
  virtual int ColumnToExtent(const CVkPos& pos, const CLayoutParams& params) const;
  // The position on a line at a pixel extent: before the code that the
  // extent falls on.
  virtual CVkPos ExtentToColumn(int extent, int line, const CLayoutParams& params) const;

  CFontManager FontManager;
};
