#pragma once
// Dialogs, message boxes, file dialogs (interactivedialogs.h, included
// here) and print previews that a person answers on the display, and the
// installing of their drivers when the display opens.
#include <vector>

#include "platform/interactivedialogs.h"
#include "platform/print.h"

// The preview driver of the display: a window of its own shows the page,
// scaled to fit, with "打印预览 - 第 N 页" as its title.  Page Down, Right,
// Down and a left click turn to the next page (when the view has it), Page
// Up, Left, Up and a right click to the one before, Home to the first;
// Escape and the window manager's close end the preview.
class PLATFORM_API PlatformInteractivePreview : public PlatformPreviewDriver {
 public:
  ~PlatformInteractivePreview() override;
  void PreviewOpened(CPrintPreview& preview) override;
  void PreviewClosed(CPrintPreview& preview) override;
  // The window showing `preview`; null when none does.
  CWnd* WindowOf(const CPrintPreview* preview) const;

 private:
  struct Shown;
  std::vector<Shown*> m_shown;
};

extern "C" {
// Installs the interactive drivers where no driver is installed, and the
// plain painting of the platform's controls; called when the display opens.
// With `use` FALSE takes back what it installed.
PLATFORM_API void PlatformUseInteractiveDialogs(BOOL use);
}
