// The editor control as its container drives it: by dispatch id only, from
// a host that made it by class id and hears its events.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KesmoTesting.h"
#include "kesmo/EditHistory.h"
#include "kesmo/FindSettings.h"
#include "kesmo/KesmoCtrl.h"
#include "kesmo/RawDataBundle.h"
#include "kesmo/TextExchange.h"
#include "platform/clipboard.h"
#include "platform/connpoint.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/findfile.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/print.h"
#include "testing/Hex.h"

namespace {

// ---- Calling the control -------------------------------------------------------------------------

// A variant of type `vt` whose value `set` fills.
template <class Set>
VARIANT Make(VARTYPE vt, Set set) {
  // VariantInit leaves the variant as VT_EMPTY, and the tag is then set before `set` fills the
  // member it names. The variant owns whatever `set` allocates, such as a BSTR from the text
  // builders, and Call later frees it.
  VARIANT r;
  VariantInit(&r);
  r.vt = vt;
  set(r);
  return r;
}
// Each builder sets the tag and the union member that tag selects together, because Invoke reads
// only the member named by vt.
VARIANT I2(short v) { return Make(VT_I2, [&](VARIANT& r) { r.iVal = v; }); }
VARIANT I4(LONG v) { return Make(VT_I4, [&](VARIANT& r) { r.lVal = v; }); }
VARIANT UI4(ULONG v) { return Make(VT_UI4, [&](VARIANT& r) { r.ulVal = v; }); }
// Automation booleans are VARIANT_TRUE (all bits set) or VARIANT_FALSE, not 1 and 0. Result turns
// any non-zero boolVal back into "1".
VARIANT Bool(bool v) { return Make(VT_BOOL, [&](VARIANT& r) { r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }); }
// A BSTR from code page 936 bytes.
VARIANT Text(const std::string& ansi) {
  // The BSTR made from the code page 936 bytes belongs to the variant until Call's VariantClear
  // frees it after Invoke.
  return Make(VT_BSTR, [&](VARIANT& r) { r.bstrVal = PlatformAnsiToBstr(ansi.c_str()); });
}
VARIANT Wide(const std::u16string& text) {
  return Make(VT_BSTR, [&](VARIANT& r) {
    // SysAllocStringLen takes an explicit length, so embedded zero units survive. An empty
    // u16string gives a zero-length BSTR that is not null, which the SetUnicodeString test depends
    // on.
    r.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
  });
}
// The text tag with a null pointer. Clearing it frees nothing, and it lets the Invoke checks see
// how the control takes a text that has no buffer.
VARIANT NullText() { return Make(VT_BSTR, [](VARIANT& r) { r.bstrVal = nullptr; }); }

// The dispatch interface of a control, called the way automation calls:
// arguments given in their order, passed last first.
struct Automation {
  // This pointer is borrowed. Automation never AddRefs or Releases it; Hosted's site or Windowless
  // holds the reference.
  IDispatch* dispatch;

  // Every call goes through here. The arguments are consumed, and the BSTRs in `args` are freed
  // after Invoke whatever it returns.
  HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
               UINT* argError = nullptr, EXCEPINFO* exception = nullptr) const {
    // DISPPARAMS wants the last argument first. SaveFileAs(path, type) becomes rgvarg[0]=type and
    // rgvarg[1]=path, so a bad path reports argument index 1 and a bad type reports 0.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // The value of a put is marked by the single named argument DISPID_PROPERTYPUT. Gets and
    // methods carry no named arguments.
    DISPID named = DISPID_PROPERTYPUT;
    // An empty argument list passes a null array with a count of zero instead of a pointer into an
    // empty vector.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // Only a pure put gets the named argument. A method or a get with arguments keeps cNamedArgs
    // at zero.
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &named;
      params.cNamedArgs = 1;
    }
    // Local fallbacks give Invoke somewhere to write exception details and the bad argument's
    // index when the caller asks for neither.
    EXCEPINFO ignored{};
    UINT index = 0;
    const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, exception ? exception : &ignored,
                                        argError ? argError : &index);
    // `reversed` holds shallow copies of the same VARIANT structs. Clearing only `args` frees each
    // BSTR exactly once, and clearing both would free them twice.
    for (VARIANT& v : args) VariantClear(&v);
    // Strings Invoke wrote into the local EXCEPINFO are freed here. A caller who passed its own
    // EXCEPINFO owns those strings.
    if (exception == nullptr) {
      SysFreeString(ignored.bstrSource);
      SysFreeString(ignored.bstrDescription);
      SysFreeString(ignored.bstrHelpFile);
    }
    return hr;
  }
  // A method call with no result wanted. The arguments are moved in and freed by Call.
  HRESULT Method(DISPID id, std::vector<VARIANT> args = {}) const {
    return Call(id, DISPATCH_METHOD, std::move(args));
  }
  // The put's value is consumed by Call, so a caller must not clear or reuse the variant it
  // passed.
  HRESULT Put(DISPID id, VARIANT value) const { return Call(id, DISPATCH_PROPERTYPUT, {value}); }
  // A get or a method's result: numbers in decimal, texts as their code
  // page 936 bytes, "null" for a null text, "error" for a failed call.
  std::string Result(DISPID id, WORD flags, std::vector<VARIANT> args = {}) const {
    // The result starts empty, so on a failed call VariantClear is never reached and there is
    // nothing to free.
    VARIANT r;
    VariantInit(&r);
    // Any failed HRESULT collapses to "error", so these tests compare only the text and not which
    // failure it was.
    if (FAILED(Call(id, flags, std::move(args), &r))) return "error";
    std::string out;
    // Only the types the control's members return are spelled out. Anything else reads as "vt"
    // plus its number, for example "vt 19" for a VT_UI4 result.
    switch (r.vt) {
      case VT_I2: out = std::to_string(r.iVal); break;
      case VT_I4: out = std::to_string(r.lVal); break;
      case VT_BOOL: out = r.boolVal ? "1" : "0"; break;
      // A null BSTR is told apart from an empty one: "null" against "".
      case VT_BSTR: out = r.bstrVal == nullptr ? "null" : PlatformBstrToAnsi(r.bstrVal); break;
      default: out = "vt " + std::to_string(r.vt); break;
    }
    // This frees the returned BSTR after it has been converted to bytes.
    VariantClear(&r);
    return out;
  }
  // A property get takes no arguments, so Call sends neither a named argument nor rgvarg.
  std::string Get(DISPID id) const { return Result(id, DISPATCH_PROPERTYGET); }
  // A method's return value, read through the same formatting as a get.
  std::string Returned(DISPID id, std::vector<VARIANT> args = {}) const {
    return Result(id, DISPATCH_METHOD, std::move(args));
  }
  // GetUnicodeString's result as UTF-16; `null` tells a null string.
  std::u16string WideResult(bool* null) const {
    VARIANT r;
    VariantInit(&r);
    // GetUnicodeString is called by its id directly. EXPECT is used instead of ASSERT, so a
    // failure is recorded and the empty result is still returned.
    EXPECT_EQ(Call(69, DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BSTR);
    *null = r.bstrVal == nullptr;
    std::u16string out;
    // SysStringLen gives the length in UTF-16 units, so the copy keeps embedded zero units and
    // needs no terminator.
    if (r.bstrVal != nullptr) out.assign(reinterpret_cast<const char16_t*>(r.bstrVal), SysStringLen(r.bstrVal));
    VariantClear(&r);
    return out;
  }
};

// The dispatch ids the tests call by.
enum : DISPID {
  // Members the tests use only once, such as Paste or Redo, appear below as bare numbers and have
  // no name here.
  kHeaderInfo = 1, kFontSize = 4, kFontName = 6, kIsModified = 10, kTotalCharacters = 11, kReadOnly = 16,
  kCanUndo = 17, kCurrentRow = 20, kCurrentColumn = 21, kCurrentParagraph = 22, kCurrentChar = 23,
  kTextFileName = 24, kRawDataFileName = 25, kAnsiText = 32, kUnicodeText = 33, kHTMLText = 34,
  kVarnokMngText = 35, kVertical = 36, kOpenFile = 37, kInsertString = 39, kNew = 43, kSaveFileAs = 44,
  kCopy = 45, kDelete = 48, kUndo = 52, kSelectAll = 54, kOpenRawData = 59, kSaveRawData = 60,
  kSetFontInfo = 61, kPrintPreview = 63, kPrintFile = 64, kOpenRawData2 = 65, kSaveRawData2 = 66,
  kGetString = 67, kSetString = 68, kGetUnicodeString = 69, kSetUnicodeString = 70, kSetBackgroundColor = 71,
  kReplaceString = 72,
};

