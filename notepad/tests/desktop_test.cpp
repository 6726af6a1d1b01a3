// The notepad as a person uses it: the program in a process of its own on a
// virtual X server (with a window manager where one is installed), driven
// only by key presses, pointer moves, wheel turns and clicks from another
// client through XTest, and judged by the bytes of its files, the names of
// its windows, what it gives the clipboard and its pixels against pictures
// kept with the tests (desktop/*.png here; MONGOL_WRITE_DESKTOP_PICTURES=1
// writes them anew).  Every step waits for what it does to show, however
// long a loaded machine takes, never for a time.  A picture of the screen
// after each step goes into the test's folder of the build
// (desktop-<step>.png), for a person to look at.  Without Xvfb it is
// skipped, or fails where the references are required.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Resource.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "RealControlRegistration.h"
#include "testing/EnvVar.h"
#include "testing/TempFolder.h"
#include "testing/Reference.h"
#include "testing/X11ClipboardPeer.h"
#include "testing/XvfbServer.h"

namespace {

// How long a step may take to show: long enough for the sanitizer build on
// a machine running the other tests alongside.
constexpr double kPatience = 60;

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Waits, up to `seconds`, until `done` holds, looking again every 20 ms.
bool Within(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process started with `argv` and the environment of the test plus
// `env`, ended with the object.
class Process {
 public:
  // Its output goes into `log`, or nowhere when `quiet`.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool quiet = false,
          const std::string& log = std::string()) {
    pid_ = fork();
    if (pid_ == 0) {
      // Ended with the test, however it ends; and never holding the test's
      // output, which the test runner reads to its end.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int out = open(quiet ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Process() { Stop(); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    int status;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  // Waits for the process to end; its exit status, -1 when it did not.
  int Finish() {
    int status = 0;
    const pid_t pid = pid_;
    pid_ = -1;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

// Pixels as the screen shows them, 0xRRGGBB, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  bool operator==(const Pixels& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
  bool operator!=(const Pixels& o) const { return !(*this == o); }
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  // The pixels that differ from `o` (all of them when the sizes differ).
  size_t Differing(const Pixels& o) const {
    if (width != o.width || height != o.height) return rgb.size() + o.rgb.size();
    size_t n = 0;
    for (size_t i = 0; i < rgb.size(); ++i) n += rgb[i] != o.rgb[i] ? 1 : 0;
    return n;
  }
};

// PNG files of 8-bit RGB pixels, compressed with zlib: the pictures kept
// with the tests are written and read so.
void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
uint32_t Get32(const std::string& in, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}
void PutChunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

bool WritePng(const Pixels& p, const std::string& path) {
  std::string raw;
  raw.reserve(static_cast<size_t>(p.height) * (1 + 3 * static_cast<size_t>(p.width)));
  for (int y = 0; y < p.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.At(x, y);
      raw.push_back(static_cast<char>((c >> 16) & 0xFF));
      raw.push_back(static_cast<char>((c >> 8) & 0xFF));
      raw.push_back(static_cast<char>(c & 0xFF));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(size);
  std::string out(kPngSignature, 8), header;
  Put32(header, static_cast<uint32_t>(p.width));
  Put32(header, static_cast<uint32_t>(p.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", "");
  WriteFile(path, out);
  return ReadFile(path) == out;
}

// Reads what WritePng writes; an empty picture for anything else.
Pixels ReadPng(const std::string& path) {
  const std::string in = ReadFile(path);
  Pixels p;
  if (in.size() < 8 || in.compare(0, 8, std::string(kPngSignature, 8)) != 0) return p;
  std::string packed;
  int width = 0, height = 0;
  for (size_t at = 8; at + 12 <= in.size();) {
    const uint32_t length = Get32(in, at);
    if (at + 12 + length > in.size()) return p;
    const std::string type = in.substr(at + 4, 4), data = in.substr(at + 8, length);
    if (type == "IHDR" && data.size() >= 13) {
      width = static_cast<int>(Get32(data, 0));
      height = static_cast<int>(Get32(data, 4));
      if (data.compare(8, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0) return p;
    }
    if (type == "IDAT") packed += data;
    at += 12 + length;
  }
  const size_t stride = 1 + 3 * static_cast<size_t>(width);
  std::string raw(stride * static_cast<size_t>(height), '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  if (width <= 0 || height <= 0 ||
      uncompress(reinterpret_cast<Bytef*>(&raw[0]), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      size != raw.size())
    return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = reinterpret_cast<const unsigned char*>(raw.data()) + stride * static_cast<size_t>(y);
    if (row[0] != 0) return Pixels();
    for (int x = 0; x < width; ++x)
      p.rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          (static_cast<uint32_t>(row[1 + 3 * x]) << 16) | (static_cast<uint32_t>(row[2 + 3 * x]) << 8) | row[3 + 3 * x];
  }
  return p;
}

// A part of a window, in its own pixels.
struct Area {
  int x, y, width, height;
};

// The person at the keyboard and the mouse, and what they see: windows by
// their names, where the keys go, the screen's pixels.
class Person {
 public:
  explicit Person(Display* d) : d_(d) {}

  struct Seen {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
    explicit operator bool() const { return window != 0; }
  };

  // The topmost viewable window whose name holds `part` and that is none
  // of `known`.
  Seen Find(const std::string& part, const std::vector<Window>& known = {}) {
    return Walk(DefaultRootWindow(d_), part, known);
  }
  Seen WaitFor(const std::string& part, const std::vector<Window>& known = {}) {
    Seen seen;
    ::Within(kPatience, [&] { return static_cast<bool>(seen = Find(part, known)); });
    return seen;
  }
  bool Gone(const std::string& part) {
    return ::Within(kPatience, [&] { return !Find(part); });
  }
  std::string NameOf(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    const Atom netName = XInternAtom(d_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
    if (XGetWindowProperty(d_, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      name.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return name;
  }

  // The viewable windows straight under the root: the window manager's
  // frames and the program's menus.
  std::vector<Window> Tops() {
    std::vector<Window> tops;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &n)) return tops;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d_, children[i], &a) && a.map_state == IsViewable) tops.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return tops;
  }
  // Whether a pop-up menu (a window of the program's own, unmanaged) that
  // is none of `before` shows.
  bool PopupShows(const std::vector<Window>& before) {
    for (Window w : Tops()) {
      XWindowAttributes a;
      if (std::find(before.begin(), before.end(), w) == before.end() && XGetWindowAttributes(d_, w, &a) &&
          a.override_redirect)
        return true;
    }
    return false;
  }
  // Waits for such a menu to show, or to go.
  bool PopupAfter(const std::vector<Window>& before) {
    return ::Within(kPatience, [&] { return PopupShows(before); });
  }
  bool PopupGone(const std::vector<Window>& before) {
    return ::Within(kPatience, [&] { return !PopupShows(before); });
  }

  // Whether keys pressed now go to `w`: the input focus is in it, or
  // follows the pointer and the pointer is in it.
  bool HasKeys(const Seen& w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    if (focus == PointerRoot) {
      Window root, child;
      int rx, ry, wx, wy;
      unsigned mask;
      Window at = DefaultRootWindow(d_);
      while (XQueryPointer(d_, at, &root, &child, &rx, &ry, &wx, &wy, &mask) && child != 0) at = child;
      return Inside(at, w.window);
    }
    return focus != 0 && (Inside(focus, w.window) || Inside(w.window, focus));
  }
  // Points into `w` and waits until keys go to it.
  bool KeysTo(const Seen& w) {
    MoveInto(w);
    return ::Within(kPatience, [&] { return HasKeys(w); });
  }

  // The pixels of `area` of `w` (all of it when the area is empty) as the
  // screen shows them.
  Pixels Grab(const Seen& w, Area area = Area{0, 0, 0, 0}) {
    if (area.width == 0) area = Area{0, 0, w.width, w.height};
    Pixels p;
    XImage* image = XGetImage(d_, DefaultRootWindow(d_), w.x + area.x, w.y + area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return p;
    p.width = area.width;
    p.height = area.height;
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.rgb[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] =
            static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return p;
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    XSync(d_, False);
  }
  void MoveInto(const Seen& w) { MoveTo(w.x + w.width / 2, w.y + w.height / 2); }
  void Click(int x, int y, unsigned button = 1) {
    MoveTo(x, y);
    XTestFakeButtonEvent(d_, button, True, CurrentTime);
    XTestFakeButtonEvent(d_, button, False, CurrentTime);
    XSync(d_, False);
  }
  void ClickIn(const Seen& w, int x, int y, unsigned button = 1) { Click(w.x + x, w.y + y, button); }
  // A key, with the modifiers held around it (XK_Control_L, XK_Shift_L,
  // XK_Alt_L).  Keys are found by their place on the keyboard as the
  // layout the session began with has them, so that they stay the same
  // keys whatever layout is chosen later, as under a person's fingers.
  void Press(KeySym key, const std::vector<KeySym>& held = {}) {
    for (KeySym m : held) XTestFakeKeyEvent(d_, Code(m), True, CurrentTime);
    const KeyCode code = Code(key);
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(d_, Code(*m), False, CurrentTime);
    XSync(d_, False);
  }
  // Learns where `keys` are under the present layout.
  void Learn(const std::vector<KeySym>& keys) {
    for (KeySym k : keys) Code(k);
  }
  void Ctrl(KeySym key) { Press(key, {XK_Control_L}); }
  void Alt(KeySym key) { Press(key, {XK_Alt_L}); }
  void Shift(KeySym key) { Press(key, {XK_Shift_L}); }
  // Types printable ASCII as a person would, Shift for the capitals and
  // the characters above others.
  void Type(const std::string& text) {
    for (char c : text) {
      static const std::string kShifted = "~!@#$%^&*()_+{}|:\"<>?";
      static const std::string kBase = "`1234567890-=[]\\;',./";
      const size_t shifted = kShifted.find(c);
      const char base = shifted != std::string::npos ? kBase[shifted] : c;
      KeySym sym = NoSymbol;
      if (base >= 'a' && base <= 'z') sym = XK_a + static_cast<KeySym>(base - 'a');
      else if (base >= 'A' && base <= 'Z') sym = XK_a + static_cast<KeySym>(base - 'A');
      else if (base >= '0' && base <= '9') sym = XK_0 + static_cast<KeySym>(base - '0');
      else if (base == ' ') sym = XK_space;
      else if (base == '.') sym = XK_period;
      else if (base == '/') sym = XK_slash;
      else if (base == '-') sym = XK_minus;
      ASSERT_NE(sym, static_cast<KeySym>(NoSymbol)) << "no key for '" << c << "'";
      const bool shift = shifted != std::string::npos || (c >= 'A' && c <= 'Z');
      Press(sym, shift ? std::vector<KeySym>{XK_Shift_L} : std::vector<KeySym>{});
    }
  }
  // The screen as a person sees it, into a PNG file.
  void Picture(const std::string& path) {
    XWindowAttributes a;
    XGetWindowAttributes(d_, DefaultRootWindow(d_), &a);
    Seen screen;
    screen.window = DefaultRootWindow(d_);
    screen.width = a.width;
    screen.height = a.height;
    WritePng(Grab(screen), path);
  }

 private:
  KeyCode Code(KeySym key) {
    auto known = codes_.find(key);
    if (known != codes_.end()) return known->second;
    const KeyCode code = XKeysymToKeycode(d_, key);
    codes_[key] = code;
    return code;
  }
  // Whether `inner` is `outer` or lies inside it.
  bool Inside(Window inner, Window outer) {
    for (Window w = inner; w != 0;) {
      if (w == outer) return true;
      Window root, parent, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d_, w, &root, &parent, &children, &n)) return false;
      if (children != nullptr) XFree(children);
      if (w == root) return false;
      w = parent;
    }
    return false;
  }
  Seen Walk(Window w, const std::string& part, const std::vector<Window>& known) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return Seen();
    if (w != DefaultRootWindow(d_) && a.map_state != IsViewable) return Seen();
    const bool other = std::find(known.begin(), known.end(), w) == known.end();
    if (w != DefaultRootWindow(d_) && other) {
      const std::string name = NameOf(w);
      if (!name.empty() && name.find(part) != std::string::npos) {
        Seen seen;
        seen.window = w;
        Window child;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &seen.x, &seen.y, &child);
        seen.width = a.width;
        seen.height = a.height;
        return seen;
      }
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d_, w, &root, &parent, &children, &n)) return Seen();
    Seen found;
    for (unsigned i = n; i-- > 0 && !found;) found = Walk(children[i], part, known);
    if (children != nullptr) XFree(children);
    return found;
  }
  Display* d_;
  std::map<KeySym, KeyCode> codes_;
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_REFERENCE(server_.Running(), "Xvfb");
    // Into the configuration folder the program reads.
    config_.reset(new testsupport::EnvVar("XDG_CONFIG_HOME", folder_.path().c_str()));
    RegisterTheRealControl();
    if (HasFatalFailure()) return;
    d_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(d_, nullptr);
    // A window can go between the look at the tree and the look at it: the
    // errors that gives are answers, not the end of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(d_, &event, &error, &major, &minor));
    person_.reset(new Person(d_));
    // A window manager where one is installed: frames, titles, focus that
    // follows the pointer, new windows placed where they ask.  It is up
    // once it manages the root's children.
    if (access("/usr/bin/twm", X_OK) == 0) {
      const std::string rc = folder_.path() + "/twmrc";
      // The virtual server has only its built-in core font.
      WriteFile(rc,
                "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\nMenuFont \"fixed\"\n"
                "IconFont \"fixed\"\nResizeFont \"fixed\"\nIconManagerFont \"fixed\"\n");
      wm_.reset(new Process({"/usr/bin/twm", "-f", rc}, {"DISPLAY=" + server_.Name()}, true));
      ASSERT_TRUE(Within(kPatience, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(d_, DefaultRootWindow(d_), &a) && (a.all_event_masks & SubstructureRedirectMask);
      })) << "the window manager is up";
    }
  }
  void TearDown() override {
    notepad_.reset();
    wm_.reset();
    person_.reset();
    if (d_ != nullptr) XCloseDisplay(d_);
    config_.reset();
  }
  // Starts the program on `document` and waits for its window, ready for
  // the keys.
  Person::Seen Start(const std::string& document) {
    notepad_.reset(new Process({TAVREL_PATH, document},
                               {"DISPLAY=" + server_.Name(), "XDG_CONFIG_HOME=" + folder_.path()}, false,
                               folder_.path() + "/tavrel.log"));
    const size_t slash = document.rfind('/');
    Person::Seen main = person_->WaitFor(document.substr(slash + 1) + " - Tavrel");
    if (main) person_->KeysTo(main);
    return main;
  }
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  void Picture(const std::string& step) { person_->Picture(std::string(PICTURE_FOLDER) + "/desktop-" + step + ".png"); }
  // Waits until the file holds `bytes`.
  bool Holds(const std::string& name, const std::string& bytes) {
    return Within(kPatience, [&] { return ReadFile(Path(name)) == bytes; });
  }
  // Waits for the window's pixels to be those of the picture `name` kept
  // with the tests, `masked` parts (with text that changes from run to
  // run) left out; the caret's blinking only delays the match.  Where they
  // never are, the pixels seen go into the build's folder.
  ::testing::AssertionResult Looks(const std::string& name, const Person::Seen& w, const std::vector<Area>& masked = {}) {
    const auto masking = [&](Pixels p) {
      for (const Area& m : masked)
        for (int y = std::max(m.y, 0); y < std::min(m.y + m.height, p.height); ++y)
          for (int x = std::max(m.x, 0); x < std::min(m.x + m.width, p.width); ++x)
            p.rgb[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] = 0xFF00FF;
      return p;
    };
    const std::string kept = std::string(REFERENCE_FOLDER) + "/" + name + ".png";
    const char* write = std::getenv("MONGOL_WRITE_DESKTOP_PICTURES");
    if (write != nullptr && std::string(write) == "1") {
      // Written once the window stays as it is.
      Pixels last, now = masking(person_->Grab(w));
      Within(kPatience, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        last = now;
        now = masking(person_->Grab(w));
        return now == last;
      });
      if (!WritePng(now, kept)) return ::testing::AssertionFailure() << "cannot write " << kept;
      return ::testing::AssertionSuccess();
    }
    const Pixels expected = ReadPng(kept);
    if (expected.width == 0) return ::testing::AssertionFailure() << "no picture " << kept;
    Pixels seen;
    if (Within(kPatience, [&] { return (seen = masking(person_->Grab(w))) == expected; }))
      return ::testing::AssertionSuccess();
    const std::string at = std::string(PICTURE_FOLDER) + "/desktop-" + name + "-seen.png";
    WritePng(seen, at);
    return ::testing::AssertionFailure() << name << ": " << seen.Differing(expected) << " pixels differ from " << kept
                                         << " (seen " << seen.width << "x" << seen.height << ", kept "
                                         << expected.width << "x" << expected.height << "; what was seen is in " << at
                                         << ")";
  }
  // Sets the keyboard's layout as setxkbmap does for a person.
  bool Layout(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/setxkbmap", "-display", server_.Name()};
    argv.insert(argv.end(), args.begin(), args.end());
    Process run(argv, {}, true);
    return run.Finish() == 0;
  }

