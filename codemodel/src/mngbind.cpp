// Binding of the Mongolian code library by name, when the code-model library
// loads.  The library stays loaded until the process ends.
#include "mngbind.h"

#include <atomic>
#include <cstring>

#include "platform/module.h"
#include "zentor/VkCode.h"

namespace zentor {
namespace {

typedef int (*PfnTest)(WORD);
typedef int (*PfnScriptTest)(int, WORD);
typedef WORD (*PfnMap)(WORD);
typedef void (*PfnDescription)(int, WORD, char*);
typedef int (*PfnWordFilt)(int, const WORD*, int, WORD*, int*, int*);
typedef int (*PfnWordVary)(int, const WORD*, int, int, int, WORD*, int*, int*);

struct MngFunctions {
  PfnTest IsSIW;
  PfnTest IsNNBSP;
  PfnTest IsMVS;
  PfnTest IsZWJ;
  PfnTest IsZWNJ;
  PfnTest IsFVS;
  PfnTest IsDigit;
  PfnScriptTest IsLetter;
  PfnMap VaryFormCodeToDisplayCode;
  PfnMap UNICodeToInnerCode;
  PfnMap InnerCodeToUNICode;
  PfnDescription GetCodeDescription;
  PfnWordFilt WordFilt;
  PfnWordVary WordVary;
};

// The names, in the order they are looked up, and the slot each fills.
struct Binding {
  const char* name;
  size_t offset;
};
#define MNG_BINDING(field) {"VkCMng" #field, offsetof(MngFunctions, field)}
const Binding kBindings[] = {
    MNG_BINDING(IsSIW),
    MNG_BINDING(IsNNBSP),
    MNG_BINDING(IsMVS),
    MNG_BINDING(IsZWJ),
    MNG_BINDING(IsZWNJ),
    MNG_BINDING(IsFVS),
    MNG_BINDING(IsDigit),
    MNG_BINDING(IsLetter),
    MNG_BINDING(VaryFormCodeToDisplayCode),
    MNG_BINDING(UNICodeToInnerCode),
    MNG_BINDING(InnerCodeToUNICode),
    MNG_BINDING(GetCodeDescription),
    MNG_BINDING(WordFilt),
    MNG_BINDING(WordVary),
};
#undef MNG_BINDING
static_assert(sizeof(kBindings) / sizeof(kBindings[0]) == 14, "14 bound functions");
static_assert(sizeof(MngFunctions) == 14 * sizeof(FARPROC), "one slot per function");

// The bound functions and whether they are bound.  Written only by
// BindMngCodeLibrary: when the library loads, and later on a thread that
// binds again while no other thread shapes text; read on any thread.
MngFunctions g_mng;
bool g_bound = false;
// Counts the bindings (moved before and after each); atomic, so any thread
// may read it.
std::atomic<unsigned> g_generation{0};

// Runs when the library (or a program holding its code) is loaded.
__attribute__((constructor)) void BindAtLoad() { BindMngCodeLibrary(nullptr); }

}  // namespace

int BindMngCodeLibrary(const char* path) {
  // Before and after: what was learnt while the binding changed is stale.
  struct Changed {
    Changed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }
    ~Changed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }
  } changed;
  g_bound = false;
  std::memset(&g_mng, 0, sizeof g_mng);
  HMODULE module = LoadLibraryA(path ? path : "libQuorvik.so");
  if (!module) return 0;
  MngFunctions found{};
  for (const Binding& b : kBindings) {
    FARPROC f = GetProcAddress(module, b.name);
    if (!f) {
      FreeLibrary(module);
      return 0;
    }
    std::memcpy(reinterpret_cast<char*>(&found) + b.offset, &f, sizeof f);
  }
  g_mng = found;
  g_bound = true;
  return 1;
}

int IsMngCodeLibraryBound() { return g_bound ? 1 : 0; }

unsigned MngBindingGeneration() { return g_generation.load(std::memory_order_acquire); }

int MngIsSIW(WORD code) { return g_bound ? g_mng.IsSIW(code) : 0; }
int MngIsNNBSP(WORD code) { return g_bound ? g_mng.IsNNBSP(code) : 0; }
int MngIsMVS(WORD code) { return g_bound ? g_mng.IsMVS(code) : 0; }
int MngIsZWJ(WORD code) { return g_bound ? g_mng.IsZWJ(code) : 0; }
int MngIsZWNJ(WORD code) { return g_bound ? g_mng.IsZWNJ(code) : 0; }
int MngIsFVS(WORD code) { return g_bound ? g_mng.IsFVS(code) : 0; }
int MngIsDigit(WORD code) { return g_bound ? g_mng.IsDigit(code) : 0; }
int MngIsLetter(int script, WORD code) { return g_bound ? g_mng.IsLetter(script, code) : 0; }
WORD MngVaryFormCodeToDisplayCode(WORD varyCode) {
  return g_bound ? g_mng.VaryFormCodeToDisplayCode(varyCode) : 0;
}
WORD MngUNICodeToInnerCode(WORD code) { return g_bound ? g_mng.UNICodeToInnerCode(code) : 0; }
WORD MngInnerCodeToUNICode(WORD code) { return g_bound ? g_mng.InnerCodeToUNICode(code) : 0; }

void MngGetCodeDescription(int script, WORD code, char* buffer) {
  if (!buffer) return;
  buffer[0] = 0;
  if (g_bound) g_mng.GetCodeDescription(script, code, buffer);
}

int MngWordFilt(int script, const WORD* in, int n, WORD* out, int* outCount, int* indexMap) {
  if (outCount) *outCount = 0;
  if (!g_bound || !in || !out || !outCount || n < 0) return 0;
  return g_mng.WordFilt(script, in, n, out, outCount, indexMap);
}

int MngWordVary(int script, const WORD* in, int n, int ligature, int fontId, WORD* out,
                int* outCount, int* indexMap) {
  if (outCount) *outCount = 0;
  if (!g_bound || !in || !out || !outCount || n < 0) return 0;
  return g_mng.WordVary(script, in, n, ligature, fontId, out, outCount, indexMap);
}

}  // namespace zentor

int VkCodeIsLibraryReady() { return zentor::IsMngCodeLibraryBound(); }

int VkCodeBindMongolianLibrary(const char* path) { return zentor::BindMngCodeLibrary(path); }
