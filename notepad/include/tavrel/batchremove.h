#pragma once
// The view's batch removal: every string of "BatchReplace.dat" is deleted
// from the control's text.
#include <functional>

#include "platform/wnd.h"

// Deletes every occurrence of one string in the control's text: the view
// calls the control's ReplaceString with `text` (UTF-16, NUL-terminated)
// and "" as the optional replacement, so that whatever the shared find
// settings hold is never inserted.
using ReplaceStringCall = std::function<void(LPCWSTR text)>;

// Reads the list's first line and hands each of its strings, in order, to
// `replace`.  A string that code page 936 does not carry unchanged (a
// GB18030 four-byte form, a stray lead byte) is skipped, and one message
// after the run, owned by `view`, names the skipped ones.  FALSE, with the
// load message and no call, when the list cannot be read; an empty or
// missing list calls nothing.
BOOL BatchRemoveSpecialCodes(CWnd* view, const ReplaceStringCall& replace);
