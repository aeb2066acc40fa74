/*
 * Starts and shuts down the library, exiting with 1 if starting fails.
 */
#include <rip/rip.h>

int main() {
  if (RIPInitialize() != 1) return 1;
  RIPShutdown();
  return 0;
}
