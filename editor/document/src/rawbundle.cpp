// The raw-data bundle: packing whole files into one and unpacking them again.
#include "kesmo/RawDataBundle.h"

#include <algorithm>

#include "kesmo/EditHistory.h"
#include "ostrel/Ostrel.h"
#include "platform/file.h"
#include "platform/filegroup.h"

namespace {

// The smallest member record: an empty path (its one length byte) and the
// DWORD length.
constexpr ULONGLONG kSmallestMember = 1 + 4;
// The version WORD and the member count.
constexpr ULONGLONG kHeaderSize = 2 + 4;

// Where a member's bytes lie in the bundle and which of the object's own
// paths receives them.
struct Placement {
  size_t target;
  ULONGLONG offset;
  DWORD length;
};

// Hands `length` bytes of `from`, read from its current position, to `put`
// in pieces.  A file that ends sooner throws endOfFile.
template <class Sink>
void CopyExactly(CFile& from, ULONGLONG length, Sink&& put) {
  std::vector<BYTE> chunk(static_cast<size_t>(std::min<ULONGLONG>(length, 64 * 1024)));
  while (length > 0) {
    UINT want = static_cast<UINT>(std::min<ULONGLONG>(length, chunk.size()));
    UINT got = from.Read(chunk.data(), want);
    if (got == 0) AfxThrowFileException(CFileException::endOfFile, -1, from.GetFilePath().c_str());
    put(chunk.data(), got);
    length -= got;
  }
}

// Reads the bundle's layout, checking every count and length against the
// file before anything is written.  Gives FALSE for a truncated or corrupt
// bundle.  For the version this code knows, `placements` receives the members
// to write, in bundle order.
BOOL ReadLayout(CFile& bundle, const std::vector<std::string>& own, WORD& version,
                std::vector<Placement>& placements) {
  const ULONGLONG size = bundle.GetLength();
  CArchive ar(&bundle, CArchive::load);
  try {
    ar >> version;
    if (version != CRawDataBundle::kVersion) return TRUE;
    DWORD count = 0;
    ar >> count;
    if (count > (size - kHeaderSize) / kSmallestMember) return FALSE;
    for (DWORD i = 0; i < count; ++i) {
      std::string stored = ar.ReadString();
      DWORD length = 0;
      ar >> length;
      ar.Flush();  // hands back what was read ahead: the file stands at the bytes
      ULONGLONG offset = bundle.GetPosition();
      if (length > size - offset) return FALSE;
      if (!stored.empty() && length != 0 && i < own.size() && !own[i].empty())
        placements.push_back({i, offset, length});
      bundle.Seek(static_cast<LONGLONG>(length), CFile::current);
    }
  } catch (CArchiveException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

}  // namespace

CRawDataBundle::CRawDataBundle(const std::string& bundlePath, const std::vector<std::string>& memberPaths)
    : m_strBundlePath(bundlePath), m_memberPaths(memberPaths) {}

BOOL CRawDataBundle::Pack() {
  if (m_memberPaths.empty() || m_strBundlePath.empty()) return FALSE;
  if (m_memberPaths.size() > 0xFFFFFFFFu) return FALSE;
  // Writing the bundle over one of its own members would destroy that file.
  for (const auto& member : m_memberPaths)
    if (PlatformIsSameFile(member, m_strBundlePath)) return FALSE;

  CSafeSaveSet output;
  CFile& file = output.Add(m_strBundlePath.c_str());
  CArchive ar(&file, CArchive::store);
  try {
    ar << kVersion << static_cast<DWORD>(m_memberPaths.size());
    for (const auto& path : m_memberPaths) {
      ar.WriteString(path);
      if (path.empty() || !IsFileExist(path.c_str())) {
        ar << static_cast<DWORD>(0);
        continue;
      }
      CFile member(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
      ULONGLONG length = member.GetLength();
      if (length > 0xFFFFFFFFu) {
        ar.Abort();
        return FALSE;  // the set removes the unfinished bundle
      }
      ar << static_cast<DWORD>(length);
      CopyExactly(member, length, [&](const BYTE* bytes, UINT n) { ar.Write(bytes, n); });
    }
    ar.Close();
  } catch (...) {
    ar.Abort();
    throw;
  }
  output.Commit();
  return TRUE;
}

BOOL CRawDataBundle::Unpack() {
  if (m_strBundlePath.empty()) return FALSE;
  CFile bundle(m_strBundlePath.c_str(), CFile::modeRead | CFile::shareDenyWrite);
  WORD version = 0;
  std::vector<Placement> placements;
  if (!ReadLayout(bundle, m_memberPaths, version, placements)) return FALSE;
  if (version != kVersion) return TRUE;

  // Every target is written in full beside itself before any is replaced.
  CSafeSaveSet output;
  for (const auto& p : placements) {
    CFile& target = output.Add(m_memberPaths[p.target].c_str());
    bundle.Seek(static_cast<LONGLONG>(p.offset), CFile::begin);
    CopyExactly(bundle, p.length, [&](const BYTE* bytes, UINT n) { target.Write(bytes, n); });
  }
  output.Commit();
  bundle.Close();
  return TRUE;
}

std::vector<std::string> CRawDataBundle::DocumentMembers(const std::string& documentPath) {
  CEditHistory history;
  history.SetDocPath(documentPath.c_str());
  return {documentPath, history.GetVersionPath(), history.GetChangesPath()};
}
