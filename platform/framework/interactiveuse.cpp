// Installs the interactive drivers of every kind (dialogs, message boxes,
// print previews, file dialogs) and the plain painting of the platform's own
// controls, and takes them back.
#include <atomic>

#include "interactiveparts.h"
#include "loopstate.h"
#include "platform/interactive.h"

namespace {

// Which drivers PlatformUseInteractiveDialogs put in, set and read by the
// thread that opens or closes the display; atomic.
std::atomic<bool> g_installedDialogs{false}, g_installedBoxes{false}, g_installedPreview{false},
    g_installedFileDialogs{false};
// The drivers themselves.  They keep no state, so any thread that shows a
// dialog may use them.
PlatformInteractiveDialogs g_dialogs;
PlatformInteractiveMessageBoxes g_boxes;
PlatformInteractivePreview g_preview;
PlatformInteractiveFileDialogs g_fileDialogs;

}  // namespace

extern "C" void PlatformUseInteractiveDialogs(BOOL use) {
  if (use) {
    platform_loop::SetPlainPainter(platform_interactive::PaintPlainly);
    // A driver installed already (a test's) stays.
    PlatformDialogDriver* dialogs = PlatformSetDialogDriver(nullptr);
    PlatformSetDialogDriver(dialogs != nullptr ? dialogs : &g_dialogs);
    if (dialogs == nullptr) g_installedDialogs = true;
    PlatformMessageBoxDriver* boxes = PlatformSetMessageBoxDriver(nullptr);
    PlatformSetMessageBoxDriver(boxes != nullptr ? boxes : &g_boxes);
    if (boxes == nullptr) g_installedBoxes = true;
    PlatformPreviewDriver* previews = PlatformSetPreviewDriver(nullptr);
    PlatformSetPreviewDriver(previews != nullptr ? previews : &g_preview);
    if (previews == nullptr) g_installedPreview = true;
    PlatformFileDialogDriver* files = PlatformSetFileDialogDriver(nullptr);
    PlatformSetFileDialogDriver(files != nullptr ? files : &g_fileDialogs);
    if (files == nullptr) g_installedFileDialogs = true;
    return;
  }
  platform_loop::SetPlainPainter(nullptr);
  // Only the drivers installed here are taken back, and only while they are
  // still the ones in place.
  if (g_installedDialogs.exchange(false)) {
    PlatformDialogDriver* current = PlatformSetDialogDriver(nullptr);
    if (current != &g_dialogs) PlatformSetDialogDriver(current);
  }
  if (g_installedBoxes.exchange(false)) {
    PlatformMessageBoxDriver* current = PlatformSetMessageBoxDriver(nullptr);
    if (current != &g_boxes) PlatformSetMessageBoxDriver(current);
  }
  if (g_installedPreview.exchange(false)) {
    PlatformPreviewDriver* current = PlatformSetPreviewDriver(nullptr);
    if (current != &g_preview) PlatformSetPreviewDriver(current);
  }
  if (g_installedFileDialogs.exchange(false)) {
    PlatformFileDialogDriver* current = PlatformSetFileDialogDriver(nullptr);
    if (current != &g_fileDialogs) PlatformSetFileDialogDriver(current);
  }
}