// What the host heard of the control's events.
struct Heard {
  // Each counter grows by one per event received. Tests reset textChanged to zero after their
  // setup edits so they count only the call under test.
  int beginPreview = 0, endPreview = 0, textChanged = 0;
  // This runs inside the TextChanged event after the counter has grown, letting a test call back
  // into the control or disconnect while the event is being raised.
  std::function<void()> onTextChanged;
};

PlatformEventSink* NewSink(Heard& heard) {
  // Events 1 to 3 map to the three counters, the same ids the type library test reads as
  // BeginPrintPreview, EndPrintPreview and TextChanged. The lambdas hold `heard` by reference, so
  // it must outlive every delivery.
  return PlatformEventSink::New(DIID__DKesmoEvents,
                                {{1, [&heard](const DISPPARAMS&) { ++heard.beginPreview; }},
                                 {2, [&heard](const DISPPARAMS&) { ++heard.endPreview; }},
                                 {3, [&heard](const DISPPARAMS&) {
                                    // The count grows before the callback runs, so a callback that
                                    // reads the counter sees its own event already included.
                                    ++heard.textChanged;
                                    // An empty std::function is skipped, so sinks without a
                                    // callback only count.
                                    if (heard.onTextChanged) heard.onTextChanged();
                                  }}});
}

// A control made by class id and hosted in a site with the host's sink.
struct Hosted {
  // The declaration order matters: heard comes before sink, whose lambdas point at it; sink comes
  // before host, which is given it; host comes before automation, which asks the host's site for
  // the control's dispatch.
  Heard heard;
  PlatformEventSink* sink = NewSink(heard);
  // A null stream makes a fresh control; the creation-events test instead passes a persisted form.
  Host host{nullptr, sink};
  Automation automation{host.site.GetControlDispatch()};
  // The destructor body runs before the members are destroyed, so this reference is released while
  // the host is still alive.
  ~Hosted() { sink->Release(); }
  // Lets a test write `hosted->Get(id)` instead of `hosted.automation.Get(id)`.
  const Automation* operator->() const { return &automation; }
};

// A control made by class id without a window, its events connected.
struct Windowless {
  Heard heard;
  PlatformEventSink* sink = NewSink(heard);
  // Stays null if creation fails, and the destructor then skips unadvising and releasing.
  IDispatch* dispatch = nullptr;
  DWORD cookie = 0;
  Windowless() {
    // Created in process by class id and never placed in a site, so the control has no window and
    // no view. That is the "without a view" side of the event and colour tests.
    EXPECT_EQ(CoCreateInstance(CLSID_Kesmo, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&dispatch)),
              S_OK);
    // The sink is connected directly to the control's connection point, and the cookie is kept for
    // the disconnect.
    EXPECT_EQ(PlatformConnectionAdvise(dispatch, DIID__DKesmoEvents, sink, &cookie), S_OK);
  }
  ~Windowless() {
    // Disconnecting comes before the final Release, so the control no longer holds the sink when
    // the sink reference is dropped afterwards.
    if (dispatch != nullptr) {
      PlatformConnectionUnadvise(dispatch, DIID__DKesmoEvents, cookie);
      dispatch->Release();
    }
    sink->Release();
  }
  // Built with a null pointer because `dispatch` is only filled in the constructor body. The
  // operator below copies the pointer in before each use.
  Automation automation{nullptr};
  const Automation* operator->() {
    // This refresh on every call keeps the borrowed pointer equal to the one CoCreateInstance
    // filled.
    automation.dispatch = dispatch;
    return &automation;
  }
};

using testsupport::Hex;

// A path that names something, not a folder, which no one can open: a
// socket (the open fails even for the superuser).
void MakeSocket(const std::string& path) {
  // Binding a Unix socket leaves a filesystem node at `path`. An open of that node fails, while
  // the name still exists.
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict bound leaves room for the terminator strcpy writes, since sun_path is a fixed
  // array.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor leaves the bound name on disk, and that name is what the tests open.
  close(s);
}

// The files of the process's private temporary folder with `prefix`.
std::vector<std::string> PrivateFiles(const std::string& prefix) {
  char folder[MAX_PATH];
  // The temp folder path ends with a separator, so the pattern below is the folder, then the
  // prefix, then a wildcard.
  GetTempPathA(sizeof folder, folder);
  std::vector<std::string> found;
  WIN32_FIND_DATAA data;
  const std::string pattern = std::string(folder) + prefix + "*";
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  // No match returns an empty list, the state the "nothing left behind" checks compare against.
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    // Only bare file names are collected, in the order the search gives them, so two lists are
    // equal only when the same files are found in the same order.
    found.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

class KesmoAutomation : public KesmoTest {
 protected:
  // The clipboard is reset on the way in and the way out, so text one test puts there never
  // reaches a Paste in another.
  void SetUp() override {
    KesmoTest::SetUp();
    PlatformResetClipboard();
  }
  void TearDown() override {
    PlatformResetClipboard();
    KesmoTest::TearDown();
  }
  // The clipboard holding `text` as CF_TEXT.
  static void Clip(const std::string& text) {
    // ASSERT in a void helper returns from the helper only. The test goes on with whatever the
    // clipboard already held.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Clipboard data must be a movable global block. The extra byte carries the terminator CF_TEXT
    // needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // After SetClipboardData the system owns the block, so it is not freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
};

// ---- The properties ------------------------------------------------------------------------------

TEST_F(KesmoAutomation, EveryPropertyBeforeTheWindowAfterCreationAfterAPutAndAfterAFailedOpen) {
  // Each case is read four ways: on a windowless control, on a freshly hosted one, after a put of
  // `value`, and after an OpenFile of a path that cannot be opened.
  const std::string named = Path("named.kql");
  const std::string unopenable = Path("sock");
  // A socket node, which exists but cannot be opened, so OpenFile reaches its failure path.
  MakeSocket(unopenable);
  struct Case {
    DISPID id;
    std::function<VARIANT()> value;  // what is put
    const char* before;              // no window yet
    const char* created;             // a fresh control in its site
    std::string put;                 // read back after the put
    std::string failedOpen;          // after an OpenFile that failed
  } cases[] = {
      {1, [] { return Text("H"); }, "", "", "H", "H"},
      {2, [] { return Text("a;b"); }, "", "", "a;b", "a;b"},
      {3, [] { return Text("me"); }, "", "", "me", "me"},
      {4, [] { return I2(20); }, "14", "14", "20", "20"},
      {5, [] { return I2(3); }, "0", "0", "3", "3"},
      {6, [] { return Text("Other"); }, "", "Ulvar Plain", "Other", "Other"},
      {7, [] { return Bool(true); }, "0", "0", "1", "1"},
      {8, [] { return Bool(true); }, "0", "0", "1", "1"},
      {9, [] { return Bool(true); }, "0", "0", "0", "0"},
      {10, [] { return Bool(true); }, "0", "0", "1", "0"},
      {11, [] { return I4(5); }, "0", "0", "0", "0"},
      {12, [] { return I4(5); }, "0", "0", "0", "0"},
      {13, [] { return I4(5); }, "0", "0", "0", "0"},
      {14, [] { return I4(5); }, "0", "0", "0", "0"},
      {15, [] { return I4(5); }, "0", "0", "0", "0"},
      {16, [] { return I2(-1); }, "0", "0", "1", "1"},  // any non-zero value is true
      {17, [] { return Bool(true); }, "0", "0", "0", "0"},
      {18, [] { return Bool(true); }, "0", "0", "0", "0"},
      {19, [] { return Bool(true); }, "0", "0", "0", "0"},
      {20, [] { return I4(9); }, "0", "1", "1", "1"},
      {21, [] { return I4(9); }, "0", "1", "1", "1"},
      {22, [] { return I4(9); }, "0", "1", "1", "1"},
      {23, [] { return I4(9); }, "0", "1", "1", "1"},
      {24, [&] { return Text(named); }, "", "", named, ""},
      {25, [] { return Text("r.bdl"); }, "", "", "r.bdl", "r.bdl"},
      {26, [] { return I4(5); }, "0", "0", "0", "0"},
      {27, [] { return I2(7); }, "0", "0", "7", "7"},
      {28, [] { return I2(7); }, "0", "0", "7", "7"},
      {29, [] { return I2(7); }, "0", "0", "7", "7"},
      {30, [] { return I2(7); }, "0", "0", "7", "7"},
      {31, [] { return Bool(false); }, "1", "1", "0", "0"},
      {32, [] { return Text("abc"); }, "", "", "abc", ""},
      {33, [] { return Text("ignored"); }, "", "", "", ""},
      {34, [] { return Text("abc"); }, "", "", "abc", ""},
      {35, [] { return Text("abc"); }, "", "", "abc", ""},
      {36, [] { return Bool(false); }, "1", "1", "0", "0"},
  };
  // The rows cover ids 1 to 36 in order, and adding or dropping a row breaks this count.
  ASSERT_EQ(sizeof cases / sizeof cases[0], 36u);
  for (const Case& c : cases) {
    SCOPED_TRACE("property " + std::to_string(c.id));
    {
      // The windowless control lives in its own scope, so it is gone before the hosted one is
      // made.
      Windowless bare;
      EXPECT_EQ(bare->Get(c.id), c.before);
    }
    // The failed open shows a message box, which the script answers without stopping the test.
    PlatformScriptedMessageBoxes boxes;
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    EXPECT_EQ(hosted->Get(c.id), c.created);
    // For read-only statistics such as ids 11 to 15 the put still succeeds but the value stays
    // "0". Row 16 puts I2(-1) and reads back "1".
    ASSERT_EQ(hosted->Put(c.id, c.value()), S_OK);
    EXPECT_EQ(hosted->Get(c.id), c.put);
    // A clean text lets OpenFile go straight to the open without asking whether to save the
    // current text first.
    hosted->Put(kIsModified, Bool(false));
    // The failed open still returns S_OK, and the failure shows only in the values read next. Row
    // 24 reads "" because the shown text is then untitled, and row 10 drops from "1" to "0".
    ASSERT_EQ(hosted->Method(kOpenFile, {Text(unopenable)}), S_OK);
    EXPECT_EQ(hosted->Get(c.id), c.failedOpen);
  }
}

TEST_F(KesmoAutomation, StatisticsAndTheCaretCountFromOne) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  // The text is a, b, a paragraph break, c, and one double-byte character, with the caret left at
  // the end.
  ASSERT_EQ(hosted->Method(kSetString, {Text("ab\r\nc" + Gbk("蒙"))}), S_OK);
  // Counting: a, b, the break, c and the last character make 5, with the two-byte character
  // counted once.
  EXPECT_EQ(hosted->Get(kTotalCharacters), "5") << "the paragraph break is one";
  // The caret sits after the second paragraph's two characters. Paragraph, row and column count
  // from one, so it reads paragraph 2, character 3, row 2, column 3.
  EXPECT_EQ(hosted->Get(kCurrentParagraph), "2");
  EXPECT_EQ(hosted->Get(kCurrentChar), "3");
  EXPECT_EQ(hosted->Get(kCurrentRow), "2");
  EXPECT_EQ(hosted->Get(kCurrentColumn), "3");
  // Read twice: the record is filled afresh, never added to.
  EXPECT_EQ(hosted->Get(kTotalCharacters), "5");
}

TEST_F(KesmoAutomation, FontSettingsFromInsideLeaveTheStoredValues) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  // SetFontInfo takes face, size and the forced-ligature flag in that order.
  ASSERT_EQ(hosted->Method(kSetFontInfo, {Text("Other"), I2(30), Bool(true)}), S_OK);
  // The FontName and FontSize properties keep their defaults from the property table, so changing
  // the font from inside does not write them.
  EXPECT_EQ(hosted->Get(kFontName), "Ulvar Plain");
  EXPECT_EQ(hosted->Get(kFontSize), "14");
}

