// Process entry of orbek. The engine itself lives in the subsystem libraries.
#include "core/console.h"

int main(int argc, char** argv) {
  orbek::core::console_print("\nUse: PELOR name[.WDL] [options]");
  return 0;
}
