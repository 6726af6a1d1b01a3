#pragma once
// The diff viewer of the version comparison: a component created by its
// class id, with one method (dispatch id 1), ShowVersionDiff (document path
// as a string, later version, earlier version as 16-bit integers).  It reads
// the document's version file itself and shows the two versions' difference
// as a list of lines, each kept, removed (only in the earlier version) or
// added (only in the later one).  Lines end with CR LF, as in Tessin text.
#include <string>
#include <vector>

#include "platform/com.h"

// {6D9A6020-0EEE-40E4-8BD9-64D1EF036E4C}
extern const CLSID CLSID_VersionDiffViewer;
#define VERSION_DIFF_VIEWER_CLSID_TEXT "{6D9A6020-0EEE-40E4-8BD9-64D1EF036E4C}"

struct CDiffLine {
  enum Kind { kept, removed, added };
  Kind kind;
  std::string text;  // Tessin text of the line, without its line end
};

// The lines of `earlier` and `later` (split at CR LF) as one list: the
// longest run of common lines kept, the rest removed or added, removals
// before additions at each place.
std::vector<CDiffLine> DiffVersionLines(const std::string& earlier, const std::string& later);

class CVersionDiffViewer : public PlatformComObject<IDispatch> {
 public:
  // Puts the viewer's class factory into the component registry; the cookie
  // revokes it.
  static HRESULT Register(DWORD* cookie);
  static IUnknown* Create();

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

  // Shows versions `later` and `earlier` of the document; E_INVALIDARG, and
  // an empty view, when either is not a version of its file.
  HRESULT ShowVersionDiff(const std::string& documentPath, int later, int earlier);

  // What the viewer shows.
  const std::vector<CDiffLine>& GetLines() const { return m_lines; }
  const std::string& GetDocumentPath() const { return m_strPath; }
  int GetLater() const { return m_nLater; }
  int GetEarlier() const { return m_nEarlier; }

 protected:
  CVersionDiffViewer() = default;
  bool Implements(REFIID iid) const override { return iid == IID_IDispatch; }

 private:
  std::vector<CDiffLine> m_lines;
  std::string m_strPath;
  int m_nLater = -1;
  int m_nEarlier = -1;
};
