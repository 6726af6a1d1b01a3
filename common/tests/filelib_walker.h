#pragma once
// Test helpers for container files: a walker that checks that every block
// belongs to one chain or none, and a builder of container files byte by
// byte, written from the file format rather than from the code.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pellax/filelib.h"
#include "platform/memory.h"

// Reaches the object's header, to walk the container as the object sees it.
struct CFileLibTestPeer {
  static tagHeader Header(const CFileLib& f) { return f.m_header; }
};

namespace pellaxtest {

inline DWORD Get32(const std::string& b, size_t at) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<BYTE>(b[at + static_cast<size_t>(i)]);
  return v;
}

inline void Put32(std::string& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The header fields the walker needs, read from a file's first 76 bytes.
inline tagHeader HeaderOf(const std::string& file) {
  tagHeader h{};
  if (file.size() < 76) return h;
  h.fileCount = static_cast<LONG>(Get32(file, 60));
  h.entryTable = Get32(file, 64);
  h.freeHead = Get32(file, 68);
  h.freeTail = Get32(file, 72);
  return h;
}

// Walks the entry table, the data chain of every used entry in it (counted
// or not) and the free list from head to tail.  Returns "" when every block
// lies on the grid inside the file and belongs to one chain at most, else
// what is wrong.
inline std::string WalkContainer(const std::string& file, const tagHeader& h) {
  std::map<DWORD, std::string> owner;
  auto valid = [&](DWORD b) { return b >= 76 && (b - 76) % 512 == 0 && b + 512ull <= file.size(); };
  auto claim = [&](DWORD b, const std::string& who) -> std::string {
    if (!valid(b)) return who + ": link " + std::to_string(b) + " off the grid or past the end";
    auto it = owner.find(b);
    if (it != owner.end()) return "block " + std::to_string(b) + " in " + it->second + " and " + who;
    owner[b] = who;
    return "";
  };
  // A chain from first, to its end or to `last` inclusive.
  auto chain = [&](DWORD first, DWORD last, const std::string& who) -> std::string {
    for (DWORD b = first; b != 0;) {
      std::string p = claim(b, who);
      if (!p.empty()) return p;
      if (b == last) return "";
      b = Get32(file, b);
    }
    return last == 0 ? "" : who + ": ends before its tail";
  };
  if (h.entryTable) {
    std::string p = chain(h.entryTable, 0, "the entry table");
    if (!p.empty()) return p;
  }
  if ((h.freeHead == 0) != (h.freeTail == 0)) return "free head and tail disagree";
  if (h.freeHead) {
    std::string p = chain(h.freeHead, h.freeTail, "the free list");
    if (!p.empty()) return p;
  }
  // The entry stream: the data areas of the table's blocks.
  std::string stream;
  for (DWORD b = h.entryTable; b != 0; b = Get32(file, b)) stream += file.substr(b + 4, 508);
  for (size_t at = 0; at + 76 <= stream.size(); at += 76) {
    DWORD first = Get32(stream, at);
    if (first == 0) continue;
    std::string name(stream.c_str() + at + 16, strnlen(stream.c_str() + at + 16, 59));
    std::string p = chain(first, 0, "member \"" + name + "\"");
    if (!p.empty()) return p;
  }
  return "";
}

inline std::string WalkContainer(const std::string& file) { return WalkContainer(file, HeaderOf(file)); }

// A container file built byte by byte: a header and `blocks` zeroed blocks.
struct Image {
  std::string bytes;
  explicit Image(int blocks) : bytes(76 + 512 * static_cast<size_t>(blocks), '\0') {
    std::memcpy(&bytes[0], "FileLib 1.0,by Q.X. April,1997", 30);
  }
  static DWORD Block(int k) { return 76 + 512 * static_cast<DWORD>(k); }
  Image& Header(LONG count, DWORD table, DWORD head = 0, DWORD tail = 0) {
    Put32(bytes, 60, static_cast<DWORD>(count));
    Put32(bytes, 64, table);
    Put32(bytes, 68, head);
    Put32(bytes, 72, tail);
    return *this;
  }
  Image& Next(DWORD block, DWORD next) {
    Put32(bytes, block, next);
    return *this;
  }
  Image& Data(DWORD block, const std::string& data, size_t at = 0) {
    bytes.replace(block + 4 + at, data.size(), data);
    return *this;
  }
  // Entry `slot` of the table whose blocks are `table`, split across blocks
  // where it straddles them.
  Image& Entry(std::initializer_list<DWORD> table, int slot, DWORD first, LONG size, DWORD attribute, DWORD order,
               const std::string& name) {
    std::string e(76, '\0');
    Put32(e, 0, first);
    Put32(e, 4, static_cast<DWORD>(size));
    Put32(e, 8, attribute);
    Put32(e, 12, order);
    e.replace(16, name.size(), name);
    std::vector<DWORD> blocks(table);
    for (size_t i = 0; i < 76; ++i) {
      size_t p = static_cast<size_t>(slot) * 76 + i;
      bytes[blocks[p / 508] + 4 + p % 508] = e[i];
    }
    return *this;
  }
};

// The member's bytes, or "<fails>" when it cannot be extracted.
inline std::string Extract(CFileLib& lib, const std::string& name) {
  HGLOBAL h = nullptr;
  int size = -1;
  if (!lib.ExtractFile(name.c_str(), h, size)) return "<fails>";
  if (!h) return size == 0 ? "" : "<null handle>";
  std::string out(static_cast<const char*>(GlobalLock(h)), static_cast<size_t>(size));
  GlobalUnlock(h);
  GlobalFree(h);
  return out;
}

// Names as EnumAllFiles delivers them, ascending or not; "<fails>" when it
// fails.
inline std::vector<std::string> Names(CFileLib& lib, int ascending) {
  static std::vector<std::string>* s_names;
  std::vector<std::string> names;
  s_names = &names;
  auto collect = [](LPCSTR name, DWORD, int) {
    s_names->push_back(name);
    return 1;
  };
  if (!lib.EnumAllFiles(collect, ascending)) names.push_back("<fails>");
  return names;
}

}  // namespace pellaxtest
