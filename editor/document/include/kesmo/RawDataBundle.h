#pragma once
// The raw-data bundle: several whole files packed into one, so that a
// document travels with its version file and its consolidated changes.
//
// Layout (framework archive, little-endian):
//   WORD  version, 1
//   DWORD member count
//   per member: the path as packed (archive string), DWORD length, the bytes
//
// The stored path only tells whether the member had a file: unpacking writes
// member i to this object's own i-th path, never to the path the bundle
// names.  Both directions write through temporary files beside their targets
// and rename them into place only when everything is complete, so a failure
// leaves the bundle (packing) or every target (unpacking) as it was.
//
// File errors are thrown to the caller as CFileException*, as the framework
// throws them: a missing bundle, a member that cannot be read, a target that
// cannot be written.  What the bundle itself refuses (empty arguments, a
// bundle that would overwrite one of its members, a member too large for its
// length field, a truncated or corrupt bundle) is a FALSE result with nothing
// written.
#include <string>
#include <vector>

#include "platform/windef.h"

class CRawDataBundle {
 public:
  // The version this code writes and reads.
  static constexpr WORD kVersion = 1;

  CRawDataBundle(const std::string& bundlePath, const std::vector<std::string>& memberPaths);

  // Writes the bundle of the member files.  FALSE when there are no members,
  // when the bundle path is empty or names one of the members, or when a
  // member is 4 GiB or longer.  A member with an empty path, or whose file
  // does not exist, is stored with length 0.
  BOOL Pack();

  // Writes the members of the bundle to this object's own paths, in order.
  // A bundle of another version unpacks nothing and gives TRUE.  FALSE when
  // the bundle path is empty, or when the bundle is truncated or corrupt.
  // Members stored with an empty path or length 0, members beyond this
  // object's paths, and members whose own path is empty are not written.
  BOOL Unpack();

  // The members of a document's bundle: the document, its version file and
  // its consolidated changes, named as the edit history names them (lower
  // case; empty when the document's name leaves no room for a side file).
  static std::vector<std::string> DocumentMembers(const std::string& documentPath);

  const std::string& GetBundlePath() const { return m_strBundlePath; }
  const std::vector<std::string>& GetMemberPaths() const { return m_memberPaths; }

 private:
  std::string m_strBundlePath;
  std::vector<std::string> m_memberPaths;
};
