// The notepad program's entry.
#include "TavrelMain.h"

int main(int argc, char** argv) { return TavrelMain(argc, argv, true); }
