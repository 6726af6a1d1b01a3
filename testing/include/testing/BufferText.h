#pragma once
// A text buffer loaded from and stored to Tessin bytes through an archive on
// a memory file, as a document loads and stores it, and long texts made of a
// repeated piece, for the tests and the benchmarks.
#include <string>

#include "kesmo/CodeBuffer.h"
#include "platform/file.h"

// The memory file reads the bytes where they are (no copy, so that a
// benchmark times the load alone).
inline void Load(CCodeBuffer& buffer, const std::string& bytes) {
  CMemFile file(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<UINT>(bytes.size()));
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

// The piece repeated until the text has at least `bytes` bytes.
inline std::string RepeatedText(const std::string& piece, size_t bytes) {
  std::string text;
  if (piece.empty()) return text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}
