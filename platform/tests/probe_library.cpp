// A tiny library that the module tests load by name: it registers a string
// table of its own and tells its module handle.
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {
const PlatformStringEntry kStrings[] = {
    {1, "探针"},
    {2, "probe"},
};
PLATFORM_STRING_TABLE(kStrings);
}  // namespace

extern "C" __attribute__((visibility("default"))) int ProbeAnswer() { return 42; }
extern "C" __attribute__((visibility("default"))) HMODULE ProbeModule() { return PLATFORM_THIS_MODULE(); }
