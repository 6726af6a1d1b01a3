#pragma once
// Drag and drop inside the process: a data source that holds global blocks
// by format and starts a drag, the data object a target reads them
// through, and the drop target a window registers.
//
// There is no pointer to follow headless, so a drag is a session that a
// replaceable driver plays: it moves the pointer over windows (their drop
// targets are told of entering, moving and leaving), drops, lets the button
// go before any drag began, or stands for another program's window that
// answers an effect.  Every notification and answer goes to the driver's
// log.  With no driver a drag answers DROPEFFECT_NONE at once.  Dragging to
// and from other programs is not built; a test stands for them with the
// outside steps and with PlatformDragFromOutside.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/document.h"
#include "platform/memory.h"

#ifndef DROPEFFECT_NONE
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#endif
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000u

// The key state of a drag (besides MK_SHIFT, MK_CONTROL and the buttons).
#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

typedef WORD CLIPFORMAT;

class COleDataSource;
class PlatformDragSession;

// What a drop target reads: the blocks of a data source, or bytes given
// for another program's data.
class PLATFORM_API COleDataObject {
 public:
  COleDataObject() = default;
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  BOOL IsDataAvailable(CLIPFORMAT format) const;
  // A copy of the format's block, which the caller frees; null when the
  // format is not offered or the copy could not be made.
  HGLOBAL GetGlobalData(CLIPFORMAT format) const;

  // Reads a data source's blocks (null: none) for as long as it lives.
  void Attach(const COleDataSource* source) { m_pSource = source; }

 private:
  friend class PlatformDragSession;
  HGLOBAL Block(CLIPFORMAT format) const;
  const COleDataSource* m_pSource = nullptr;
  std::map<CLIPFORMAT, HGLOBAL> m_outside;  // another program's data, owned by the session
};

class PLATFORM_API COleDataSource {
 public:
  COleDataSource() = default;
  // Frees the blocks it holds.
  virtual ~COleDataSource();
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;

  // Takes the block for the format (one held before is freed); a null
  // handle or one of no live block is not taken.
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL block);
  void Empty();
  HGLOBAL CachedBlock(CLIPFORMAT format) const;

  // Runs a drag of this data through the driver and answers the effect it
  // ended with: a drop's (DROPEFFECT_NONE when the target refused it), an
  // outside program's, or DROPEFFECT_NONE when the button went up before a
  // drag began, the drag was cancelled or there is no driver.  `allowed`
  // limits what a target's answer may be (DROPEFFECT_SCROLL is ignored).
  DROPEFFECT DoDragDrop(DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        const RECT* startRect = nullptr, void* dropSource = nullptr);

 private:
  std::map<CLIPFORMAT, HGLOBAL> m_blocks;
};

// A window's drop target.  The four notifications go to the window's view
// notifications when the window is a CView, else they answer
// DROPEFFECT_NONE (and FALSE for a drop).
class PLATFORM_API COleDropTarget {
 public:
  COleDropTarget() = default;
  // Revokes itself.
  virtual ~COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // FALSE for a window that is not live, one with a target already, or a
  // target registered already.  A destroyed window's target is revoked.
  BOOL Register(CWnd* window);
  void Revoke();
  CWnd* GetWindow() const { return m_pWnd; }

  virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keys, POINT point);
  virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keys, POINT point);
  virtual void OnDragLeave(CWnd* window);
  virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point);

 private:
  CWnd* m_pWnd = nullptr;
};

// The drop target registered for a window; null when none.
PLATFORM_API COleDropTarget* PlatformDropTargetOf(HWND window);

// ---- Sessions and their driver ----------------------------------------------------------

// One drag: the data, the effects allowed, the window under the pointer.
// The driver calls these; each logs what it told and what it was answered.
class PLATFORM_API PlatformDragSession {
 public:
  PlatformDragSession(const COleDataSource* source, DWORD allowed, std::vector<std::string>* log);
  // Another program's data: the bytes as CF_TEXT.
  PlatformDragSession(const std::string& outsideText, DWORD allowed, std::vector<std::string>* log);
  ~PlatformDragSession();
  PlatformDragSession(const PlatformDragSession&) = delete;
  PlatformDragSession& operator=(const PlatformDragSession&) = delete;

