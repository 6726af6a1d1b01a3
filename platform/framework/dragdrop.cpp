// Drag and drop inside the process: data sources, data objects, drop
// targets by window, and drags played by a replaceable driver.
#include "platform/dragdrop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clipboard.h"

namespace {

// The drop targets by window, and the driver.  One thread: everything runs
// on the windows' thread.
std::map<HWND, COleDropTarget*>& targets() {
  static auto* t = new std::map<HWND, COleDropTarget*>;  // lives as long as the process
  return *t;
}

// The driver that plays drags. While it is null, DoDragDrop and PlatformDragFromOutside return
// DROPEFFECT_NONE at once.
PlatformDragDriver* g_dragdropDriver = nullptr;

std::string Handle(HWND window) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<void*>(window));
  return buffer;
}

// A log fragment made of the window handle, then the point and the keys, for example "<handle>
// (10, 20) keys 1".
std::string Where(HWND window, POINT point, DWORD keys) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, " (%ld, %ld) keys %lu", static_cast<long>(point.x),
                static_cast<long>(point.y), static_cast<unsigned long>(keys));
  return Handle(window) + buffer;
}

std::string Effect(DROPEFFECT effect) { return std::to_string(static_cast<unsigned long>(effect)); }

// A copy of a block's bytes, read within its size.
HGLOBAL CopyBlock(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  if (block == nullptr || GlobalFlags(block) == GMEM_INVALID_HANDLE) return nullptr;
  // At least one byte is allocated, so a zero-size block still gets a valid copy; exactly size
  // bytes are copied.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, std::max<SIZE_T>(size, 1));
  if (copy == nullptr) return nullptr;
  const void* from = GlobalLock(block);
  void* to = GlobalLock(copy);
  if (from == nullptr || to == nullptr) {
    if (from) GlobalUnlock(block);
    if (to) GlobalUnlock(copy);
    GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(to, from, size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

}  // namespace

namespace platform_dragdrop {

void WindowGoing(HWND window) {
  auto it = targets().find(window);
  // A going window revokes its target, which removes the target's map entries and clears its
  // window.
  if (it != targets().end()) it->second->Revoke();
}

}  // namespace platform_dragdrop

// ---- Data ----

HGLOBAL COleDataObject::Block(CLIPFORMAT format) const {
  // A data object attached to a source reads the source's cached blocks; otherwise it reads the
  // blocks it holds for an outside drag.
  if (m_pSource != nullptr) return m_pSource->CachedBlock(format);
  auto it = m_outside.find(format);
  return it == m_outside.end() ? nullptr : it->second;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const { return Block(format) != nullptr; }

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
  HGLOBAL block = Block(format);
  // The caller owns the returned copy and frees it; the original stays with its source or session.
  return block ? CopyBlock(block) : nullptr;
}

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block) {
  // A null or invalid block is ignored. Caching passes ownership to the source, and replacing a
  // format frees the old block unless the same block is cached again.
  if (block == nullptr || GlobalFlags(block) == GMEM_INVALID_HANDLE) return;
  auto it = m_blocks.find(format);
  if (it != m_blocks.end() && it->second != block) GlobalFree(it->second);
  m_blocks[format] = block;
}

void COleDataSource::Empty() {
  // Every cached block is freed here, so the source owns all it has cached.
  for (auto& entry : m_blocks) GlobalFree(entry.second);
  m_blocks.clear();
}

HGLOBAL COleDataSource::CachedBlock(CLIPFORMAT format) const {
  auto it = m_blocks.find(format);
  return it == m_blocks.end() ? nullptr : it->second;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD allowed, const RECT* startRect, void* dropSource) {
  (void)startRect;
  (void)dropSource;
  PlatformDragDriver* driver = g_dragdropDriver;
  if (driver == nullptr) return DROPEFFECT_NONE;
  // The start rectangle and drop source are not used. The session writes its log lines into the
  // driver's Log.
  PlatformDragSession session(this, allowed, &driver->Log);
  return driver->RunDrag(session);
}

// ---- Targets ----

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* window) {
  // One target per window and one window per target. Registering fails for a null window, a target
  // already registered, a handle that is not a window, or a window that already has a target.
  if (window == nullptr || m_pWnd != nullptr || !IsWindow(window->GetSafeHwnd())) return FALSE;
  HWND handle = window->GetSafeHwnd();
  if (targets().count(handle)) return FALSE;
  targets()[handle] = this;
  m_pWnd = window;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (m_pWnd == nullptr) return;
  // Every entry that names this target is erased.
  for (auto it = targets().begin(); it != targets().end();) {
    if (it->second == this)
      it = targets().erase(it);
    else
      ++it;
  }
  m_pWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keys, POINT point) {
  // The target forwards to the window only when it is a CView. Any other window gets
  // DROPEFFECT_NONE, or FALSE on drop.
  CView* view = DYNAMIC_DOWNCAST(CView, window);
  return view ? view->OnDragEnter(data, keys, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keys, POINT point) {
  CView* view = DYNAMIC_DOWNCAST(CView, window);
  return view ? view->OnDragOver(data, keys, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* window) {
  if (CView* view = DYNAMIC_DOWNCAST(CView, window)) view->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point) {
  CView* view = DYNAMIC_DOWNCAST(CView, window);
  return view ? view->OnDrop(data, effect, point) : FALSE;
}

COleDropTarget* PlatformDropTargetOf(HWND window) {
  // A handle that is no longer a window has no target, even while its map entry remains.
  if (!IsWindow(window)) return nullptr;
  auto it = targets().find(window);
  return it == targets().end() ? nullptr : it->second;
}

// ---- Sessions ----

PlatformDragSession::PlatformDragSession(const COleDataSource* source, DWORD allowed, std::vector<std::string>* log)
    : m_allowed(allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)), m_log(log) {
  // Allowed effects are masked to copy, move and link. The data object reads the source's cache,
  // and the session does not free those blocks.
  m_data.Attach(source);
  Log("drag allowing " + Effect(m_allowed));
}

PlatformDragSession::PlatformDragSession(const std::string& outsideText, DWORD allowed,
                                         std::vector<std::string>* log)
    : m_allowed(allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)), m_log(log) {
  // The text is copied without a terminator into at least one byte. The destructor frees the
  // block, and DropOutside reads it only up to its size.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(outsideText.size(), 1));
  if (block != nullptr) {
    void* p = GlobalLock(block);
    std::memcpy(p, outsideText.data(), outsideText.size());
    GlobalUnlock(block);
    m_data.m_outside[CF_TEXT] = block;
  }
  Log("outside drag allowing " + Effect(m_allowed));
}

