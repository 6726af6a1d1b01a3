#pragma once
// Tests against outside references (HarfBuzz, Noto Sans Mongolian, the
// Unicode data) need those installed.  Where one is missing such a test is
// skipped, except when $MONGOL_REFERENCES_REQUIRED is set, as scripts/test.sh
// sets it after installing them: then the test fails, so that a suite that
// should have compared with the references cannot pass without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testsupport {

inline bool ReferencesRequired() {
  const char* v = std::getenv("MONGOL_REFERENCES_REQUIRED");
  return v && *v && std::string(v) != "0";
}

}  // namespace testsupport

// Ends the test at once when `available` is false: fails it when references
// are required, else skips it; `what` names what is missing.
#define REQUIRE_REFERENCE(available, what)                                                        \
  do {                                                                                            \
    if (!(available)) {                                                                           \
      if (testsupport::ReferencesRequired()) FAIL() << what << " is not installed (scripts/setup.sh)"; \
      GTEST_SKIP() << what << " is not installed (scripts/setup.sh installs it)";                 \
    }                                                                                             \
  } while (0)
