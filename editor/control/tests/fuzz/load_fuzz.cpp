// Fuzz target of the editor control's property load.  A control with the
// editor control's persisted properties loads each input from a stream on
// memory.  A load that fails must leave every property as it was (the state
// saved before and after is the same); one that succeeds must save a state
// that loads again and saves the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kesmo/KesmoPersist.h"
#include "platform/olecontrol.h"
#include "platform/stream.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "load_fuzz: %s\n", what);
    std::abort();
  }
}

class PersistedControl : public COleControl {
 public:
  PersistedControl() { SetInitialSize(200, 200); }
  void DoPropExchange(CPropExchange* px) override {
    ExchangeVersion(px, KESMO_PERSIST_VERSION);
    COleControl::DoPropExchange(px);
    KesmoExchangeProperties(px, vertical, html, unicode, ansi, mng, showHscroll);
  }
  BOOL vertical = FALSE, showHscroll = FALSE;
  std::string html = "h", unicode = "u", ansi = "a", mng = "m";
};

std::string Saved(COleControl& control) {
  IStream* stream = nullptr;
  check(SUCCEEDED(PlatformCreateMemoryStream(nullptr, 0, &stream)), "no stream");
  check(SUCCEEDED(control.SaveState(stream)), "a save failed");
  std::string bytes;
  PlatformMemoryStreamBytes(stream, bytes);
  stream->Release();
  return bytes;
}

HRESULT Load(COleControl& control, const std::string& bytes) {
  IStream* stream = nullptr;
  check(SUCCEEDED(PlatformCreateMemoryStream(bytes.data(), bytes.size(), &stream)), "no stream");
  const HRESULT hr = control.LoadState(stream);
  stream->Release();
  return hr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PersistedControl* control = new PersistedControl;
  const std::string before = Saved(*control);
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (FAILED(Load(*control, input))) {
    check(Saved(*control) == before, "a failed load changed a property");
  } else {
    const std::string once = Saved(*control);
    check(SUCCEEDED(Load(*control, once)), "a saved state does not load");
    check(Saved(*control) == once, "a saved state does not save the same again");
  }
  control->ExternalRelease();
  return 0;
}
