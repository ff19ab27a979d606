/*
 * Prints the constant's name to stderr and ends the process with abort.
 */
#include "procedures/module_constant.h"

#include <cstdio>
#include <cstdlib>

void module_constant_read_after_release(const char* name) {
  std::fprintf(stderr, "internal error: the constant %s was read after its thread released it\n", name);
  std::abort();
}
