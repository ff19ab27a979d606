// Preloaded into a program by the start-up benchmark: when the program shows its first frame (its
// first SDL_GL_SwapWindow returns), the probe writes the CLOCK_MONOTONIC time in nanoseconds as
// one decimal line to the file descriptor named by OL_FIRST_FRAME_FD, once.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef void (*swap_fn)(SDL_Window*);

void SDL_GL_SwapWindow(SDL_Window* window) {
  static swap_fn real = NULL;
  static int reported = 0;
  if (real == NULL) real = (swap_fn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (real != NULL) real(window);
  if (reported) return;
  reported = 1;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const char* fd_text = getenv("OL_FIRST_FRAME_FD");
  if (fd_text == NULL) return;
  char line[32];
  const int n = snprintf(line, sizeof line, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
  if (n > 0 && write(atoi(fd_text), line, (size_t)n) < 0) return;
}
