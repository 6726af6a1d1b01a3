#pragma once
// The view's batch removal: every string of "BatchReplace.dat" is deleted
// from the control's text.
#include <functional>

#include "platform/wnd.h"

// Deletes every occurrence of one string in the control's text: the view
// calls the control's ReplaceString with `text` (UTF-16, NUL-terminated),
// "" as the optional replacement, so that whatever the shared find
// settings hold is never inserted, and no report of its own.  The number
// of occurrences deleted, -1 when the control looked for none (a
// read-only text).
using ReplaceStringCall = std::function<long(LPCWSTR text)>;

// Reads the list's first line and hands each of its strings, in order, to
// `replace`.  One message after the run, owned by `view`, tells for each
// string the control looked for how many occurrences went (a line each,
// in list order), and names the skipped strings: those that code page 936
// does not carry unchanged (a GB18030 four-byte form, a stray lead byte).
// No message when there is nothing to tell.  FALSE, with the load message
// and no call, when the list cannot be read; an empty or missing list
// calls nothing.
BOOL BatchRemoveSpecialCodes(CWnd* view, const ReplaceStringCall& replace);