  testsupport::XvfbServer server_;
  testsupport::TempFolder folder_;
  std::unique_ptr<testsupport::EnvVar> config_;
  Display* d_ = nullptr;
  std::unique_ptr<Person> person_;
  std::unique_ptr<Process> wm_, notepad_;
};

}  // namespace

// Open a document, type into it and save with Ctrl+S; replace a word
// through the replace dialog, its fields reached by click and by Tab;
// change the font's size in its dialog's field; save under a new name and
// open the first again through the file dialog, which stands over the main
// window; the context menu's go-to by the right button and by Shift+F10.
TEST_F(Desktop, APersonEditsReplacesSavesAsAndOpensWithKeysAndClicks) {
  Person& p = *person_;
  WriteFile(Path("a.kql"), "abc");
  Person::Seen main = Start(Path("a.kql"));
  ASSERT_TRUE(main) << "the main window shows";
  Picture("1-open");
  EXPECT_TRUE(Looks("open", main));

  // Typing at the start of the text, and Ctrl+S.
  p.ClickIn(main, main.width / 2, main.height / 2);
  p.Ctrl(XK_Home);
  p.Type("xy");
  p.Ctrl(XK_s);
  EXPECT_TRUE(Holds("a.kql", "xyabc")) << ReadFile(Path("a.kql"));
  Picture("2-typed");
  EXPECT_TRUE(Looks("typed", main));

  // The replace dialog: the word to find typed into its field after a
  // click there, the replacement's field reached by Tab, Replace All by its
  // mnemonic.
  p.Ctrl(XK_h);
  Person::Seen replace = p.WaitFor("替换");
  ASSERT_TRUE(replace) << "Ctrl+H shows the replace dialog";
  ASSERT_TRUE(p.KeysTo(replace));
  p.ClickIn(replace, 150, 24);
  p.Type("abc");
  p.Press(XK_Tab);
  p.Type("def");
  Picture("3-replace");
  EXPECT_TRUE(Looks("replace", replace));
  p.Alt(XK_a);
  // A box tells the count; Enter ends it.
  Person::Seen told = p.WaitFor("", {main.window, replace.window});
  ASSERT_TRUE(told) << "Replace All tells its count";
  Picture("3-told");
  ASSERT_TRUE(p.KeysTo(told));
  p.Press(XK_Return);
  EXPECT_TRUE(Within(kPatience, [&] { return !p.Find("", {main.window, replace.window}); }));
  ASSERT_TRUE(p.KeysTo(replace));
  p.Press(XK_Escape);
  EXPECT_TRUE(p.Gone("替换")) << "Escape closes the dialog";
  ASSERT_TRUE(p.KeysTo(main));
  p.Ctrl(XK_s);
  EXPECT_TRUE(Holds("a.kql", "xydef")) << ReadFile(Path("a.kql"));
  Picture("4-replaced");
  EXPECT_TRUE(Looks("replaced", main));

  // The font's size: the settings menu by a click on the bar, its font item
  // by its mnemonic; the size's field by its mnemonic, its digits replaced
  // with Home, Delete and End.
  std::vector<Window> before = p.Tops();
  p.ClickIn(main, 134, 10);
  ASSERT_TRUE(p.PopupAfter(before)) << "a click on the bar opens the settings menu";
  p.Press(XK_f);
  Person::Seen font = p.WaitFor("设置蒙文字体");
  ASSERT_TRUE(font) << "the menu's font item shows the font dialog";
  ASSERT_TRUE(p.KeysTo(font));
  p.Alt(XK_s);
  p.Press(XK_End);
  p.Type("0");
  p.Press(XK_Home);
  p.Press(XK_Delete);
  Picture("5-font");
  EXPECT_TRUE(Looks("font", font));
  p.Press(XK_Return);
  EXPECT_TRUE(p.Gone("设置蒙文字体"));
  EXPECT_TRUE(Looks("font-size", main)) << "the text is drawn at the new size";

  // Save As through the menu's mnemonics, the new name typed into the file
  // dialog's field.  The dialog stands over the main window, centred on it.
  ASSERT_TRUE(p.KeysTo(main));
  before = p.Tops();
  p.Alt(XK_f);
  ASSERT_TRUE(p.PopupAfter(before)) << "Alt+F opens the file menu";
  p.Press(XK_a);
  Person::Seen files = p.WaitFor("另存为");
  ASSERT_TRUE(files) << "Save As shows the file dialog";
  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(d_, files.window, &owner) && owner == main.window)
      << "the file dialog is transient for the main window";
  EXPECT_NEAR(files.x + files.width / 2, main.x + main.width / 2, 1);
  EXPECT_NEAR(files.y + files.height / 2, main.y + main.height / 2, 12);
  ASSERT_TRUE(p.KeysTo(files));
  Picture("6-save-as");
  // The folder's name changes from run to run.
  EXPECT_TRUE(Looks("save-as", files, {Area{90, 10, 300, 25}}));
  p.Type(Path("b.kql"));
  p.Press(XK_Return);
  EXPECT_TRUE(Holds("b.kql", "xydef")) << ReadFile(Path("b.kql"));
  EXPECT_TRUE(p.WaitFor("b.kql - Tavrel")) << "the title names the new file";

  // Open the first file again through the dialog.
  ASSERT_TRUE(p.KeysTo(main));
  p.Ctrl(XK_o);
  files = p.WaitFor("打开");
  ASSERT_TRUE(files) << "Ctrl+O shows the file dialog";
  EXPECT_TRUE(XGetTransientForHint(d_, files.window, &owner) && owner == main.window)
      << "the file dialog is transient for the main window";
  ASSERT_TRUE(p.KeysTo(files));
  p.Type(Path("a.kql"));
  p.Press(XK_Return);
  EXPECT_TRUE(p.WaitFor("a.kql - Tavrel")) << "the first file is open again";
  Picture("7-reopened");

  // The context menu by the right button and by Shift+F10, its go-to item
  // by its mnemonic; Escape ends the go-to dialog.
  main = p.WaitFor("a.kql - Tavrel");
  ASSERT_TRUE(main);
  for (const char* how : {"right button", "Shift+F10"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(p.KeysTo(main));
    before = p.Tops();
    if (std::string(how) == "right button") {
      p.ClickIn(main, main.width / 2, main.height / 2, 3);
    } else {
      p.Shift(XK_F10);
    }
    ASSERT_TRUE(p.PopupAfter(before)) << "the context menu opens";
    Picture(std::string("8-context-menu-") + (how[0] == 'r' ? "click" : "key"));
    p.Press(XK_g);
    Person::Seen go = p.WaitFor("定位");
    ASSERT_TRUE(go) << "the context menu's go-to shows its dialog";
    EXPECT_TRUE(p.PopupGone(before)) << "the menu closed";
    ASSERT_TRUE(p.KeysTo(go));
    p.Press(XK_Escape);
    EXPECT_TRUE(p.Gone("定位"));
  }
  EXPECT_TRUE(notepad_->Running());
}

