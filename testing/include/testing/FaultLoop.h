#pragma once
// Failure loops: an operation run again and again with the n-th allocation,
// file write, flush, rename or removal failing, or the power going at the n-th file
// operation, for n = 1, 2, ... until it runs through, and the files it
// touches compared with what they held before and after a clean run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/exception.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "testing/TempFolder.h"

namespace testsupport {

// The faults the platform's test hooks make.  A power loss stops every file
// change from the n-th write, flush or rename on, and puts the files back
// to what was last flushed when the loop disarms it, before the check.  A
// power loss with names counts folder syncs too, and also puts back every
// name made, renamed or removed since its folder was last synced.
enum class Fault { allocation, write, flush, rename, remove, powerLoss, powerLossWithNames };

inline const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::allocation: return "allocation";
    case Fault::write: return "file write";
    case Fault::flush: return "file flush";
    case Fault::rename: return "file rename";
    case Fault::remove: return "file removal";
    case Fault::powerLoss: return "power loss at file operation";
    case Fault::powerLossWithNames: return "power loss, names included, at file operation";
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
    case Fault::remove: return PlatformFailNthNextFileRemove(n);
    case Fault::powerLoss:
    case Fault::powerLossWithNames:
      if (n > 0) {
        if (fault == Fault::powerLoss)
          PlatformWatchPowerLoss(n);
        else
          PlatformWatchPowerLossWithNames(n);
        return 0;
      }
      return PlatformPowerLoss();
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
  static const std::vector<Fault> all{Fault::allocation, Fault::write, Fault::flush, Fault::rename,
                                      Fault::powerLoss};
  return all;
}

// The states of files after a power loss: a file made and never flushed
// comes back empty, and the readers of the files compared here take an
// empty file for none, so it counts as none.
inline std::vector<std::string> AfterPowerLoss(std::vector<std::string> states) {
  for (std::string& state : states)
    if (state == "=") state = "none";
  return states;
}

// The files a fault leaves, as the checks compare them: after a power loss
// an empty file counts as none (see AfterPowerLoss).
inline bool IsPowerLoss(Fault fault) { return fault == Fault::powerLoss || fault == Fault::powerLossWithNames; }
inline std::vector<std::string> FileStatesAfter(Fault fault, const std::vector<std::string>& paths) {
  return IsPowerLoss(fault) ? AfterPowerLoss(FileStates(paths)) : FileStates(paths);
}

// The hidden files in a folder: the temporary files of safe saves.  A
// failure must leave none; a power loss leaves those it stopped, which
// RemoveHiddenFiles then clears away as a restart's clean-up would.
inline std::vector<std::string> HiddenFiles(const std::string& folder) {
  std::vector<std::string> hidden;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string()[0] == '.') hidden.push_back(it->path().string());
  return hidden;
}
inline void RemoveHiddenFiles(const std::string& folder) {
  for (const std::string& path : HiddenFiles(folder)) std::remove(path.c_str());
}
// What a fault may leave of temporary files in a folder, checked; after a
// power loss they are cleared away.
inline void ExpectNoTemporaryFiles(Fault fault, const std::string& folder, const std::string& where) {
  if (IsPowerLoss(fault)) {
    RemoveHiddenFiles(folder);
    return;
  }
  for (const std::string& path : HiddenFiles(folder)) ADD_FAILURE() << where << ": " << path << " stayed";
}

// After a fault, each file holds its bytes from before the operation or
// those a clean run gives it, never anything between.
inline void ExpectOldOrNew(Fault fault, const std::vector<std::string>& paths,
                           const std::vector<std::string>& before, const std::vector<std::string>& clean,
                           const std::string& where) {
  const std::vector<std::string> now = FileStatesAfter(fault, paths);
  for (size_t i = 0; i < paths.size(); ++i)
    EXPECT_TRUE(now[i] == before[i] || now[i] == clean[i]) << where << ": " << paths[i] << " is neither old nor new";
}

}  // namespace testsupport