PlatformDragSession::~PlatformDragSession() {
  // Leaving first gives an entered target its OnDragLeave before the data is freed.
  Leave();
  for (auto& entry : m_data.m_outside) GlobalFree(entry.second);
}

void PlatformDragSession::Log(const std::string& line) {
  if (m_log != nullptr) m_log->push_back(line);
}

// A target's answer is masked by the allowed effects. For example, copy is allowed and the target
// answers copy or move: the result is copy.
DROPEFFECT PlatformDragSession::Limit(DROPEFFECT effect) const { return effect & m_allowed; }

DROPEFFECT PlatformDragSession::Over(HWND window, POINT point, DWORD keys) {
  COleDropTarget* target = PlatformDropTargetOf(window);
  // A new window, or a window without a target, leaves the old one. Entering calls OnDragEnter,
  // while staying over the same window calls OnDragOver.
  if (window != m_over || target == nullptr) {
    Leave();
    if (target == nullptr) {
      Log("over " + Where(window, point, keys) + " without a target");
      return DROPEFFECT_NONE;
    }
    m_over = window;
    const DROPEFFECT answer = target->OnDragEnter(CWnd::FromHandle(window), &m_data, keys, point);
    Log("enter " + Where(window, point, keys) + " -> " + Effect(answer));
    return Limit(answer);
  }
  const DROPEFFECT answer = target->OnDragOver(CWnd::FromHandle(window), &m_data, keys, point);
  Log("over " + Where(window, point, keys) + " -> " + Effect(answer));
  return Limit(answer);
}

void PlatformDragSession::Leave() {
  if (m_over == nullptr) return;
  HWND window = m_over;
  m_over = nullptr;
  if (COleDropTarget* target = PlatformDropTargetOf(window)) {
    target->OnDragLeave(CWnd::FromHandle(window));
    Log("leave " + Handle(window));
  }
}