TEST_F(KesmoAutomation, TheUnicodeTextPropertyInsertsItsNoticeBothWays) {
  const std::string notice = Gbk(
      "对不起，该属性正在完善之中，如果给您带来不便，敬请原谅。\n如果要使用UNICODE编码的接口，\n"
      "请使用 [ GetUnicodeString / SetUnicodeString ] 方法，\n而非该 [ UnicodeText ] 属性。");
  // Each line feed became a paragraph break, which the text gives back as
  // CR LF.
  std::string shown = notice;
  // A CR goes before each LF. Searching on from at + 2 skips both the inserted CR and the LF just
  // found; for example "a\nb" becomes "a\r\nb" and the next search starts at index 3.
  for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + 2)) shown.insert(at, "\r");
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  // The get itself answers "" but puts the notice into the text and raises one TextChanged.
  EXPECT_EQ(hosted->Get(kUnicodeText), "");
  EXPECT_EQ(hosted.heard.textChanged, 1);
  EXPECT_EQ(hosted->Returned(kGetString), shown);
  // The put ignores its value and inserts the notice a second time, so the text holds it twice.
  EXPECT_EQ(hosted->Put(kUnicodeText, Text("ignored")), S_OK);
  EXPECT_EQ(hosted->Returned(kGetString), shown + shown);
  EXPECT_EQ(hosted.heard.textChanged, 2);
}

TEST_F(KesmoAutomation, TextFileNameEmptyMakesTheTextUntitled) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  const std::string path = Path("a.kql");
  // Setting the name only renames the text; nothing is read from that path.
  hosted->Put(kTextFileName, Text(path));
  EXPECT_EQ(hosted->Get(kTextFileName), path);
  // An empty name makes the text untitled, and SaveRawData2 then has no document to pack and
  // answers "0".
  hosted->Put(kTextFileName, Text(""));
  EXPECT_EQ(hosted->Get(kTextFileName), "");
  // An untitled text saves nowhere: no bundle.
  EXPECT_EQ(hosted->Returned(kSaveRawData2, {Text(Path("b.bdl"))}), "0");
}

// ---- Events ------------------------------------------------------------------------------------

TEST_F(KesmoAutomation, TextChangedForEveryMethodAndSetterWithAndWithoutAView) {
  const std::string file = Path("other.kql");
  // A real file, so the "OpenFile of a file" case has something to open.
  std::ofstream(file) << "xyz";
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::function<std::vector<VARIANT>()> args;
    // These are the TextChanged counts expected from one call with a hosted view and without one.
    // For example Paste raises 2 and 1, while SetString raises 1 and 0.
    int withView, withoutView;
  } cases[] = {
      {"InsertString", kInsertString, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 1},
      {"AppendString", 40, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 1},
      {"SetString", kSetString, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 0},
      {"SetUnicodeString", kSetUnicodeString, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Wide(u"q")}; }, 1,
       0},
      {"VarnokMngText", kVarnokMngText, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 1},
      {"HTMLText", kHTMLText, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 1},
      {"AnsiText", kAnsiText, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 0},
      {"UnicodeText", kUnicodeText, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Text("q")}; }, 1, 0},
      {"Paste", 46, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 2, 1},
      {"Cut", 47, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 2, 1},
      {"Delete", kDelete, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 1, 0},
      {"ClearContent", 58, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 1, 0},
      {"Undo", kUndo, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 2, 1},
      {"Redo", 53, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 2, 1},
      {"Replace", 50, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 2, 1},
      {"Copy", kCopy, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 0, 0},
      {"ReplaceString", kReplaceString, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Text("a")}; }, 0, 0},
      {"ToggleUnderline", 57, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 0, 0},
      {"SetFontInfo", kSetFontInfo, DISPATCH_METHOD,
       [] { return std::vector<VARIANT>{Text("Ulvar Plain"), I2(20), Bool(false)}; }, 0, 0},
      {"SelectAll", kSelectAll, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 0, 0},
      {"FindNext", 55, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 0, 0},
      {"Vertical", kVertical, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Bool(false)}; }, 0, 0},
      {"ReadOnly", kReadOnly, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Bool(true)}; }, 0, 0},
      {"HeaderInfo", kHeaderInfo, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Text("h")}; }, 0, 0},
      {"IsModified", kIsModified, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Bool(true)}; }, 0, 0},
      {"OpenFile of a file", kOpenFile, DISPATCH_METHOD, [&] { return std::vector<VARIANT>{Text(file)}; }, 0, 0},
      {"New", kNew, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes and dialogs are scripted for both halves of each case, since some members ask a
    // question or open a dialog.
    PlatformScriptedMessageBoxes boxes;
    PlatformScriptedDialogs dialogs;
    {
      Hosted hosted;
      ASSERT_TRUE(hosted.host.ok);
      // A text "abc", all of it selected, something to undo, text on the
      // clipboard; the question before a replaced text answered No.
      hosted->Method(kInsertString, {Text("abc")});
      hosted->Method(kSelectAll);
      Clip("xy");
      // IDNO is the scripted answer to the question before a replaced text, so OpenFile and
      // similar members go on without saving.
      boxes.Answer(IDNO);
      // The setup edits raised their own events, so the count restarts here and measures only the
      // call under test.
      hosted.heard.textChanged = 0;
      EXPECT_EQ(hosted->Call(c.id, c.flags, c.args()), S_OK);
      EXPECT_EQ(hosted.heard.textChanged, c.withView) << "with a view";
    }
    // A new windowless control takes the same call with fresh arguments, because Call freed the
    // earlier ones.
    Windowless bare;
    EXPECT_EQ(bare->Call(c.id, c.flags, c.args()), S_OK);
    EXPECT_EQ(bare.heard.textChanged, c.withoutView) << "without a view";
  }
}

