// The notepad as a person uses it: the program in a process of its own on a
// virtual X server (with a window manager where one is installed), driven
// only by key presses, pointer moves and clicks from another client
// through XTest, and judged by the bytes of its files and the names of its
// windows.  A picture of the screen after each step goes into the test's
// folder of the build (desktop-<step>.png), for a person to look at.
// Without Xvfb it is skipped, or fails where the references are required.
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

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/module.h"
#include "RealControlRegistration.h"
#include "testing/EnvVar.h"
#include "testing/TempFolder.h"
#include "testing/Reference.h"
#include "testing/XvfbServer.h"

namespace {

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

 private:
  pid_t pid_ = -1;
};

// The person at the keyboard and the mouse, and what they see: windows by
// their names.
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

  // Waits, up to `seconds`, until `done` holds, looking again every 50 ms.
  static bool Within(double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  Seen WaitFor(const std::string& part, double seconds = 20, const std::vector<Window>& known = {}) {
    Seen seen;
    Within(seconds, [&] { return static_cast<bool>(seen = Find(part, known)); });
    return seen;
  }
  bool Gone(const std::string& part, double seconds = 20) {
    return Within(seconds, [&] { return !Find(part); });
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    Settle();
  }
  void MoveInto(const Seen& w) { MoveTo(w.x + w.width / 2, w.y + w.height / 2); }
  void Click(int x, int y, unsigned button = 1) {
    MoveTo(x, y);
    XTestFakeButtonEvent(d_, button, True, CurrentTime);
    XTestFakeButtonEvent(d_, button, False, CurrentTime);
    Settle();
  }
  // A key, with the modifiers held around it ("ctrl", "shift", "alt").
  void Press(KeySym key, const std::vector<KeySym>& held = {}) {
    for (KeySym m : held) XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, m), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d_, key);
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
      XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, *m), False, CurrentTime);
    Settle();
  }
  void Ctrl(KeySym key) { Press(key, {XK_Control_L}); }
  void Alt(KeySym key) { Press(key, {XK_Alt_L}); }
  // Types printable ASCII as a person would, Shift for the capitals and
  // the characters above others.
  void Type(const std::string& text) {
    for (char c : text) {
      static const std::string kShifted = "~!@#$%^&*()_+{}|:\"<>?";
      static const std::string kBase = "`1234567890-=[]\\;',./";
      const size_t shifted = kShifted.find(c);
      const char base = shifted != std::string::npos ? kBase[shifted] : c;
      KeySym sym = NoSymbol;
      if (base >= 'a' && base <= 'z') sym = XK_a + (base - 'a');
      else if (base >= 'A' && base <= 'Z') sym = XK_a + (base - 'A');
      else if (base >= '0' && base <= '9') sym = XK_0 + (base - '0');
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
    const Window root = DefaultRootWindow(d_);
    XWindowAttributes a;
    XGetWindowAttributes(d_, root, &a);
    XImage* image = XGetImage(d_, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return;
    std::vector<DWORD> rows(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        rows[static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)] =
            static_cast<DWORD>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    if (HBITMAP bitmap = CreateBitmap(a.width, a.height, 1, 32, rows.data())) {
      PlatformWriteBitmapPng(bitmap, path.c_str());
      DeleteObject(bitmap);
    }
  }

 private:
  void Settle() {
    XSync(d_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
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
  Seen Walk(Window w, const std::string& part, const std::vector<Window>& known) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, w, &a)) return Seen();
    if (w != DefaultRootWindow(d_) && a.map_state != IsViewable) return Seen();
    const bool other = std::find(known.begin(), known.end(), w) == known.end();
    if (w != DefaultRootWindow(d_) && other && !NameOf(w).empty() && NameOf(w).find(part) != std::string::npos) {
      Seen seen;
      seen.window = w;
      Window child;
      XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &seen.x, &seen.y, &child);
      seen.width = a.width;
      seen.height = a.height;
      return seen;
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
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_REFERENCE(server_.Running(), "Xvfb");
    config_.reset(new testsupport::EnvVar("XDG_CONFIG_HOME", folder_.path().c_str()));
    // Into the configuration folder the program reads.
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
    // follows the pointer, new windows placed where they ask.
    if (access("/usr/bin/twm", X_OK) == 0) {
      const std::string rc = folder_.path() + "/twmrc";
      // The virtual server has only its built-in core font.
      WriteFile(rc,
                "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\nMenuFont \"fixed\"\n"
                "IconFont \"fixed\"\nResizeFont \"fixed\"\nIconManagerFont \"fixed\"\n");
      wm_.reset(new Process({"/usr/bin/twm", "-f", rc}, {"DISPLAY=" + server_.Name()}, true));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }
  void TearDown() override {
    notepad_.reset();
    wm_.reset();
    person_.reset();
    if (d_ != nullptr) XCloseDisplay(d_);
    config_.reset();
  }
  void Start(const std::string& document) {
    notepad_.reset(new Process({TAVREL_PATH, document},
                               {"DISPLAY=" + server_.Name(), "XDG_CONFIG_HOME=" + folder_.path()}, false,
                               folder_.path() + "/tavrel.log"));
  }
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  void Picture(const std::string& step) { person_->Picture(std::string(PICTURE_FOLDER) + "/desktop-" + step + ".png"); }

  testsupport::XvfbServer server_;
  testsupport::TempFolder folder_;
  std::unique_ptr<testsupport::EnvVar> config_;
  Display* d_ = nullptr;
  std::unique_ptr<Person> person_;
  std::unique_ptr<Process> wm_, notepad_;
};

}  // namespace

