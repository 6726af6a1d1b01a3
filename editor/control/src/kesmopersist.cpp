// The editor control's own persisted properties.
#include "kesmo/KesmoPersist.h"

// Binds the control's six persisted properties to the property exchange by name: two flags that
// default to TRUE and four strings that default to empty.
void KesmoExchangeProperties(CPropExchange* px, BOOL& vertical, std::string& htmlText, std::string& unicodeText,
                             std::string& ansiText, std::string& mngText, BOOL& showHscroll) {
  PX_Bool(px, "Vertical", vertical, TRUE);
  PX_String(px, "HTMLText", htmlText, "");
  PX_String(px, "UnicodeText", unicodeText, "");
  PX_String(px, "AnsiText", ansiText, "");
  PX_String(px, "VarnokMngText", mngText, "");
  PX_Bool(px, "ShowHscroll", showHscroll, TRUE);
}
