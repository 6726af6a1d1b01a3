#pragma once
// The controls of a dialog template, made inside any window: a dialog's or
// a form view's.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog.h"

namespace platform_dialog {
// Makes the controls of template `templateId` of `module` (null: any
// module's) as children of `parent`: an id found in `bound` is made into
// that object, every other control into a new object kept in `owned`.
// FALSE when there is no such template or a control cannot be made (the
// controls made so far stay for the caller to destroy).
BOOL CreateTemplateItems(HINSTANCE module, UINT templateId, CWnd* parent, const std::map<int, CWnd*>& bound,
                         std::vector<std::unique_ptr<CWnd>>& owned);
// UpdateData of a dialog or form view: `exchange` (its DoDataExchange) runs
// on a CDataExchange of `window`; FALSE when a field failed.
BOOL ExchangeData(CWnd* window, BOOL saveAndValidate, const std::function<void(CDataExchange*)>& exchange);
// The template's size in pixels; FALSE when there is no such template.
BOOL TemplateSize(HINSTANCE module, UINT templateId, SIZE& size);
}  // namespace platform_dialog