TEST_F(KesmoAutomation, OnAReadOnlyTextUndoAndRedoRaiseTextChangedOnceFromTheMethod) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  hosted->Method(kInsertString, {Text("abc")});
  // With the text read-only, undo and redo still each raise exactly one event and leave "abc"
  // unchanged.
  hosted->Put(kReadOnly, Bool(true));
  for (DISPID id : {DISPID{kUndo}, DISPID{53}}) {
    SCOPED_TRACE(id);
    hosted.heard.textChanged = 0;
    EXPECT_EQ(hosted->Method(id), S_OK);
    EXPECT_EQ(hosted.heard.textChanged, 1);
  }
  EXPECT_EQ(hosted->Returned(kGetString), "abc");
}

TEST_F(KesmoAutomation, CreationsEventsReachTheHostsSink) {
  // A form whose persisted texts fill the new text: each raises TextChanged
  // while the control starts, which the host's sink hears.
  auto counted = [](const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; };
  // The DWORD's bytes are taken in memory order, which is little-endian on the platforms this runs
  // on.
  auto le32 = [](DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // This is the persisted form the host loads from. It carries four counted texts, H, empty, A and
  // M, whose non-empty parts make up the expected "HAM".
  const std::string stream = le32(0) + le32(0x00010000) + le32(5556) + le32(1905) + le32(0) + "\x01" +
                             counted("H") + counted("") + counted("A") + counted("M") + "\x01";
  Heard heard;
  PlatformEventSink* sink = NewSink(heard);
  {
    // The host is given the stream to load from and the sink to connect, so events raised while
    // loading reach `heard`.
    Host host(&stream, sink);
    ASSERT_TRUE(host.ok);
    // Three events arrive, one for each non-empty persisted text, and all before the test could
    // call anything.
    EXPECT_EQ(heard.textChanged, 3);
    Automation automation{host.site.GetControlDispatch()};
    EXPECT_EQ(automation.Returned(kGetString), "HAM");
  }
  // The site's connection went with its window: nothing more arrives.
  EXPECT_EQ(heard.textChanged, 3);
  // The sink outlives the host and is released only after the last check.
  sink->Release();
}

TEST_F(KesmoAutomation, TheKeyboardFiltersCharactersRaiseTextChanged) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  CWnd* window = hosted.host.site.GetHostedWindow();
  for (UINT message : {WM_CHAR, WM_IME_CHAR}) {
    // One plain character and one IME character, each sent through the control's
    // PreTranslateMessage the way the message loop would.
    MSG msg{window->GetSafeHwnd(), message, message == WM_CHAR ? 'q' : 0xC3C9u, 0, 0, {0, 0}, 0};
    window->PreTranslateMessage(&msg);
  }
  // Each filtered character raises one TextChanged, so the two messages make 2.
  EXPECT_EQ(hosted.heard.textChanged, 2);
}

TEST_F(KesmoAutomation, OpenFileOfAModifiedTextAsksAndRaisesNothing) {
  const std::string file = Path("other.kql");
  std::ofstream(file) << "xyz";
  for (int answer : {IDNO, IDCANCEL}) {
    SCOPED_TRACE(answer);
    PlatformScriptedMessageBoxes boxes;
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    hosted->Method(kInsertString, {Text("ab")});
    hosted.heard.textChanged = 0;
    // The answer is scripted after the edit, so it goes to the save question OpenFile asks over
    // the modified text.
    boxes.Answer(answer);
    EXPECT_EQ(hosted->Method(kOpenFile, {Text(file)}), S_OK);
    EXPECT_EQ(boxes.m_boxes.size(), 1u);
    // IDNO discards the edit and opens the file; IDCANCEL keeps "ab". In both cases exactly one
    // box is shown.
    EXPECT_EQ(hosted->Returned(kGetString), answer == IDNO ? "xyz" : "ab");
    // Neither answer raises TextChanged, even when the text is replaced by the file's.
    EXPECT_EQ(hosted.heard.textChanged, 0);
  }
}

TEST_F(KesmoAutomation, PrintPreviewBeginsOnlyWhenThePreviewStartsAndEndsThroughTheView) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  EXPECT_EQ(hosted->Method(kPrintPreview), S_OK);
  // With an empty text the preview does not start, so BeginPrintPreview is not raised even though
  // the call succeeds.
  EXPECT_EQ(hosted.heard.beginPreview, 0) << "an empty text has no preview";
  hosted->Method(kSetString, {Text("abc")});
  EXPECT_EQ(hosted->Method(kPrintPreview), S_OK);
  EXPECT_EQ(hosted.heard.beginPreview, 1);
  EXPECT_EQ(hosted.heard.endPreview, 0);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(hosted.heard.endPreview, 1);
  Windowless bare;
  // A control with no view raises no preview events.
  EXPECT_EQ(bare->Method(kPrintPreview), S_OK);
  EXPECT_EQ(bare.heard.beginPreview, 0);
}

TEST_F(KesmoAutomation, EditingMethodsRepaintTheControlAtOnce) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  // The hosted window is the control object itself, which exposes PaintCount.
  auto* control = dynamic_cast<CKesmoCtrl*>(hosted.host.site.GetHostedWindow());
  ASSERT_NE(control, nullptr);
  struct Case {
    DISPID id;
    bool repaints;
  } cases[] = {{46, true}, {47, true}, {kDelete, true}, {50, true}, {58, true}, {kCopy, false}, {kUndo, false}};
  PlatformScriptedDialogs dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int before = control->PaintCount();
    hosted->Method(c.id);
    // Only growth in PaintCount counts, since other paints may happen too.
    EXPECT_EQ(control->PaintCount() > before, c.repaints);
  }
}

TEST_F(KesmoAutomation, SinksMayLeaveOrCallBackWhileAnEventIsRaised) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  // A second sink that reads the text and then disconnects itself.
  Heard second;
  // A second sink on the same hosted control, next to the host's own.
  PlatformEventSink* other = NewSink(second);
  DWORD cookie = 0;
  IDispatch* dispatch = hosted.host.site.GetControlDispatch();
  ASSERT_EQ(PlatformConnectionAdvise(dispatch, DIID__DKesmoEvents, other, &cookie), S_OK);
  std::string seen;
  // The callback reads the text during the event and then disconnects its own cookie before the
  // event has finished.
  second.onTextChanged = [&] {
    seen = hosted->Returned(kGetString);
    PlatformConnectionUnadvise(dispatch, DIID__DKesmoEvents, cookie);
  };
  hosted->Method(kInsertString, {Text("ab")});
  hosted->Method(kInsertString, {Text("c")});
  // The first insert's event already sees "ab", so the text is changed before TextChanged is
  // raised.
  EXPECT_EQ(seen, "ab");
  // Having left during the first event, the second sink hears none of the second insert.
  EXPECT_EQ(second.textChanged, 1);
  EXPECT_EQ(hosted.heard.textChanged, 2);
  // Unadvising again fails with no connection, which shows the in-event unadvise took effect.
  EXPECT_EQ(PlatformConnectionUnadvise(dispatch, DIID__DKesmoEvents, cookie), CONNECT_E_NOCONNECTION);
  other->Release();

  // A sink of another interface cannot connect.
  PlatformEventSink* stranger = PlatformEventSink::New(DIID__DKesmo, {});
  DWORD strangerCookie = 0;
  EXPECT_EQ(PlatformConnectionAdvise(dispatch, DIID__DKesmoEvents, stranger, &strangerCookie),
            CONNECT_E_CANNOTCONNECT);
  stranger->Release();
}

// ---- Invoke's checks ---------------------------------------------------------------------------

