// The yardstick of the start-up benchmark: the least an SDL2 + OpenGL program does to show a
// window (1320 x 860, an OpenGL 3 context, one cleared frame), then it waits to be closed.
#include <SDL.h>
#include <SDL_opengl.h>

int main(int argc, char** argv) {
  (void)argc, (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1320, 860, SDL_WINDOW_OPENGL);
  if (w == NULL) return 1;
  SDL_GLContext gl = SDL_GL_CreateContext(w);
  if (gl == NULL) return 1;
  glClearColor(0.07f, 0.07f, 0.09f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(w);
  for (SDL_Event e; SDL_WaitEvent(&e) && e.type != SDL_QUIT;) {}
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
