#pragma once
// A stand-in for the editor control, registered under the control's class
// id: it answers the dispatch ids the notepad calls, keeps a text of UTF-16
// units, writes files as the control's SaveFileAs does (Tessin text as the
// units' low bytes, UCS and Unicode text as FF FE and the units, where UCS
// text gives each Mongolian quadruple 0x007F, a, b, 0x007F as its Unicode
// value b - 0x20), logs every call and raises the preview events to the
// notepad's sink.
#include <map>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/connpoint.h"

class FakeKesmo : public PlatformComObject<IDispatch> {
 public:
  FakeKesmo();
  HRESULT QueryInterface(REFIID iid, void** object) override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

  // Raises event 1 or 2 of the control's event interface.
  void Fire(DISPID event) { m_points.FireEvent(event); }

  std::map<DISPID, BOOL> m_bools;
  std::string m_fileName;  // TextFileName
  std::u16string m_text;
  std::vector<std::string> m_calls;  // "OpenFile <path>", "SaveFileAs <path> <type>", "Set 7 0" ...
  // OpenFile fails (leaving an untitled text) for paths that hold this.
  std::string m_refuse = "refused";

  // The stand-in made last, and its class registration.
  static FakeKesmo* Last();
  static void Register();
  static void Revoke();

 protected:
  ~FakeKesmo() override;
  bool Implements(REFIID iid) const override { return iid == IID_IDispatch; }

 private:
  PlatformConnectionPoints m_points;
};