TEST_F(KesmoAutomation, InvokeRefusesWhatDoesNotFitTheMember) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::function<std::vector<VARIANT>()> args;
    HRESULT expected;
    // Invoke's reported index runs in rgvarg order, last argument first. Only mismatch rows check
    // it.
    UINT argError;  // checked for DISP_E_TYPEMISMATCH
  } cases[] = {
      {"unknown id", 73, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, DISP_E_MEMBERNOTFOUND, 0},
      {"id 0", 0, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, DISP_E_MEMBERNOTFOUND, 0},
      {"too few", kSaveFileAs, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Text("x")}; },
       DISP_E_BADPARAMCOUNT, 0},
      {"too many", kCopy, DISPATCH_METHOD, [] { return std::vector<VARIANT>{I2(1)}; }, DISP_E_BADPARAMCOUNT, 0},
      {"ReplaceString with four", kReplaceString, DISPATCH_METHOD,
       [] { return std::vector<VARIANT>{Text("a"), Text("b"), Bool(false), Text("c")}; }, DISP_E_BADPARAMCOUNT, 0},
      {"a text for a short", kSaveFileAs, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Text("x"), Text("y")}; },
       DISP_E_TYPEMISMATCH, 0},
      {"a short out of range", kSaveFileAs, DISPATCH_METHOD,
       [] { return std::vector<VARIANT>{Text("x"), I4(70000)}; }, DISP_E_TYPEMISMATCH, 0},
      {"a number for a text", kSaveFileAs, DISPATCH_METHOD, [] { return std::vector<VARIANT>{I2(1), I2(0)}; },
       DISP_E_TYPEMISMATCH, 1},
      {"a negative colour", kSetBackgroundColor, DISPATCH_METHOD, [] { return std::vector<VARIANT>{I4(-1)}; },
       DISP_E_TYPEMISMATCH, 0},
      {"a number for a BOOL property", kReadOnly, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{I4(2)}; },
       S_OK, 0},
      {"a null text", kInsertString, DISPATCH_METHOD, [] { return std::vector<VARIANT>{NullText()}; }, S_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 99 is a sentinel, so a check can tell whether Invoke wrote the index at all.
    UINT argError = 99;
    EXPECT_EQ(hosted->Call(c.id, c.flags, c.args(), nullptr, &argError), c.expected);
    if (c.expected == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argError, c.argError);
    }
  }
  // The I4(2) put on ReadOnly was accepted and reads back as "1".
  EXPECT_EQ(hosted->Get(kReadOnly), "1");
  // The null text was accepted and inserted nothing, so the text is still empty.
  EXPECT_EQ(hosted->Returned(kGetString), "");

  // Names give the same ids.
  std::u16string name = u"replacestring";
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(&name[0])};
  DISPID id = 0;
  EXPECT_EQ(hosted.automation.dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, kReplaceString);
}

TEST_F(KesmoAutomation, ReplaceStringTakesItsOptionalReplacement) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  hosted->Method(kSetString, {Text("abab")});
  // Every "a" becomes "x", turning "abab" into "xbxb".
  EXPECT_EQ(hosted->Method(kReplaceString, {Text("a"), Text("x")}), S_OK);
  EXPECT_EQ(hosted->Returned(kGetString), "xbxb");
  // Without the replacement the shared one (empty here) is used: removal.
  EXPECT_EQ(hosted->Method(kReplaceString, {Text("b")}), S_OK);
  EXPECT_EQ(hosted->Returned(kGetString), "xx");
  // ReplaceString raises no TextChanged of its own, so the only event is SetString's.
  EXPECT_EQ(hosted.heard.textChanged, 1) << "only SetString's";
  // The call's replacement leaves the shared one as it was.
  g_FindSettings.SetReplaceText("Q");
  EXPECT_EQ(hosted->Method(kReplaceString, {Text("x"), Text("y")}), S_OK);
  EXPECT_EQ(hosted->Returned(kGetString), "yy");
  // The call's "y" was used but not stored in the shared settings.
  EXPECT_EQ(g_FindSettings.GetReplaceText(), "Q");
  // The shared setting is global, so it is put back to empty for later tests.
  g_FindSettings.SetReplaceText("");
}

// ReplaceString answers how many occurrences it replaced, and shows that
// count (or that there was none) unless the caller says it reports itself.
TEST_F(KesmoAutomation, ReplaceStringAnswersItsCountAndReportsUnlessToldNot) {
  PlatformScriptedMessageBoxes boxes;
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  // The rows run in order on the same text: "ababa" becomes "xbxbx" (3), then "ybyby" (3), then
  // "yyy" (2 removed), after which "b" is found 0 times.
  hosted->Method(kSetString, {Text("ababa")});
  struct Case {
    const char* what;
    std::function<std::vector<VARIANT>()> args;
    const char* answer;
    const char* message;  // null: none
  } cases[] = {
      {"reported", [] { return std::vector<VARIANT>{Text("a"), Text("x")}; }, "3", "一共完成了 3 处替换！"},
      {"told to report", [] { return std::vector<VARIANT>{Text("x"), Text("y"), Bool(true)}; }, "3",
       "一共完成了 3 处替换！"},
      {"quiet", [] { return std::vector<VARIANT>{Text("b"), Text(""), Bool(false)}; }, "2", nullptr},
      {"none found", [] { return std::vector<VARIANT>{Text("b")}; }, "0", "找不到匹配的字符串！"},
      {"none found, quiet", [] { return std::vector<VARIANT>{Text("b"), Text(""), Bool(false)}; }, "0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The box list is cleared per row, so each row sees only its own message.
    boxes.m_boxes.clear();
    EXPECT_EQ(hosted->Returned(kReplaceString, c.args()), c.answer);
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.m_boxes.empty());
    } else {
      ASSERT_EQ(boxes.m_boxes.size(), 1u);
      // Messages are compared as code page 936 bytes.
      EXPECT_EQ(boxes.m_boxes[0].text, Gbk(c.message));
    }
  }
  EXPECT_EQ(hosted->Returned(kGetString), "yyy");
  // Nothing looked for: a read-only text (a beep), and a control without
  // its view.
  boxes.m_boxes.clear();
  hosted->Put(kReadOnly, Bool(true));
  // On a read-only text nothing is searched for: the answer is -1, the text stays "yyy", and the
  // control beeps instead of showing a box.
  EXPECT_EQ(hosted->Returned(kReplaceString, {Text("y"), Text("")}), "-1");
  EXPECT_EQ(hosted->Returned(kGetString), "yyy");
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  Windowless bare;
  VARIANT r;
  VariantInit(&r);
  // The raw variant is read here so the VT_I4 type of the -1 is checked, not just its decimal
  // text.
  EXPECT_EQ(bare->Call(kReplaceString, DISPATCH_METHOD, {Text("y")}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, -1);
  EXPECT_TRUE(boxes.m_boxes.empty());
}

// ---- The type library ---------------------------------------------------------------------------

