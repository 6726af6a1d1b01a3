#pragma once
// The set of live windows, which the calls on window handles consult.
class CWnd;

// A window has been made / destroyed.
void PlatformNoteWindowMade(CWnd* window);
void PlatformNoteWindowGone(CWnd* window);