// Every shortcut the menus show, pressed as a person does, with what it
// does to the text, its file, the clipboard or the windows.
TEST_F(Desktop, EachShortcutTheMenusShowDoesItsCommand) {
  Person& p = *person_;
  WriteFile(Path("s.kql"), "one");
  Person::Seen main = Start(Path("s.kql"));
  ASSERT_TRUE(main) << "the main window shows";
  p.Ctrl(XK_Home);
  const auto saved = [&](const std::string& bytes) {
    p.Ctrl(XK_s);
    return Holds("s.kql", bytes);
  };
  const auto clipboard = [&](const std::string& utf8) {
    return Within(kPatience, [&] {
      std::string got;
      return testsupport::ReadClipboard(d_, "UTF8_STRING", [] { usleep(20000); }, &got) && got == utf8;
    });
  };
  // A dialog that shows and goes again with Escape.
  const auto shows = [&](const std::string& title) {
    const Person::Seen dialog = p.WaitFor(title, {main.window});
    if (!dialog || !p.KeysTo(dialog)) return false;
    p.Press(XK_Escape);
    const bool gone = Within(kPatience, [&] { return !p.Find(title, {main.window}); });
    return gone && p.KeysTo(main);
  };
  struct Row {
    const char* shortcut;  // as the menu shows it
    KeySym key;
    std::function<bool()> done;
  };
  const Row rows[] = {
      {"Ctrl+A", XK_a, [&] { return static_cast<bool>(Looks("selected", main)); }},
      {"Ctrl+C", XK_c, [&] { return clipboard("one"); }},
      {"Ctrl+X", XK_x, [&] { return saved("") && clipboard("one"); }},
      {"Ctrl+S", XK_s, [&] { return Holds("s.kql", ""); }},
      {"Ctrl+V", XK_v, [&] { return saved("one"); }},
      {"Ctrl+Z", XK_z, [&] { return saved(""); }},
      {"Ctrl+Y", XK_y, [&] { return saved("one"); }},
      {"Ctrl+F", XK_f, [&] { return shows("查找"); }},
      {"Ctrl+H", XK_h, [&] { return shows("替换"); }},
      {"Ctrl+P", XK_p, [&] { return shows("Print"); }},
      {"Ctrl+O", XK_o, [&] { return shows("打开"); }},
      {"Ctrl+N", XK_n, [&] { return static_cast<bool>(p.WaitFor("未命名 - Tavrel")); }},
  };
  std::set<std::string> tried;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shortcut);
    ASSERT_TRUE(p.KeysTo(main));
    p.Ctrl(row.key);
    EXPECT_TRUE(row.done());
    tried.insert(row.shortcut);
    Picture(std::string("shortcut-") + row.shortcut);
  }
  // The shortcuts the menus show, after the tab of each item's text.
  std::set<std::string> shown;
  HMENU bar = LoadMenuA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  ASSERT_NE(bar, nullptr);
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU menu = GetSubMenu(bar, i);
    for (int j = 0; menu != nullptr && j < GetMenuItemCount(menu); ++j) {
      char label[256] = {};
      GetMenuStringA(menu, static_cast<UINT>(j), label, sizeof label, MF_BYPOSITION);
      const std::string item = label;
      const size_t tab = item.find('\t');
      if (tab == std::string::npos || item.compare(tab + 1, 5, "Ctrl+") != 0) continue;
      shown.insert(item.substr(tab + 1, 6));
    }
  }
  DestroyMenu(bar);
  EXPECT_EQ(tried, shown);
  EXPECT_TRUE(notepad_->Running());
}