DROPEFFECT PlatformDragSession::Drop(HWND window, POINT point, DWORD keys) {
  const DROPEFFECT effect = Over(window, point, keys);
  // Over leaves m_over null when the window has no target.
  if (m_over == nullptr) return DROPEFFECT_NONE;  // no target there
  // An effect limited to none means the target is left without a drop.
  if (effect == DROPEFFECT_NONE) {
    Leave();
    Log("no drop");
    return DROPEFFECT_NONE;
  }
  COleDropTarget* target = PlatformDropTargetOf(window);
  // Clearing m_over first keeps a later Leave from sending OnDragLeave after the drop.
  m_over = nullptr;  // the drop ends the target's part
  const BOOL taken = target->OnDrop(CWnd::FromHandle(window), &m_data, effect, point);
  Log("drop " + Where(window, point, keys) + " effect " + Effect(effect) + " -> " + (taken ? "TRUE" : "FALSE"));
  // The drop gives its effect only when the target takes it.
  return taken ? effect : DROPEFFECT_NONE;
}

DROPEFFECT PlatformDragSession::OverOutside(DROPEFFECT answer) {
  // Moving over outside windows leaves any inside target; the outside answer is only limited.
  Leave();
  Log("outside over -> " + Effect(answer));
  return Limit(answer);
}

DROPEFFECT PlatformDragSession::DropOutside(DROPEFFECT answer) {
  Leave();
  const DROPEFFECT effect = Limit(answer);
  std::string text;
  // The CF_TEXT the drag carries is read up to its first zero byte or its block's size, then the
  // copy is freed.
  if (HGLOBAL block = m_data.GetGlobalData(CF_TEXT)) {
    const SIZE_T size = GlobalSize(block);
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      text.assign(p, strnlen(p, size));
      GlobalUnlock(block);
    }
    GlobalFree(block);
  }
  Log("outside drop effect " + Effect(effect) + " text \"" + text + "\"");
  return effect;
}

// ---- Drivers ----

PlatformDragDriver::~PlatformDragDriver() = default;

PlatformDragDriver* PlatformSetDragDriver(PlatformDragDriver* driver) {
  // The previous driver is returned, so the caller can put it back.
  PlatformDragDriver* old = g_dragdropDriver;
  g_dragdropDriver = driver;
  return old;
}

DROPEFFECT PlatformDragFromOutside(const std::string& text, DWORD allowed) {
  PlatformDragDriver* driver = g_dragdropDriver;
  if (driver == nullptr) return DROPEFFECT_NONE;
  PlatformDragSession session(text, allowed, &driver->Log);
  return driver->RunDrag(session);
}

// A scripted drag installs itself as the driver when constructed and remembers the one it
// replaced.
PlatformScriptedDrag::PlatformScriptedDrag() : m_previous(PlatformSetDragDriver(this)) {}

PlatformScriptedDrag::~PlatformScriptedDrag() {
  // The previous driver is restored only if this one is still current, so a driver installed later
  // stays in place.
  if (g_dragdropDriver == this) PlatformSetDragDriver(m_previous);
}

DROPEFFECT PlatformScriptedDrag::RunDrag(PlatformDragSession& session) {
  ++Sessions;
  // Steps are used in order. Over, leave and outside-over carry on, while drop, release, cancel
  // and outside-drop end the drag; steps left after the end wait for the next drag.
  while (!m_steps.empty()) {
    const Step step = m_steps.front();
    m_steps.pop_front();
    switch (step.kind) {
      case Step::OVER: session.Over(step.window, step.point, step.keys); break;
      case Step::LEAVE: session.Leave(); break;
      case Step::DROP: return session.Drop(step.window, step.point, step.keys);
      case Step::RELEASE:
        session.Leave();
        Log.push_back("released");
        return DROPEFFECT_NONE;
      case Step::CANCEL:
        session.Leave();
        Log.push_back("cancelled");
        return DROPEFFECT_NONE;
      case Step::OUTSIDE_OVER: session.OverOutside(step.answer); break;
      case Step::OUTSIDE_DROP: return session.DropOutside(step.answer);
    }
  }
  // Running out of steps cancels the drag.
  session.Leave();
  Log.push_back("cancelled: no more steps");
  return DROPEFFECT_NONE;
}
