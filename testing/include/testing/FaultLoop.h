#pragma once
// Failure loops: an operation run again and again with the n-th allocation,
// file write, flush or rename failing, for n = 1, 2, ... until it runs
// through, and the files it touches compared with what they held before and
// after a clean run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "testing/TempFolder.h"

namespace testsupport {

// The faults the platform's test hooks make.
enum class Fault { allocation, write, flush, rename };

inline const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::allocation: return "allocation";
    case Fault::write: return "file write";
    case Fault::flush: return "file flush";
    case Fault::rename: return "file rename";
  }
  return "?";
}

// Arms the n-th next fault of the kind (0 switches it off); returns how many
// were still to come before the fault armed earlier, 0 when it fired.
inline int ArmFault(Fault fault, int n) {
  switch (fault) {
    case Fault::allocation: return PlatformFailNthNextAllocation(n);
    case Fault::write: return PlatformFailNthNextFileWrite(n);
    case Fault::flush: return PlatformFailNthNextFileFlush(n);
    case Fault::rename: return PlatformFailNthNextFileRename(n);
  }
  return 0;
}

// The bytes of each file, "none" where there is none.
inline std::vector<std::string> FileStates(const std::vector<std::string>& paths) {
  std::vector<std::string> states;
  for (const std::string& path : paths) states.push_back(PathExists(path) ? "=" + ReadWholeFile(path) : "none");
  return states;
}

// For each kind of fault and n = 1, 2, ...: `prepare()`, then `run()` with
// the n-th fault armed (a CException* it throws counts as a failure and is
// deleted), until an operation runs through without reaching its fault.
// After each fault that fired, `check(fault, n, succeeded)` looks at what it
// left; no memory block may be left behind.  Every kind must run through
// within `limit` tries.
template <class Prepare, class Run, class Check>
void LoopFaults(const std::vector<Fault>& faults, Prepare prepare, Run run, Check check, int limit = 1000) {
  for (Fault fault : faults) {
    bool ranThrough = false;
    for (int n = 1; n < limit && !ranThrough; ++n) {
      prepare();
      const long blocks = PlatformLiveBlockCount();
      ArmFault(fault, n);
      bool succeeded = false;
      try {
        succeeded = run();
      } catch (CException* e) {
        e->Delete();
      }
      ranThrough = ArmFault(fault, 0) > 0;
      if (ranThrough) break;
      EXPECT_LE(PlatformLiveBlockCount(), blocks) << FaultName(fault) << " " << n;
      check(fault, n, succeeded);
    }
    EXPECT_TRUE(ranThrough) << FaultName(fault) << ": never ran through";
  }
}

inline const std::vector<Fault>& AllFaults() {
  static const std::vector<Fault> all{Fault::allocation, Fault::write, Fault::flush, Fault::rename};
  return all;
}

// After a fault, each file holds its bytes from before the operation or
// those a clean run gives it, never anything between.
inline void ExpectOldOrNew(const std::vector<std::string>& paths, const std::vector<std::string>& before,
                           const std::vector<std::string>& clean, const std::string& where) {
  const std::vector<std::string> now = FileStates(paths);
  for (size_t i = 0; i < paths.size(); ++i)
    EXPECT_TRUE(now[i] == before[i] || now[i] == clean[i]) << where << ": " << paths[i] << " is neither old nor new";
}

}  // namespace testsupport