// The wheel turns the view along the lines and across them; the print
// preview's buttons turn its pages, show one or two, zoom and close it,
// and the main window is where it was.
TEST_F(Desktop, TheWheelScrollsAndThePreviewsButtonsDoTheirCommands) {
  Person& p = *person_;
  std::string text;
  for (int line = 1; line <= 120; ++line)
    text += "line " + std::to_string(line) + " of a text longer than the window is high and wide\n";
  WriteFile(Path("long.kql"), text);
  Person::Seen main = Start(Path("long.kql"));
  ASSERT_TRUE(main) << "the main window shows";
  EXPECT_TRUE(Looks("long", main));
  struct Turn {
    const char* name;
    unsigned away, back;  // wheel buttons
  };
  for (const Turn& t : {Turn{"wheel", 5, 4}, Turn{"tilt", 7, 6}}) {
    SCOPED_TRACE(t.name);
    for (int i = 0; i < 3; ++i) p.ClickIn(main, main.width / 2, main.height / 2, t.away);
    Picture(std::string("9-") + t.name);
    // The text wraps at the window's height: both turns move its columns.
    EXPECT_TRUE(Looks("long-turned", main)) << "the view's first column moved";
    for (int i = 0; i < 3; ++i) p.ClickIn(main, main.width / 2, main.height / 2, t.back);
    EXPECT_TRUE(Looks("long", main)) << "and back";
  }

  // Print preview through the menu; each button by a click.
  ASSERT_TRUE(p.KeysTo(main));
  std::vector<Window> before = p.Tops();
  p.Alt(XK_f);
  ASSERT_TRUE(p.PopupAfter(before));
  p.Press(XK_w);
  Person::Seen preview = p.WaitFor("打印预览 - 第 1 页");
  ASSERT_TRUE(preview) << "the menu's print preview shows";
  Picture("10-preview");
  EXPECT_GE(preview.width, 4 + 7 * 78) << "as wide as its tool bar";
  EXPECT_TRUE(Looks("preview", preview));
  // The buttons along the top, 74 pixels wide, 4 apart.
  const auto press = [&](int button) { p.ClickIn(preview, 4 + button * 78 + 37, 14); };
  struct Step {
    int button;
    const char* title;  // what the title then says, or the picture's name
    bool picture;
  };
  const Step steps[] = {
      {1, "打印预览 - 第 2 页", false}, {1, "打印预览 - 第 3 页", false}, {2, "打印预览 - 第 2 页", false},
      {3, "打印预览 - 第 2-3 页", false}, {2, "打印预览 - 第 1-2 页", false}, {3, "打印预览 - 第 1 页", false},
      {4, "preview-zoomed", true},       {5, "preview", true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.title);
    press(st.button);
    if (st.picture) {
      EXPECT_TRUE(Looks(st.title, preview));
    } else {
      EXPECT_TRUE(p.WaitFor(st.title));
    }
  }
  Picture("11-preview-pages");
  press(6);
  EXPECT_TRUE(p.Gone("打印预览")) << "Close ends the preview";
  const Person::Seen after = p.WaitFor("long.kql - Tavrel");
  EXPECT_EQ(after.x, main.x);
  EXPECT_EQ(after.y, main.y);
  EXPECT_EQ(after.width, main.width);
  EXPECT_EQ(after.height, main.height);
  EXPECT_TRUE(notepad_->Running());
}

