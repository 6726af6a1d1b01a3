#pragma once
// A text buffer loaded from and stored to Tessin bytes through an archive on
// a memory file, as a document loads and stores it.
#include <string>

#include "kesmo/CodeBuffer.h"
#include "platform/file.h"

inline void Load(CCodeBuffer& buffer, const std::string& bytes) {
  CMemFile file;
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  buffer.Serialize(ar);
  ar.Close();
}

inline std::string Save(CCodeBuffer& buffer) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    buffer.Serialize(ar);
    ar.Close();
  }
  return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}