  // The pointer at a client point of `window` with the keys held: the
  // target of the window left last is told of the leave, this window's of
  // the entry, or of the move when it is the same window.  The answer,
  // limited to the effects allowed; DROPEFFECT_NONE over a window without
  // a target.
  DROPEFFECT Over(HWND window, POINT point, DWORD keys);
  // The pointer leaves the window it was over.
  void Leave();
  // The button goes up over a client point of `window`: the pointer moves
  // there first; the target's answer there is the drop's effect.  No
  // effect: the target is told of the leave and the drop is none.  Else
  // OnDrop, and a refused drop ends with DROPEFFECT_NONE.
  DROPEFFECT Drop(HWND window, POINT point, DWORD keys);
  // Another program's window under the pointer, which answers `answer`.
  DROPEFFECT OverOutside(DROPEFFECT answer);
  // That program takes the drop with `answer` (limited to what is allowed);
  // the text it received is logged.
  DROPEFFECT DropOutside(DROPEFFECT answer);

  COleDataObject& Data() { return m_data; }
  DWORD Allowed() const { return m_allowed; }

 private:
  void Log(const std::string& line);
  DROPEFFECT Limit(DROPEFFECT effect) const;
  COleDataObject m_data;
  DWORD m_allowed;
  HWND m_over = nullptr;  // the window under the pointer, when it has a target
  std::vector<std::string>* m_log;
};

class PLATFORM_API PlatformDragDriver {
 public:
  virtual ~PlatformDragDriver();
  // Plays one drag and answers the effect it ended with.
  virtual DROPEFFECT RunDrag(PlatformDragSession& session) = 0;
  // Every notification of every drag and its answer, one line each.
  std::vector<std::string> Log;
};

// Installs a driver (null: none) and answers the one it replaces; the
// driver stays the caller's.
PLATFORM_API PlatformDragDriver* PlatformSetDragDriver(PlatformDragDriver* driver);

// Another program drags `text` (as CF_TEXT, the bytes as they stand) with
// the effects allowed, played by the driver; the effect it ended with.
PLATFORM_API DROPEFFECT PlatformDragFromOutside(const std::string& text, DWORD allowed);

// A driver for tests: each drag plays the steps scripted for it, up to and
// including the first step that ends a drag (a drop, a release, a cancel,
// an outside drop); a drag that finds no more steps is cancelled.  It
// installs itself while it lives.
class PLATFORM_API PlatformScriptedDrag : public PlatformDragDriver {
 public:
  PlatformScriptedDrag();
  ~PlatformScriptedDrag() override;

  void Over(HWND window, POINT point, DWORD keys = 0) { Push({Step::OVER, window, point, keys, 0}); }
  void Leave() { Push({Step::LEAVE, nullptr, POINT{0, 0}, 0, 0}); }
  void Drop(HWND window, POINT point, DWORD keys = 0) { Push({Step::DROP, window, point, keys, 0}); }
  // The button goes up before the pointer moved far enough for a drag.
  void Release() { Push({Step::RELEASE, nullptr, POINT{0, 0}, 0, 0}); }
  // Escape: the window under the pointer is left, nothing dropped.
  void Cancel() { Push({Step::CANCEL, nullptr, POINT{0, 0}, 0, 0}); }
  void OverOutside(DROPEFFECT answer) { Push({Step::OUTSIDE_OVER, nullptr, POINT{0, 0}, 0, answer}); }
  void DropOutside(DROPEFFECT answer) { Push({Step::OUTSIDE_DROP, nullptr, POINT{0, 0}, 0, answer}); }

  DROPEFFECT RunDrag(PlatformDragSession& session) override;
  // Steps not played yet.
  size_t StepsLeft() const { return m_steps.size(); }

  int Sessions = 0;  // drags played

 private:
  struct Step {
    enum Kind { OVER, LEAVE, DROP, RELEASE, CANCEL, OUTSIDE_OVER, OUTSIDE_DROP } kind;
    HWND window;
    POINT point;
    DWORD keys;
    DROPEFFECT answer;
  };
  void Push(const Step& step) { m_steps.push_back(step); }
  std::deque<Step> m_steps;
  PlatformDragDriver* m_previous;
};
