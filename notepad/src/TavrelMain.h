#pragma once
// The program's run, for its entry and for tests: the arguments as main
// gets them; without `useDisplay` no display is opened.  The exit code.
int TavrelMain(int argc, const char* const* argv, bool useDisplay);
