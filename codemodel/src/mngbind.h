#pragma once
// The functions of the Mongolian code library (libQuorvik.so) that the code
// model binds by name when it loads.  Every call goes through these wrappers,
// which answer 0 (or an empty result) while the library is not bound.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windef.h"

namespace zentor {

// Binds the library at `path` (null: "libQuorvik.so" beside this library,
// then on the search path).  1 when all functions were found; otherwise the
// library is freed, nothing stays bound and the result is 0.
int BindMngCodeLibrary(const char* path);
int IsMngCodeLibraryBound();
// Changes every time a library is bound (or binding is tried): what was
// learnt from the bound functions holds while it stays the same.
unsigned MngBindingGeneration();

// A table learnt from the functions bound now (constructed as Table(gen),
// with a member `generation` that keeps gen), built once a binding.  A table
// stays alive to the end, as a caller on another thread may still hold it
// while the one of a new binding is learnt.
template <typename Table>
const Table& LearntFromBinding() {
  static std::atomic<const Table*> current{nullptr};
  static std::mutex building;
  static std::vector<std::unique_ptr<Table>> all;
  const unsigned gen = MngBindingGeneration();
  const Table* known = current.load(std::memory_order_acquire);
  if (known && known->generation == gen) return *known;
  std::lock_guard<std::mutex> lock(building);
  known = current.load(std::memory_order_acquire);
  if (known && known->generation == gen) return *known;
  all.push_back(std::unique_ptr<Table>(new Table(gen)));
  current.store(all.back().get(), std::memory_order_release);
  return *all.back();
}

int MngIsSIW(WORD code);
int MngIsNNBSP(WORD code);
int MngIsMVS(WORD code);
int MngIsZWJ(WORD code);
int MngIsZWNJ(WORD code);
int MngIsFVS(WORD code);
int MngIsDigit(WORD code);
int MngIsLetter(int script, WORD code);
WORD MngVaryFormCodeToDisplayCode(WORD varyCode);
WORD MngUNICodeToInnerCode(WORD code);
WORD MngInnerCodeToUNICode(WORD code);
// `buffer` receives the description (at most 35 bytes and the terminating
// zero); an empty string while unbound.
void MngGetCodeDescription(int script, WORD code, char* buffer);
// Word filter and shaper; while unbound the output count is 0 and the result 0.
int MngWordFilt(int script, const WORD* in, int n, WORD* out, int* outCount, int* indexMap);
int MngWordVary(int script, const WORD* in, int n, int ligature, int fontId, WORD* out,
                int* outCount, int* indexMap);

}  // namespace zentor
