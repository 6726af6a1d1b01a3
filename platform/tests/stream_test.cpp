// Streams on memory, the property exchange's stream form and the control
// site's steps, on a small control of the test's own.
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/olecontrol.h"
#include "platform/registry.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"

namespace {

TEST(MemoryStream, ReadsWritesAndSeeksWithinItsBytes) {
  IStream* stream = nullptr;
  ASSERT_EQ(PlatformCreateMemoryStream("abcdef", 6, &stream), S_OK);
  char buffer[8] = {};
  ULONG read = 0;
  // Read returns S_OK only when it fills the request; a short read returns S_FALSE with read set
  // to the bytes delivered, and 0 at the end.
  EXPECT_EQ(stream->Read(buffer, 4, &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), "abcd");
  EXPECT_EQ(stream->Read(buffer, 4, &read), S_FALSE);  // only 2 were left
  EXPECT_EQ(std::string(buffer, read), "ef");
  EXPECT_EQ(stream->Read(buffer, 4, &read), S_FALSE);
  EXPECT_EQ(read, 0u);

  uint64_t position = 0;
  // From the end of 6 bytes, -7 would land before the start and is refused; -2 lands at 4; an
  // origin of 9 is no known origin.
  EXPECT_EQ(stream->Seek(-7, STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(-2, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(stream->Seek(0, 9, &position), STG_E_INVALIDFUNCTION);
  // A write past the end grows the stream with zeros between.
  EXPECT_EQ(stream->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("XY", 2, &written), S_OK);
  EXPECT_EQ(written, 2u);
  std::string bytes;
  ASSERT_TRUE(PlatformMemoryStreamBytes(stream, bytes));
  EXPECT_EQ(bytes, std::string("abcdef\0\0XY", 10));
  // SetSize cuts the stream to its first three bytes.
  EXPECT_EQ(stream->SetSize(3), S_OK);
  PlatformMemoryStreamBytes(stream, bytes);
  EXPECT_EQ(bytes, "abc");
  stream->Release();
}

// A control with one property of each kind the exchange knows.
class Persisted : public COleControl {
 public:
  // The defaults in DoPropExchange (TRUE, -2, "default") differ from the member initialisers, so a
  // reset visibly changes every property.
  Persisted() { SetInitialSize(100, 50); }
  void DoPropExchange(CPropExchange* px) override {
    ExchangeVersion(px, 0x00020001);
    COleControl::DoPropExchange(px);
    PX_Bool(px, "b", flag, TRUE);
    PX_Short(px, "s", number, -2);
    PX_String(px, "t", text, "default");
  }
  BOOL flag = FALSE;
  short number = 7;
  std::string text = "x";
};

// The DWORD's bytes are copied in host order, so the expected streams are little-endian only on a
// little-endian host.
std::string Le32(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(PropertyExchange, StreamFormResetAndRefusedLoads) {
  Persisted* control = new Persisted;
  IStream* stream = nullptr;
  ASSERT_EQ(PlatformCreateMemoryStream(nullptr, 0, &stream), S_OK);
  ASSERT_EQ(control->SaveState(stream), S_OK);
  std::string bytes;
  PlatformMemoryStreamBytes(stream, bytes);
  stream->Release();
  const LONG cx = PlatformPixelsToHimetric(100), cy = PlatformPixelsToHimetric(50);
  EXPECT_EQ(cx, 2646);
  EXPECT_EQ(cy, 1323);
  EXPECT_EQ(PlatformHimetricToPixels(cx), 100);
  // Behind the five DWORDs (version and the extent in HIMETRIC among them) come flag 0, the short
  // 7 as two bytes, and "x" as length 1 then its byte; 100 and 50 pixels convert to 2646 and 1323.
  EXPECT_EQ(bytes, Le32(0) + Le32(0x00020001) + Le32(cx) + Le32(cy) + Le32(0) + std::string("\0\x07\0\x01x", 5));

  control->OnResetState();
  EXPECT_TRUE(control->flag);
  EXPECT_EQ(control->number, -2);
  EXPECT_EQ(control->text, "default");

  // Loads through IPersistStreamInit: a byte that is not 0 or 1 reads TRUE;
  // a later major version is refused and changes nothing.
  IPersistStreamInit* persist = nullptr;
  ASSERT_EQ(control->ExternalQueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  // Major version 1 is below the control's 2 and is accepted; the extent 10 by 20 is taken as
  // given, and flag byte 5 reads TRUE.
  const std::string good = Le32(0) + Le32(0x00010000) + Le32(10) + Le32(20) + Le32(0) + std::string("\x05\x09\x00\x02hi", 6);
  ASSERT_EQ(PlatformCreateMemoryStream(good.data(), good.size(), &stream), S_OK);
  EXPECT_EQ(persist->Load(stream), S_OK);
  stream->Release();
  EXPECT_TRUE(control->flag);
  EXPECT_EQ(control->number, 9);
  EXPECT_EQ(control->text, "hi");
  EXPECT_EQ(control->GetExtent().cx, 10);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  std::string later = good;
  later.replace(4, 4, Le32(0x00030000));
  // Byte 25 is the 'i' of "hi"; changing it would show if the refused load had still read the
  // string.
  later[25] = 'X';
  ASSERT_EQ(PlatformCreateMemoryStream(later.data(), later.size(), &stream), S_OK);
  EXPECT_EQ(persist->Load(stream), E_FAIL);
  stream->Release();
  EXPECT_EQ(control->text, "hi");
  uint64_t size = 0;
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  // 26 bytes are 20 of header, 1 flag, 2 for the short, 1 length byte and the 2 bytes of "hi".
  EXPECT_EQ(size, 26u);
  persist->Release();
  control->ExternalRelease();
}

class ClassObjectTest : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    // XDG_CONFIG_HOME points into the test's folder for each test, and TearDown drops the EnvVar.
    m_xdg.reset(new testsupport::EnvVar("XDG_CONFIG_HOME", Path("config").c_str()));
  }
  void TearDown() override { m_xdg.reset(); }
  std::unique_ptr<testsupport::EnvVar> m_xdg;
};

TEST_F(ClassObjectTest, RegisteredServersThatCannotServeAreErrors) {
  const CLSID clsid = {0x0BADC0DE, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const std::string key = "CLSID\\" + PlatformGuidToString(clsid) + "\\InprocServer32";
  // object starts as a non-null value, so the test can tell that each failing call writes nullptr.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  struct Case {
    std::string server;
    HRESULT result;
  } cases[] = {
      {"", REGDB_E_CLASSNOTREG},
      {Path("missing.so"), CO_E_DLLNOTFOUND},
      {Path("config"), CO_E_DLLNOTFOUND},  // a folder
      {PLATFORM_PROBE_LIBRARY, CO_E_ERRORINDLL},  // loads, but serves no class objects
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    // Each case rewrites the same InprocServer32 value before creating; an empty path counts as
    // not registered at all.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, c.server.c_str(), 0), ERROR_SUCCESS);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              c.result);
    EXPECT_EQ(object, nullptr);
  }
}

}  // namespace
