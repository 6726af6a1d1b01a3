#pragma once
// The shaping bridge: a run of Mongolian cells shaped through the Mongolian
// code library, and the small queries that layout and painting ask of shaped
// cells (display code, joiner class in context, width of space-like codes).
#include "platform/memory.h"
#include "zentor/VkCode.h"

class CVkVaryCodeParam;

// Shapes one run of Mongolian cells of one script: filters the codes (free
// variation selectors fold into their letters, redundant joiners drop) and
// chooses the form of each, with the ligature pass and font id of `param`
// (null: no ligatures, font 0).  `shaped` receives a new zero-filled movable
// global block of `shapedCount` + 1 cells, or null when nothing is left (or
// the first cell is not Mongolian, or `count` is 0 or less, or `cells` null,
// or the Mongolian library is not bound).  Each shaped cell has the Type and
// Script of the first cell, its filtered Code, the display code of its form
// (or a VKVARY_* marker) in VaryCode, Kind, SubType and WordClass set, and the
// Attribute of the input cell it comes from.  Returns the change of length,
// shapedCount - count; 0 when nothing was shaped.  The caller owns and frees
// the block.
ZENTOR_API int VkCodeVaryCodeText(const tagVkCode* cells, int count, HGLOBAL& shaped, int& shapedCount,
                                  const CVkVaryCodeParam* param);

// The same shaping into `shaped`, an array of the caller's with room for
// `count` cells (shaping never lengthens a run), so that a text re-shaped
// word by word takes no block per word.  `shaped` may be `cells` itself or
// start before it in the same array: the run is read whole before a cell is
// written, so a text is re-shaped in place.
// `shapedCount` receives the number of cells written (0 where
// VkCodeVaryCodeText gives no block); the result is the same change of
// length.  A null `shaped` shapes nothing (result 0).
ZENTOR_API int VkCodeVaryCodeCells(const tagVkCode* cells, int count, tagVkCode* shaped, int& shapedCount,
                                   const CVkVaryCodeParam* param);

// The cell's VaryCode when `useVaryCode` is set, else its unshaped display
// code (as VkCodeSetVaryCode would set it).
ZENTOR_API WORD VkCodeGetDisplayCode(const tagVkCode& code, int useVaryCode);

// How a cell joins its neighbours when drawn (either neighbour may be null):
// 0x00FF for an empty cell, a control, or a cell without display code; for an
// in-word control 3 (hidden or drawn as nothing), 4 (a space shown), 0x0204
// (ZWJ, ZWNJ) or 0; for a merged cell 1 or 2 when it joins the in-word cell
// before or after it, else 0; otherwise 0x0200 when the cell before is drawn
// by this one's glyph plus 0x0100 when the cell after is.
ZENTOR_API WORD VkCodeGetVaryCodeType(const tagVkCode& code, const tagVkCode* previous,
                                      const tagVkCode* next, int showSpaces, int hide);

// The width of a space-like code of `spaceType` in a font of `width`: type 2
// the least, 3 a half, 4 a quarter, 5 an eighth, 6 a third, 7 a sixth, any
// other the whole width, never below the least (1 when `flag` is 0, else 0).
ZENTOR_API int VkCodeGetSpaceWidth(int flag, int width, int spaceType);
