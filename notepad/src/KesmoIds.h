#pragma once
// The identifiers under which the editor control registers itself: its
// class and its event interface.  The notepad creates the control by this
// class id and listens on this event interface.
#include "platform/com.h"

// {5A3E7C21-1D4B-4E8F-9A6C-2B7D41E09315}
extern const CLSID CLSID_Kesmo;
#define KESMO_CLSID_TEXT "{5A3E7C21-1D4B-4E8F-9A6C-2B7D41E09315}"
// {5A3E7C24-1D4B-4E8F-9A6C-2B7D41E09318}
extern const IID DIID__DKesmoEvents;

// The notepad's own automation class, interface and type library.
extern const CLSID CLSID_TavrelDocument;
extern const IID IID_ITavrel;
extern const GUID LIBID_Tavrel;