// Under the Mongolian layout, whose letters keys give Mongolian, Ctrl+S
// still saves and Ctrl+Z undoes; letters typed while the layout changes
// from key to key all arrive, each as its layout has it.
TEST_F(Desktop, UnderTheMongolianLayoutShortcutsWorkAndLettersAcrossLayoutChangesArrive) {
  Person& p = *person_;
  ASSERT_TRUE(Layout({"-layout", "us"}));
  p.Learn({XK_a, XK_s, XK_x, XK_y, XK_z, XK_Control_L, XK_Delete});
  WriteFile(Path("m.kql"), "");
  Person::Seen main = Start(Path("m.kql"));
  ASSERT_TRUE(main) << "the main window shows";
  const std::vector<std::string> mongolian{"-layout", "cn", "-variant", "mon_trad"}, latin{"-layout", "us"};
  ASSERT_TRUE(Layout(mongolian));
  p.Press(XK_a);
  p.Press(XK_s);
  p.Ctrl(XK_s);
  std::string letters;
  EXPECT_TRUE(Within(kPatience, [&] { return !(letters = ReadFile(Path("m.kql"))).empty(); })) << "Ctrl+S saves";
  EXPECT_NE(letters, "as") << "the keys gave Mongolian letters";
  Picture("12-mongolian");
  p.Ctrl(XK_z);
  p.Ctrl(XK_s);
  EXPECT_TRUE(Within(kPatience, [&] { return ReadFile(Path("m.kql")).size() < letters.size(); })) << "Ctrl+Z undoes";
  p.Ctrl(XK_a);
  p.Press(XK_Delete);
  p.Ctrl(XK_s);
  EXPECT_TRUE(Holds("m.kql", "")) << ReadFile(Path("m.kql"));

  // The layout changes before each key.
  struct Key {
    const std::vector<std::string>* layout;
    KeySym key;
  };
  const Key keys[] = {{&latin, XK_x}, {&mongolian, XK_a}, {&mongolian, XK_s}, {&latin, XK_y},
                      {&mongolian, XK_a}, {&mongolian, XK_s}, {&latin, XK_z}};
  for (const Key& k : keys) {
    ASSERT_TRUE(Layout(*k.layout));
    p.Press(k.key);
  }
  p.Ctrl(XK_s);
  EXPECT_TRUE(Holds("m.kql", "x" + letters + "y" + letters + "z")) << ReadFile(Path("m.kql"));
  Picture("13-mixed");
  EXPECT_TRUE(notepad_->Running());
}
