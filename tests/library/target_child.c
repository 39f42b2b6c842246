/*
 * A program built for the target, started by the platform tests: it prints
 * each argument on a line of its own and exits with a status of its own, so
 * that the caller can tell that it really ran.
 */
#include <stdio.h>

#define TARGET_CHILD_STATUS 7

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    puts(argv[i]);
  }
  return TARGET_CHILD_STATUS;
}
