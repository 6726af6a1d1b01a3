#pragma once
// The editor control's own persisted properties, in their exchange order
// after the framework's version, extent and stock-property mask.
#include <string>

#include "platform/olecontrol.h"

// The persisted version 1.0.
#define KESMO_PERSIST_VERSION 0x00010000

void KesmoExchangeProperties(CPropExchange* px, BOOL& vertical, std::string& htmlText, std::string& unicodeText,
                             std::string& ansiText, std::string& mngText, BOOL& showHscroll);