TEST_F(KesmoAutomation, TheTypeLibraryDescribesWhatInvokeAnswers) {
  // The server is registered so the control can hand out its type information.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(hosted.automation.dispatch->GetTypeInfo(0, 0, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // The dispatch interface describes 72 functions, matching ids 1 to 72.
  EXPECT_EQ(attr->cFuncs, 72);
  info->ReleaseTypeAttr(attr);
  struct Case {
    MEMBERID id;
    const char* name;
    std::vector<std::string> params;
    std::vector<USHORT> flags;
  } cases[] = {
      {1, "HeaderInfo", {}, {}},
      {36, "Vertical", {}, {}},
      {37, "OpenFile", {"path"}, {PARAMFLAG_NONE}},
      {44, "SaveFileAs", {"path", "fileType"}, {PARAMFLAG_NONE, PARAMFLAG_NONE}},
      {61, "SetFontInfo", {"face", "size", "forcedLigature"}, {PARAMFLAG_NONE, PARAMFLAG_NONE, PARAMFLAG_NONE}},
      {72, "ReplaceString", {"text", "replacement", "report"}, {PARAMFLAG_NONE, PARAMFLAG_FOPT, PARAMFLAG_FOPT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four slots fit the widest row, ReplaceString's name plus its three parameters.
    BSTR names[4] = {};
    UINT count = 0;
    ASSERT_EQ(info->GetNames(c.id, names, 4, &count), S_OK);
    // GetNames gives the member name first, then one name per parameter.
    ASSERT_EQ(count, 1 + c.params.size());
    EXPECT_EQ(PlatformBstrToAnsi(names[0]), c.name);
    for (size_t i = 0; i < c.params.size(); ++i) {
      EXPECT_EQ(PlatformBstrToAnsi(names[i + 1]), c.params[i]);
      USHORT flags = 99;
      EXPECT_EQ(info->GetParamFlags(c.id, static_cast<UINT>(i), &flags), S_OK);
      // Only ReplaceString's replacement and report are marked optional, matching the calls that
      // leave them out.
      EXPECT_EQ(flags, c.flags[i]);
    }
    for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
    USHORT flags = 0;
    // Asking for one past the last parameter must fail with element not found.
    EXPECT_EQ(info->GetParamFlags(c.id, static_cast<UINT>(c.params.size()), &flags), TYPE_E_ELEMENTNOTFOUND);
  }
  // Every member's id is its position, and its name the one Invoke knows.
  for (UINT i = 0; i < 72; ++i) {
    MEMBERID id = 0;
    ASSERT_EQ(info->GetMemberId(i, &id), S_OK);
    EXPECT_EQ(id, static_cast<MEMBERID>(i + 1));
  }
  BSTR help = nullptr;
  // MEMBERID_NIL asks for the interface's own help text rather than a member's.
  EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(PlatformBstrToAnsi(help), "Dispatch interface for Kesmo Control");
  SysFreeString(help);

  ITypeLib* library = nullptr;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
  ITypeInfo* events = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(DIID__DKesmoEvents, &events), S_OK);
  const char* eventNames[] = {"BeginPrintPreview", "EndPrintPreview", "TextChanged"};
  // Event ids 1 to 3 carry the names that line up with the counters NewSink wires.
  for (MEMBERID id = 1; id <= 3; ++id) {
    BSTR name = nullptr;
    EXPECT_EQ(events->GetDocumentation(id, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(PlatformBstrToAnsi(name), eventNames[id - 1]);
    SysFreeString(name);
  }
  events->Release();
  library->Release();
  info->Release();
}

// ---- Saving as a file ------------------------------------------------------------------------------

TEST_F(KesmoAutomation, SaveFileAsWritesEachTypeByteForByte) {
  const std::string mng = "\x0E\xFC\x01\xFF\x01\x21\x20\x18\x40\x0F";  // one Mongolian letter
  struct Case {
    const char* what;
    std::string text;  // the Tessin text
    short type;
    bool written;
  } cases[] = {
      {"Tessin", "a" + Gbk("中"), 0, true},
      {"UCS", "a" + Gbk("中"), 1, true},
      {"Unicode", "a" + Gbk("中"), 2, true},
      {"UCS, empty", "", 1, true},
      {"Unicode, empty", "", 2, true},
      {"Unicode, Mongolian", mng, 2, true},
      {"type 3", "a", 3, false},
      {"type -1", "a", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    hosted->Method(kSetString, {Text(c.text)});
    hosted->Put(kIsModified, Bool(true));
    // Each case gets its own file: the type, then "e" for an empty text and "m" for the escape.
    // For example type 2 with the escape writes "out-2m".
    const std::string path = Path(std::string("out-") + std::to_string(c.type) + (c.text.empty() ? "e" : "") +
                                  (c.text == mng ? "m" : ""));
    bool null = false;
    // The control's own UTF-16 text, read before the save, is what the UCS and Unicode files must
    // hold.
    const std::u16string wide = hosted->WideResult(&null);
    EXPECT_EQ(hosted->Method(kSaveFileAs, {Text(path), I2(c.type)}), S_OK);
    // Types 3 and -1 write no file and leave the text modified.
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.written);
    if (!c.written) {
      EXPECT_EQ(hosted->Get(kIsModified), "1");
      continue;
    }
    const std::string bytes = ReadFile(path);
    if (c.type == 0) {
      EXPECT_EQ(bytes, c.text);
    } else {
      // UCS and Unicode files start with FF FE, followed by each UTF-16 unit low byte first.
      std::string expected = "\xFF\xFE";
      for (char16_t u : wide) {
        expected += static_cast<char>(u & 0xFF);
        expected += static_cast<char>(u >> 8);
      }
      EXPECT_EQ(Hex(bytes), Hex(expected));
      if (c.text == "a" + Gbk("中")) {
        // "a" is 0061 and gives 61 00; the CJK character is 4E2D and gives 2D 4E.
        EXPECT_EQ(Hex(bytes), "FF FE 61 00 2D 4E");
      }
    }
    // A successful save clears the modified flag and takes the new path as the text's name.
    EXPECT_EQ(hosted->Get(kIsModified), "0");
    EXPECT_EQ(hosted->Get(kTextFileName), path);
  }
}

TEST_F(KesmoAutomation, AFailedSaveReportsAndKeepsTheOldFile) {
  const std::string old = Path("old.txt");
  std::ofstream(old) << "old text";
  const std::string locked = Path("locked.txt");
  std::ofstream(locked) << "old text";
  // Mode 0444 makes the file unwritable, so saving over it must fail.
  chmod(locked.c_str(), 0444);
  struct Case {
    const char* what;
    std::string path;
    short type;
    std::string message;
  } cases[] = {
      {"a read-only file, UCS", locked, 1, ""},
      {"a read-only file, Unicode", locked, 2, ""},
      {"a folder that is not there", Path("missing/x.txt"), 1, ""},
      {"an empty path, Unicode", "", 2, Gbk("无效的文件名。")},
      {"an empty path, Tessin", "", 0, Gbk("无效的文件名。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformScriptedMessageBoxes boxes;
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    hosted->Method(kSetString, {Text("new")});
    hosted->Put(kTextFileName, Text(old));
    EXPECT_EQ(hosted->Method(kSaveFileAs, {Text(c.path), I2(c.type)}), S_OK);
    ASSERT_EQ(boxes.m_boxes.size(), 1u) << "reported";
    // Only the empty-path rows check the wording. The others check only that one box was shown.
    if (!c.message.empty()) {
      EXPECT_EQ(boxes.m_boxes[0].text, c.message);
    }
    // A failed save leaves the text modified, keeps its old name, and leaves both files on disk
    // untouched.
    EXPECT_EQ(hosted->Get(kIsModified), "1");
    EXPECT_EQ(hosted->Get(kTextFileName), old);
    EXPECT_EQ(ReadFile(old), "old text");
    EXPECT_EQ(ReadFile(locked), "old text");
  }

  // A write that fails part way: the save-failed report, the old file as it was.
  PlatformScriptedMessageBoxes boxes;
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  hosted->Method(kSetString, {Text("new")});
  // A failure of a coming file write is armed, so the save breaks part way through writing. Zero
  // disarms it straight after the call.
  PlatformFailNthNextFileWrite(1);
  EXPECT_EQ(hosted->Method(kSaveFileAs, {Text(old), I2(2)}), S_OK);
  PlatformFailNthNextFileWrite(0);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  // The old file keeps its bytes even though the new content had begun to be written.
  EXPECT_EQ(ReadFile(old), "old text");
  EXPECT_EQ(hosted->Get(kIsModified), "1");
}

// ---- Opening ------------------------------------------------------------------------------------

TEST_F(KesmoAutomation, AFailedOpenLeavesTheControlOnTheTextItShows) {
  const std::string unopenable = Path("sock");
  MakeSocket(unopenable);
  PlatformScriptedMessageBoxes boxes;
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  hosted->Method(kSetString, {Text("abc")});
  hosted->Put(kIsModified, Bool(false));
  // The open fails on the socket yet the call still returns S_OK.
  EXPECT_EQ(hosted->Method(kOpenFile, {Text(unopenable)}), S_OK);
  EXPECT_EQ(boxes.m_boxes.size(), 1u) << "the open's own report";
  // The members go on working on the new untitled text that is shown.
  EXPECT_EQ(hosted->Returned(kGetString), "");
  hosted->Method(kSetString, {Text("de")});
  EXPECT_EQ(hosted->Get(kIsModified), "1");
  const std::string saved = Path("saved.kql");
  // Saving the untitled text as type 0 writes its bytes as they are and clears the modified flag.
  EXPECT_EQ(hosted->Method(kSaveFileAs, {Text(saved), I2(0)}), S_OK);
  EXPECT_EQ(ReadFile(saved), "de");
  EXPECT_EQ(hosted->Get(kIsModified), "0");
}

TEST_F(KesmoAutomation, PrintFilePrintsOnlyWhatItOpened) {
  const std::string file = Path("p.kql");
  std::ofstream(file) << "xyz";
  struct Case {
    const char* what;
    std::string path;
    int answer;  // to the question before the text is replaced; 0: none
    bool printed;
  } cases[] = {
      {"a file", file, 0, true},
      {"a missing file", Path("none.kql"), 0, false},
      {"cancelled at the question", file, IDCANCEL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformScriptedMessageBoxes boxes;
    PlatformScriptedDialogs dialogs;
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    if (c.answer != 0) {
      hosted->Method(kSetString, {Text("ab")});
      boxes.Answer(c.answer);
    }
    // Finished jobs are cleared before each row, so the count reflects that row alone.
    PlatformClearPrintJobs();
    // After the open, exactly one job is expected when the file opened. A missing file or a
    // cancelled question prints nothing.
    EXPECT_EQ(hosted->Method(kPrintFile, {Text(c.path)}), S_OK);
    EXPECT_EQ(PlatformFinishedPrintJobs().size(), c.printed ? 1u : 0u);
  }
}

// ---- Text across the interface -------------------------------------------------------------------

TEST_F(KesmoAutomation, TextsCrossTheInterfaceInCodePage936) {
  // A Mongolian escape: its FC 01 is no character of the code page and
  // crosses as one '?', so that what comes back is the legacy escape.
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  hosted->Method(kSetString, {Text(Gbk("蒙") + "a")});
  EXPECT_EQ(hosted->Returned(kGetString), Gbk("蒙") + "a");
  EXPECT_EQ(hosted->Get(kAnsiText), Gbk("蒙") + "a");

  // A Mongolian letter read as VarnokMngText reaches the setter exactly as
  // the legacy escape.
  const std::string mng = "\x0E\xFC\x01\xFF\x01\x21\x20\x18\x40\x0F";
  // The escape is converted to wide text by the same routine the control uses, giving the letter
  // as a null-terminated UTF-16 string.
  std::unique_ptr<WCHAR[]> letter = TessinToUnicode(mng, FALSE);
  ASSERT_TRUE(letter);
  const std::u16string wideLetter(reinterpret_cast<const char16_t*>(letter.get()));
  {
    Hosted from;
    ASSERT_TRUE(from.host.ok);
    from->Method(kSetUnicodeString, {Wide(wideLetter)});
    // The ten-byte escape comes back as nine bytes: FC 01 turns into the single byte 3F and the
    // rest is unchanged.
    EXPECT_EQ(Hex(from->Get(kVarnokMngText)), "0E 3F FF 01 21 20 18 40 0F");
  }

  // Read and written back, a text comes out as it went in.
  struct Case {
    const char* what;
    DISPID setter;  // SetUnicodeString or SetString
    std::function<VARIANT()> text;
  } cases[] = {
      {"a traditional letter", kSetUnicodeString, [&] { return Wide(wideLetter); }},
      {"letters with a free variation selector", kSetUnicodeString,
       [&] { return Wide(wideLetter + u"\u180B" + wideLetter); }},
      {"the symbols AAA1 to AAB1", kSetString, [] {
         std::string symbols;
         // The lead byte AA with trail bytes A1 through B1 inclusive gives 17 two-byte symbols.
         for (int trail = 0xA1; trail <= 0xB1; ++trail) symbols += std::string("\xAA") + static_cast<char>(trail);
         return Text(symbols);
       }},
      {"Chinese and Latin", kSetString, [] { return Text(Gbk("蒙文") + "ab"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hosted from, to;
    ASSERT_TRUE(from.host.ok);
    ASSERT_TRUE(to.host.ok);
    from->Method(c.setter, {c.text()});
    VARIANT got;
    VariantInit(&got);
    // The text is taken out of one control through VarnokMngText and put into a second, so the
    // round trip crosses the interface twice.
    ASSERT_EQ(from->Call(kVarnokMngText, DISPATCH_PROPERTYGET, {}, &got), S_OK);
    // Put consumes `got`, and Call's VariantClear frees its BSTR, so it must not be cleared again
    // here.
    ASSERT_EQ(to->Put(kVarnokMngText, got), S_OK);  // the call frees it
    bool null = false;
    // A non-empty wide text ensures the next comparison is not between two empty strings.
    EXPECT_FALSE(from->WideResult(&null).empty());
    EXPECT_EQ(to->WideResult(&null), from->WideResult(&null));
    EXPECT_EQ(Hex(to->Get(kVarnokMngText)), Hex(from->Get(kVarnokMngText)));
  }
}

TEST_F(KesmoAutomation, HtmlTextPutsTheByteFFForItsEntity) {
  Hosted a, b;
  ASSERT_TRUE(a.host.ok);
  ASSERT_TRUE(b.host.ok);
  // Each entity in the HTML text turns into one FF byte, so both controls should hold the same
  // bytes.
  a->Put(kHTMLText, Text("x&#63733;y&#63733;"));
  b->Put(kVarnokMngText, Text("x\xFFy\xFF"));
  EXPECT_EQ(Hex(a->Returned(kGetString)), Hex(b->Returned(kGetString)));
  // Reading gives what VarnokMngText gives, with no entity put back.
  EXPECT_EQ(a->Get(kHTMLText), a->Get(kVarnokMngText));
  EXPECT_EQ(a->Get(kHTMLText).find("&#"), std::string::npos);
}

TEST_F(KesmoAutomation, TheUnicodeStringsPassTheWideTextItself) {
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  bool null = false;
  hosted->WideResult(&null);
  // An empty text comes back from GetUnicodeString as a null BSTR, not an empty one.
  EXPECT_TRUE(null) << "an empty text is a null string";
  // A character outside the code page crosses untouched.
  const std::u16string text = u"a\u4E2D\u00E9";
  EXPECT_EQ(hosted->Method(kSetUnicodeString, {Wide(text)}), S_OK);
  EXPECT_EQ(hosted->WideResult(&null), text);
  EXPECT_FALSE(null);
  // Exactly one TextChanged is raised for the set.
  EXPECT_EQ(hosted.heard.textChanged, 1);
  // No "~UN" file remains in the private temp folder once the set has finished.
  EXPECT_TRUE(PrivateFiles("~UN").empty()) << "the view's file is deleted";
  // An empty wide text is a new empty text, not a null one.
  EXPECT_EQ(hosted->Method(kSetUnicodeString, {Wide(u"")}), S_OK);
  hosted->WideResult(&null);
  EXPECT_TRUE(null);

  // The view cannot write its file: nothing is opened, nothing raised.
  hosted->Method(kSetString, {Text("kept")});
  hosted.heard.textChanged = 0;
  // With a file write failing, the set neither replaces "kept" nor raises an event.
  PlatformFailNthNextFileWrite(1);
  EXPECT_EQ(hosted->Method(kSetUnicodeString, {Wide(text)}), S_OK);
  PlatformFailNthNextFileWrite(0);
  EXPECT_EQ(hosted->Returned(kGetString), "kept");
  EXPECT_EQ(hosted.heard.textChanged, 0);

  Windowless bare;
  bare->WideResult(&null);
  EXPECT_TRUE(null) << "no view";
  // A windowless control reads null and takes the set with S_OK, but raises nothing.
  EXPECT_EQ(bare->Method(kSetUnicodeString, {Wide(text)}), S_OK);
  EXPECT_EQ(bare.heard.textChanged, 0);
}

// ---- The background colour ---------------------------------------------------------------------

TEST_F(KesmoAutomation, SetBackgroundColorTranslatesOleColoursAndWritesTheProfile) {
  struct Case {
    ULONG ole;
    bool applied;
    COLORREF colour;
  } cases[] = {
      {0x00123456u, true, 0x00123456u},
      {0x80000005u, true, GetSysColor(5)},  // the window colour
      {0x80000063u, false, 0},              // no such system colour
      {0x02000000u, false, 0},              // a palette colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ole);
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    CWinApp* app = AfxGetApp();
    // A known value is written to the profile first. If it is still there afterwards, the colour
    // was not applied.
    app->WriteProfileInt("BackgroundColor", "BackgroundColor", 0x0BADBAD);
    EXPECT_EQ(hosted->Method(kSetBackgroundColor, {UI4(c.ole)}), S_OK);
    EXPECT_EQ(static_cast<COLORREF>(app->GetProfileInt("BackgroundColor", "BackgroundColor", 0)),
              c.applied ? c.colour : 0x0BADBADu);
  }
  Windowless bare;
  CWinApp* app = AfxGetApp();
  app->WriteProfileInt("BackgroundColor", "BackgroundColor", 7);
  EXPECT_EQ(bare->Method(kSetBackgroundColor, {UI4(0x00FF00u)}), S_OK);
  // Without a view, SetBackgroundColor still returns S_OK but leaves the profile alone.
  EXPECT_EQ(app->GetProfileInt("BackgroundColor", "BackgroundColor", 0), 7u) << "nothing without a view";
}

// ---- Raw data -----------------------------------------------------------------------------------

TEST_F(KesmoAutomation, RawDataRoundTripKeepsTextAndVersions) {
  const std::string doc = Path("raw.kql");
  std::ofstream(doc) << "abc";
  const std::string bundle = Path("raw.bdl");
  std::string text;
  {
    PlatformScriptedMessageBoxes boxes;
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    // The text starts as a titled document, so saving the raw data has a document to pack.
    ASSERT_EQ(hosted->Method(kOpenFile, {Text(doc)}), S_OK);
    hosted->Method(kInsertString, {Text("1")});
    // SaveRawData takes its target from RawDataFileName, while SaveRawData2 is given the path in
    // the call.
    EXPECT_EQ(hosted->Put(kRawDataFileName, Text(bundle)), S_OK);
    EXPECT_EQ(hosted->Returned(kSaveRawData), "1");
    hosted->Method(kInsertString, {Text("2")});
    EXPECT_EQ(hosted->Returned(kSaveRawData2, {Text(bundle)}), "1");
    // The text after both inserts is kept, so the reopened copy can be compared with it.
    text = hosted->Returned(kGetString);
  }
  ASSERT_EQ(access(bundle.c_str(), F_OK), 0);
  PlatformScriptedMessageBoxes boxes;
  Hosted second;
  ASSERT_TRUE(second.host.ok);
  // The bundle is opened in a second, separate control.
  EXPECT_EQ(second->Returned(kOpenRawData2, {Text(bundle)}), "1");
  EXPECT_EQ(second->Returned(kGetString), text);
  auto* control = dynamic_cast<CKesmoCtrl*>(second.host.site.GetHostedWindow());
  ASSERT_NE(control, nullptr);
  // The versions came along: the document has a version file with both.
  const std::string opened = second->Get(kTextFileName);
  // The opened document is unpacked under a "~Kz" name, the same prefix the failure test watches
  // in the private folder.
  EXPECT_NE(opened.find("/~Kz"), std::string::npos);
  // Three member paths belong to the unpacked document. The second is compared with the original's
  // second member, so the version file came along.
  const std::vector<std::string> members = CRawDataBundle::DocumentMembers(opened);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(access(members[1].c_str(), F_OK), 0) << members[1];
  const std::vector<std::string> originals = CRawDataBundle::DocumentMembers(doc);
  EXPECT_EQ(ReadFile(members[1]), ReadFile(originals[1]));
  // OpenRawData with no RawDataFileName set opens nothing and answers "0".
  EXPECT_EQ(second->Returned(kOpenRawData), "0") << "no RawDataFileName";
}

// A text saved under the name of a document with versions and packed with
// its history: the document's versions stay as they were, the text is the
// newest, and the bundle carries that version file.
TEST_F(KesmoAutomation, SaveAsOntoADocumentWithVersionsKeepsThem) {
  const std::string doc = Path("doc.kql"), other = Path("a.kql"), bundle = Path("doc.bdl");
  std::ofstream(doc) << "abc";
  std::ofstream(other) << "xyz";
  PlatformScriptedMessageBoxes boxes;
  Hosted hosted;
  ASSERT_TRUE(hosted.host.ok);
  std::vector<std::string> texts;
  ASSERT_EQ(hosted->Method(kOpenFile, {Text(doc)}), S_OK);
  // Each insert is followed by a bundle save, and each saved text is recorded in order as an
  // expected version.
  for (const char* typed : {"1", "2"}) {
    hosted->Method(kInsertString, {Text(typed)});
    ASSERT_EQ(hosted->Returned(kSaveRawData2, {Text(bundle)}), "1");
    texts.push_back(hosted->Returned(kGetString));
  }
  // This third edit is discarded by answering No, so it never becomes a version.
  hosted->Method(kInsertString, {Text("3")});  // journaled beside doc.kql, never saved
  boxes.Answer(IDNO);  // to the question whether to save it
  ASSERT_EQ(hosted->Method(kOpenFile, {Text(other)}), S_OK);
  ASSERT_EQ(hosted->Returned(kGetString), "xyz");
  hosted->Method(kInsertString, {Text("4")});
  // Saving onto doc.kql's path adds the new text as the newest version instead of replacing the
  // history.
  ASSERT_EQ(hosted->Method(kSaveFileAs, {Text(doc), I2(0)}), S_OK);
  ASSERT_EQ(hosted->Returned(kSaveRawData2, {Text(bundle)}), "1");
  texts.push_back(hosted->Returned(kGetString));
  EXPECT_EQ(ReadFile(doc), texts.back());

  CEditHistory history;
  history.SetDocPath(doc.c_str());
  std::vector<CVersionInfo> list;
  ASSERT_TRUE(history.GetVersionList(list));
  std::vector<std::string> stored;
  // Each version's bytes are copied from its global block by the stated length, so the bytes need
  // no terminator.
  for (int v = 0; v < int(list.size()); ++v) {
    CGlobalBlock block;
    DWORD length = 0;
    ASSERT_TRUE(history.GetVersionText(v, block.Out(), length));
    stored.push_back(block.TakeBytes(length));
  }
  // The stored versions equal the three recorded texts, oldest first.
  EXPECT_EQ(stored, texts);
  const std::string unpacked = Path("unpacked.his");
  // The bundle unpacks into three paths. The history file is the second and must match the doc.his
  // beside the document.
  ASSERT_TRUE(CRawDataBundle(bundle, {Path("unpacked.kql"), unpacked, Path("unpacked.hi1")}).Unpack());
  EXPECT_EQ(ReadFile(unpacked), ReadFile(Path("doc.his")));
}

TEST_F(KesmoAutomation, RawDataFailuresGiveFalseAndLeaveNothingBehind) {
  const std::string doc = Path("raw.kql");
  std::ofstream(doc) << "abc";
  const std::string bundle = Path("raw.bdl");
  {
    PlatformScriptedMessageBoxes boxes;
    Hosted maker;
    ASSERT_TRUE(maker.host.ok);
    maker->Method(kOpenFile, {Text(doc)});
    maker->Method(kInsertString, {Text("1")});
    ASSERT_EQ(maker->Returned(kSaveRawData2, {Text(bundle)}), "1");
  }
  const std::string whole = ReadFile(bundle);
  const std::string truncated = Path("cut.bdl");
  // Dropping the last two bytes gives a bundle that no longer opens.
  std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() - 2);
  const std::vector<std::string> before = PrivateFiles("~Kz");

  struct Case {
    const char* what;
    std::string path;
    int answer;  // the question over a modified text; 0: none
  } cases[] = {
      {"missing", Path("none.bdl"), 0},
      {"truncated", truncated, 0},
      {"empty path", "", 0},
      {"cancelled at the question", bundle, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformScriptedMessageBoxes boxes;
    Hosted hosted;
    ASSERT_TRUE(hosted.host.ok);
    // This snapshot is taken after the control exists, so "~Kz" files from the control's own start
    // do not count as leftovers.
    const std::vector<std::string> made = PrivateFiles("~Kz");  // the control's own start
    if (c.answer != 0) {
      hosted->Method(kSetString, {Text("kept")});
      boxes.Answer(c.answer);
    }
    // Every row, including a cancelled question, makes OpenRawData2 answer "0".
    EXPECT_EQ(hosted->Returned(kOpenRawData2, {Text(c.path)}), "0");
    // A failed open leaves the private folder as it found it.
    EXPECT_EQ(PrivateFiles("~Kz"), made) << "nothing left in the private folder";
    if (c.answer != 0) {
      // After a cancel the modified text is still the one shown.
      EXPECT_EQ(hosted->Returned(kGetString), "kept");
    }
  }

  // Saving: no document, and an untitled text, leave the bundle alone.
  Windowless bare;
  // With no view there is no document to pack, so the answer is "0".
  EXPECT_EQ(bare->Returned(kSaveRawData2, {Text(bundle)}), "0");
  Hosted untitled;
  ASSERT_TRUE(untitled.host.ok);
  untitled->Method(kSetString, {Text("x")});
  EXPECT_EQ(untitled->Returned(kSaveRawData2, {Text(bundle)}), "0");
  // Neither refusal touched the existing bundle.
  EXPECT_EQ(ReadFile(bundle), whole);
  // A bundle that cannot be written: FALSE, no exception crossing.
  PlatformScriptedMessageBoxes boxes;
  Hosted titled;
  ASSERT_TRUE(titled.host.ok);
  titled->Method(kOpenFile, {Text(doc)});
  // A bundle path in a missing folder gives "0" rather than an error from the call.
  EXPECT_EQ(titled->Returned(kSaveRawData2, {Text(Path("missing/x.bdl"))}), "0");
  (void)before;
}

}  // namespace