// Open a document, type into it and save with Ctrl+S; replace a word
// through the replace dialog, its fields reached by click and by Tab; save
// under a new name and open the first again through the file dialog, its
// name typed into the dialog's field.
// Off until its steps hold on a machine loaded by the sanitizer build's
// parallel tests, where a step can come before the window it is meant for;
// run it with --gtest_also_run_disabled_tests.
TEST_F(Desktop, DISABLED_APersonEditsReplacesSavesAsAndOpensWithKeysAndClicks) {
  Person& p = *person_;
  WriteFile(Path("a.kql"), "abc");
  Start(Path("a.kql"));
  Person::Seen main = p.WaitFor("a.kql - Tavrel");
  ASSERT_TRUE(main) << "the main window shows";
  Picture("1-open");

  // Typing at the start of the text, and Ctrl+S.
  p.Click(main.x + main.width / 2, main.y + main.height / 2);
  p.Ctrl(XK_Home);
  p.Type("xy");
  p.Ctrl(XK_s);
  EXPECT_TRUE(Person::Within(10, [&] { return ReadFile(Path("a.kql")) == "xyabc"; })) << ReadFile(Path("a.kql"));
  Picture("2-typed");

  // The replace dialog: the word to find typed where the focus starts, the
  // replacement's field reached by Tab, Replace All by its mnemonic.
  p.Ctrl(XK_h);
  Person::Seen replace = p.WaitFor("替换");
  ASSERT_TRUE(replace) << "Ctrl+H shows the replace dialog";
  p.MoveInto(replace);
  p.Type("abc");
  p.Press(XK_Tab);
  p.Type("def");
  Picture("3-replace");
  p.Alt(XK_a);
  // A box tells the count; Enter ends it.
  Person::Seen told = p.WaitFor("", 20, {main.window, replace.window});
  ASSERT_TRUE(told) << "Replace All tells its count";
  Picture("3-told");
  p.MoveInto(told);
  p.Press(XK_Return);
  EXPECT_TRUE(Person::Within(20, [&] { return !p.Find("", {main.window, replace.window}); }));
  p.MoveInto(replace);
  p.Press(XK_Escape);
  EXPECT_TRUE(p.Gone("替换")) << "Escape closes the dialog";
  p.MoveInto(main);
  p.Ctrl(XK_s);
  EXPECT_TRUE(Person::Within(10, [&] { return ReadFile(Path("a.kql")) == "xydef"; })) << ReadFile(Path("a.kql"));
  Picture("4-replaced");

  // Save As through the menu's mnemonics, the new name typed into the file
  // dialog's field.
  p.Alt(XK_f);
  p.Press(XK_a);
  Person::Seen files = p.WaitFor("另存为");
  if (!files) files = p.WaitFor("保存", 1);
  ASSERT_TRUE(files) << "Save As shows the file dialog";
  p.MoveInto(files);
  Picture("5-save-as");
  p.Type(Path("b.kql"));
  p.Press(XK_Return);
  EXPECT_TRUE(Person::Within(10, [&] { return ReadFile(Path("b.kql")) == "xydef"; })) << ReadFile(Path("b.kql"));
  EXPECT_TRUE(p.WaitFor("b.kql - Tavrel")) << "the title names the new file";

  // Open the first file again through the dialog.
  p.MoveInto(main);
  p.Ctrl(XK_o);
  files = p.WaitFor("打开");
  ASSERT_TRUE(files) << "Ctrl+O shows the file dialog";
  p.MoveInto(files);
  p.Type(Path("a.kql"));
  p.Press(XK_Return);
  EXPECT_TRUE(p.WaitFor("a.kql - Tavrel")) << "the first file is open again";
  Picture("6-reopened");

  // The context menu by the right button, its go-to item by its mnemonic;
  // Escape ends the go-to dialog.
  main = p.WaitFor("a.kql - Tavrel");
  p.Click(main.x + main.width / 2, main.y + main.height / 2, 3);
  Picture("7-context-menu");
  p.Press(XK_g);
  Person::Seen go = p.WaitFor("定位");
  ASSERT_TRUE(go) << "the context menu's go-to shows its dialog";
  Picture("8-go-to");
  p.MoveInto(go);
  p.Press(XK_Escape);
  EXPECT_TRUE(p.Gone("定位"));

  // Print preview through the menu, ended by Escape: the main window is
  // where it was.
  p.MoveInto(main);
  p.Alt(XK_f);
  p.Press(XK_w);
  Person::Seen preview = p.WaitFor("打印预览");
  ASSERT_TRUE(preview) << "the menu's print preview shows";
  Picture("9-preview");
  p.MoveInto(preview);
  p.Press(XK_Escape);
  EXPECT_TRUE(p.Gone("打印预览"));
  const Person::Seen after = p.WaitFor("a.kql - Tavrel");
  EXPECT_EQ(after.x, main.x);
  EXPECT_EQ(after.y, main.y);
  EXPECT_EQ(after.height, main.height);
  EXPECT_TRUE(notepad_->Running());
}
