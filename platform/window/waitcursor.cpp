// The wait cursor, recorded as a count of nested waits.
#include "platform/waitcursor.h"

#include <atomic>

namespace {
// Any thread; atomic.
std::atomic<int> g_waitDepth{0};
}  // namespace

CWaitCursor::CWaitCursor() { ++g_waitDepth; }

CWaitCursor::~CWaitCursor() { --g_waitDepth; }

void CWaitCursor::Restore() {}

extern "C" int PlatformWaitCursorDepth() { return g_waitDepth.load(); }
