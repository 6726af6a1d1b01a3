#pragma once
// Growing a movable global memory block in steps: the storage of converted
// texts, cell arrays and the editor's text buffer.
#include "platform/memory.h"
#include "zentor/VkCode.h"

// Smallest step, in elements, by which a block grows.
#define VKGLOBAL_GRANULE 4096

// Makes `block` hold at least `needed` elements of `elementSize` bytes
// (exactly `needed` when `exact` is set); new room is zero-filled.
// Without `exact` a block grows to a multiple of the granule with one granule
// to spare (the hint, or else the stored granule when above 4096, or 4096).
// A block that is allocated or reallocated is left locked with `locked` set;
// a block that is large enough is left as it was.  With `exact` and `needed`
// 0 or less the block is freed.  `capacity` and `granule` are the caller's
// record of the block and are updated.  Returns 1; raises the framework's
// out-of-memory exception when memory runs out.
ZENTOR_API int VkGlobalSetBufferSize(HGLOBAL& block, LPVOID& locked, int& capacity,
                                     int& granule, int needed, int granuleHint,
                                     int elementSize, int exact);
