#include "app/shell.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "app/clipboard.h"
#include "app/fans.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "app/ui.h"
#include "thread.h"

namespace {

// The wake-up event of the open window (0 while none is open), guarded so that a worker thread
// never pushes into an event queue that is being shut down.
std::mutex g_wake_mutex;
std::uint32_t g_wake_event = 0;
std::atomic<bool> g_wake_pending{false};
// Seconds until the frame an animation asked for during the frame being drawn (negative: none).
double g_animation_wait = -1.0;
// The open window (UI thread), whose display the clipboard is read from.
SDL_Window* g_window = nullptr;

// Frames drawn after an input event: Dear ImGui settles hover states and sizes over two frames.
constexpr int FRAMES_AFTER_INPUT = 3;

std::string sdl_error() {
  const char* e = SDL_GetError();
  return e != nullptr && *e != 0 ? std::string(e) : std::string("no reason given");
}

struct GlContext {
  SDL_GLContext context = nullptr;
  const char* glsl = nullptr;
};

// OpenGL 3.2 core profile, or else any OpenGL 3.0 context.
GlContext create_gl_context(SDL_Window* window) {
  struct Try {
    int major, minor, profile;
    const char* glsl;
  };
  const Try tries[] = {{3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "#version 150"}, {3, 0, 0, "#version 130"}};
  for (const Try& t : tries) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
    if (SDL_GLContext c = SDL_GL_CreateContext(window)) return GlContext{c, t.glsl};
  }
  return GlContext{};
}

void set_icon(SDL_Window* window, const IconImage& icon) {
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4)
    return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                                      icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_NEAREST
#define GL_NEAREST 0x2600
#endif
#ifndef GL_UNPACK_ALIGNMENT
#define GL_UNPACK_ALIGNMENT 0x0CF5
#endif
#ifndef GL_TEXTURE_SWIZZLE_R
#define GL_TEXTURE_SWIZZLE_R 0x8E42
#define GL_TEXTURE_SWIZZLE_G 0x8E43
#define GL_TEXTURE_SWIZZLE_B 0x8E44
#define GL_TEXTURE_SWIZZLE_A 0x8E45
#endif

// The renderer's shaders and buffers, without the font texture it would make with them: that
// texture would be the atlas converted to RGBA (four bytes a pixel, made and uploaded on the way
// to the first frame). It is made from a one-pixel stand-in atlas instead and deleted at once.
void create_renderer_objects() {
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* fonts = io.Fonts;
  ImFontAtlas stand_in;
  stand_in.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
  stand_in.TexPixelsRGBA32[0] = 0;
  stand_in.TexWidth = stand_in.TexHeight = 1;
  io.Fonts = &stand_in;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts = fonts;
}

// The font atlas as a texture of one channel that the shaders read as white with that alpha
// (OpenGL 3.3 swizzles), or as RGBA where there are no swizzles. The atlas's own copies of the
// pixels are freed once uploaded. Returns the texture, which replaces `previous`.
GLuint upload_font_texture(GLuint previous) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  const bool swizzle = major > 3 || (major == 3 && minor >= 3);
  GLint last = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
  if (previous != 0) glDeleteTextures(1, &previous);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  if (swizzle) {
    atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  } else {
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
  atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex)));
  atlas->ClearTexData();
  return tex;
}

// A texture of one white pixel, read without filtering: what the opaque runs of the draw data are
// drawn from (see split_opaque_runs).
GLuint make_white_texture() {
  GLint last = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const unsigned char white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
  return tex;
}

void blending_off(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }
void blending_on(const ImDrawList*, const ImDrawCmd*) { glEnable(GL_BLEND); }

// Between the window and its first frame the main thread's heap grows by ~14 MiB (the GL driver's
// shaders, draw state and first draw) and each of its fresh pages used to fault on the main thread
// (~3000 faults, ~6 ms on two cores) while the other core was idle. So the heap is first grown by
// FIRST_FRAME_HEAP, kept spare at its top, and the start-up thread makes those pages resident while
// the window opens; after the first frame the heap goes back to glibc's usual spare. 12 MiB takes
// most of the faults away; more would also make resident pages that the driver allocates but never
// touches (~0.8 MiB more at 16 MiB).
constexpr std::size_t FIRST_FRAME_HEAP = 12u << 20;
constexpr int USUAL_TOP_PAD = 128 * 1024;  // glibc's default M_TOP_PAD

struct HeapSpare {
  char* from = nullptr;
  std::size_t size = 0;
};

// Grows the main arena's heap so that `bytes` lie spare at its top, and returns those pages.
HeapSpare keep_heap_spare(std::size_t bytes) {
  if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0) return {};
  char* const before = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1)) return {};
  // Blocks below the mmap threshold come from the heap's top; once the top has to grow, it grows by
  // the pad too, and the blocks given back leave it all spare.
  std::vector<void*> taken;
  while (static_cast<char*>(sbrk(0)) == before && taken.size() < 8) taken.push_back(std::malloc(120 * 1024));
  for (void* p : taken) std::free(p);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto start = reinterpret_cast<std::uintptr_t>(before);
  if (end == static_cast<std::uintptr_t>(-1) || end <= start) return {};
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (std::max(start, end - std::min<std::uintptr_t>(bytes, end - start)) + page - 1) & ~(page - 1);
  return from < end ? HeapSpare{reinterpret_cast<char*>(from), static_cast<std::size_t>(end - from)} : HeapSpare{};
}

// Faults the spare pages in without writing to them (the main thread may already be using some),
// half a MiB at a time so that the main thread's own mappings (the GL driver's libraries are being
// loaded meanwhile) are never held up for long.
void make_resident(const HeapSpare& h) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t PIECE = 512 * 1024;
  for (std::size_t at = 0; at < h.size; at += PIECE)
    if (madvise(h.from + at, std::min(PIECE, h.size - at), MADV_POPULATE_WRITE) != 0) return;  // older kernels
#else
  (void)h;
#endif
}

void release_heap_spare() {
  mallopt(M_TOP_PAD, USUAL_TOP_PAD);
  malloc_trim(USUAL_TOP_PAD);
}

std::int64_t press_code(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) return e.key.keysym.scancode;
  return -1 - static_cast<std::int64_t>(e.button.button);
}

bool holds(const std::vector<std::int64_t>& codes, std::int64_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool FrameBatch::waits(const SDL_Event& e) {
  const bool down = e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN;
  const bool up = e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP;
  if (!down && !up) return false;
  const std::int64_t code = press_code(e);
  if ((up && holds(pressed_, code)) || (down && holds(released_, code))) return true;
  (down ? pressed_ : released_).push_back(code);
  return false;
}

namespace {

class Shell {
 public:
  Shell(SDL_Window* w, GlContext gl, std::optional<IconImage> icon) : window_(w), gl_(gl), icon_(std::move(icon)) {}
  ~Shell() {
    app_.reset();
    if (font_texture_ != 0) glDeleteTextures(1, &font_texture_);
    if (white_texture_ != 0) glDeleteTextures(1, &white_texture_);
    if (backends_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    ui_.reset();
    if (gl_.context != nullptr) SDL_GL_DeleteContext(gl_.context);
    SDL_DestroyWindow(window_);
  }

  std::optional<std::string> run(std::unique_ptr<UiContext> ui, const AppCreator& create) {
    ui_ = std::move(ui);
    ui_->make_current();
    if (!ImGui_ImplSDL2_InitForOpenGL(window_, gl_.context)) return "the toolkit could not attach to the window";
    if (!ImGui_ImplOpenGL3_Init(gl_.glsl)) {
      ImGui_ImplSDL2_Shutdown();
      return "the OpenGL functions could not be loaded";
    }
    backends_ = true;
    create_renderer_objects();
    white_texture_ = make_white_texture();
    ui_->make_texture = gl_texture_factory();
    app_ = create(*ui_);
    loop();
    return std::nullopt;
  }

 private:
  void loop() {
    int frames_left = 1;  // the first frame at once
    double blink_wait = -1;
    bool running = true;
    std::optional<SDL_Event> held;  // an event kept back for the next frame
    while (running) {
      SDL_Event ev;
      bool got = false;
      if (held) {
        ev = *held, held.reset(), got = true;
      } else if (frames_left > 0) {
        got = SDL_PollEvent(&ev) != 0;
      } else if (blink_wait >= 0) {
        const int ms = std::max(1, static_cast<int>(std::ceil(blink_wait * 1000.0)));
        got = SDL_WaitEventTimeout(&ev, ms) != 0;
        if (!got) frames_left = 1;  // the text cursor changes now
      } else {
        got = SDL_WaitEvent(&ev) != 0;
      }
      FrameBatch batch;
      while (got) {
        if (batch.waits(ev)) {
          held = ev;
          break;
        }
        if (!handle(ev, frames_left)) running = false;
        got = SDL_PollEvent(&ev) != 0;
      }
      if (!running) break;
      if (frames_left > 0) {
        blink_wait = frame();
        --frames_left;
        if (icon_) {
          set_icon(window_, *icon_);
          icon_.reset();
        }
        if (app_) app_->presented();
        if (heap_spare_kept_) {
          release_heap_spare();
          heap_spare_kept_ = false;
        }
        // The font sizes the first frame did not need, now that the window shows, and the
        // characters a frame drew without their glyphs: the next frame draws them.
        if (ui_->fonts.pending()) {
          bake_remaining_fonts(*ui_);
          frames_left = std::max(frames_left, 1);
        }
      }
    }
  }

  // Returns false when the window is to close.
  bool handle(const SDL_Event& ev, int& frames_left) {
    if (ev.type == SDL_QUIT) return false;
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE &&
        ev.window.windowID == SDL_GetWindowID(window_))
      return false;
    if (g_wake_event != 0 && ev.type == g_wake_event) {
      g_wake_pending = false;
      frames_left = std::max(frames_left, 2);
      return true;
    }
    track_pointer(ev);
    feed_toolkit_event(ev);
    frames_left = std::max(frames_left, FRAMES_AFTER_INPUT);
    return true;
  }

  // The pointer where the window's own motion events put it. The toolkit's SDL backend asks for
  // the global pointer position instead, which an X server may report stale (Xvfb driven through
  // XTest keeps the position of the last click), leaving hover states stuck.
  void track_pointer(const SDL_Event& ev) {
    if (ev.type == SDL_MOUSEMOTION && ev.motion.windowID == SDL_GetWindowID(window_)) {
      pointer_ = ImVec2(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
    } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_LEAVE &&
               SDL_GetMouseState(nullptr, nullptr) == 0) {
      pointer_ = ImVec2(-FLT_MAX, -FLT_MAX);  // gone, unless a drag holds it
    }
  }

  // Draws one frame; returns the seconds until the text cursor next blinks or an animation wants
  // its next frame (negative: never).
  double frame() {
    ui_->make_current();
    if (ui_->fonts_changed) {
      font_texture_ = upload_font_texture(font_texture_);
      ui_->fonts_changed = false;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (pointer_) ImGui::GetIO().MousePos = *pointer_;
    ImGui::NewFrame();
    const double blink = theme_begin_frame(*ui_);
    g_animation_wait = -1.0;
    if (app_) app_->update(*ui_);
    ImGui::Render();
    ImDrawData* dd = ImGui::GetDrawData();
    theme_add_shadows(*ui_, dd);
    cut_fill_fans(dd);
    OpaqueRuns opaque;
    opaque.white = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(white_texture_));
    opaque.begin = blending_off;
    opaque.end = blending_on;
    split_opaque_runs(dd, opaque);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glViewport(0, 0, w, h);
    const ImVec4 bg = to_imgui_vec4(ui_->backdrop.value_or(ui_->theme.current().visuals.panel_fill));
    glClearColor(bg.x, bg.y, bg.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(dd);
    SDL_GL_SwapWindow(window_);
    if (g_animation_wait >= 0 && (blink < 0 || g_animation_wait < blink)) return g_animation_wait;
    return blink;
  }

  SDL_Window* window_;
  GlContext gl_;
  std::unique_ptr<UiContext> ui_;
  std::unique_ptr<AppFrame> app_;
  bool backends_ = false;
  GLuint font_texture_ = 0;
  GLuint white_texture_ = 0;
  bool heap_spare_kept_ = true;  // until the first frame is shown
  std::optional<ImVec2> pointer_;
  std::optional<IconImage> icon_;  // until the first frame is shown
};

// Starts SDL's video system with the shell's settings. On X11 with `egl`, OpenGL is reached through
// EGL rather than GLX: SDL's GLX start makes a throw-away context to list the extensions and matches
// the server's visuals, which takes a window about 13 ms longer to open (software OpenGL, two cores).
bool start_video(const WindowOptions& o, bool x11, bool wayland, bool egl) {
  SDL_SetHint(SDL_HINT_APP_NAME, o.title.c_str());
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // a calculator does not keep the screen awake
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, egl ? "1" : "0");
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}

struct OpenWindow {
  SDL_Window* window = nullptr;
  GlContext gl;
};

// The window with its OpenGL context, current on this thread; or the reason it cannot be made.
// `true_colour` asks for 8 bits a channel: EGL otherwise takes the config closest to SDL's default
// minimum of 3-3-2 bits, which may be a 16-bit one.
std::optional<std::string> open_window(const WindowOptions& o, bool true_colour, OpenWindow& out) {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  if (true_colour) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  }
  SDL_Window* window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                        o.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return "the window could not be created (" + sdl_error() + ")";
  SDL_SetWindowMinimumSize(window, o.min_width, o.min_height);
  const GlContext gl = create_gl_context(window);
  if (gl.context == nullptr) {
    std::string error = "no OpenGL 3 context could be created (" + sdl_error() + ")";
    SDL_DestroyWindow(window);
    return error;
  }
  SDL_GL_MakeCurrent(window, gl.context);
  SDL_GL_SetSwapInterval(1);
  out = OpenWindow{window, gl};
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shell_run(const WindowOptions& o, const AppCreator& create) {
  // The window class (X11) and app id (Wayland) are read from these when the video system starts.
  setenv("SDL_VIDEO_X11_WMCLASS", o.app_id.c_str(), 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", o.app_id.c_str(), 1);
  // X11 or Wayland, whichever the session offers (an SDL_VIDEODRIVER in the environment wins).
  const bool x11 = std::getenv("DISPLAY") != nullptr, wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!x11 && !wayland && std::getenv("SDL_VIDEODRIVER") == nullptr)
    return std::string("no display server is available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  // EGL first on X11, GLX where EGL cannot give the window (an SDL_VIDEO_X11_FORCE_EGL in the
  // environment wins over both).
  bool egl = x11;
  if (!start_video(o, x11, wayland, egl)) return "the video system could not start (" + sdl_error() + ")";
  // The toolkit context and what the first frame needs of it, made on a thread of its own while
  // SDL opens the window and loads OpenGL, and then the heap's spare made resident. Started only
  // now: SDL's video start reads the locale's compose table one character at a time, and once a
  // second thread exists every such read takes the stream's lock.
  std::unique_ptr<UiContext> ui;
  std::optional<IconImage> icon;
  const HeapSpare spare = keep_heap_spare(FIRST_FRAME_HEAP);
  const auto prepare_ui = [&ui, &icon, &o] {
    ui = std::make_unique<UiContext>();
    if (o.prepare) o.prepare(*ui);
    if (o.icon) icon = o.icon();
  };
  ScopedThread prepare([&] {
    prepare_ui();
    make_resident(spare);
  });
  const auto prepared = [&] {
    prepare.join();
    if (!ui) prepare_ui();  // the thread could not start: the work is done here
  };

  OpenWindow w;
  std::optional<std::string> error = open_window(o, egl, w);
  if (error && egl) {
    // SDL keeps the EGL road once it has taken it: the video system starts again, on GLX.
    SDL_Quit();
    egl = false;
    if (!start_video(o, x11, wayland, egl)) return "the video system could not start (" + sdl_error() + ")";
    error = open_window(o, egl, w);
  }
  if (!error) {
    {
      std::lock_guard<std::mutex> lock(g_wake_mutex);
      g_wake_event = SDL_RegisterEvents(1);
      if (g_wake_event == static_cast<std::uint32_t>(-1)) g_wake_event = 0;
    }
    prepared();
    Shell shell(w.window, w.gl, std::move(icon));
    g_window = w.window;
    error = shell.run(std::move(ui), create);
    g_window = nullptr;
    std::lock_guard<std::mutex> lock(g_wake_mutex);
    g_wake_event = 0;
  }
  SDL_Quit();
  return error;
}

void feed_toolkit_event(const SDL_Event& ev) {
  ImGui_ImplSDL2_ProcessEvent(&ev);
  if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP) return;
  ImGuiIO& io = ImGui::GetIO();
  const Uint16 mod = ev.key.keysym.mod;
  io.KeyShift = (mod & KMOD_SHIFT) != 0;
  io.KeyCtrl = (mod & KMOD_CTRL) != 0;
  io.KeyAlt = (mod & KMOD_ALT) != 0;
  io.KeySuper = (mod & KMOD_GUI) != 0;
}

std::string shell_clipboard_text() { return clipboard_text_of(g_window); }

void shell_request_redraw() {
  std::lock_guard<std::mutex> lock(g_wake_mutex);
  if (g_wake_event == 0 || g_wake_pending.exchange(true)) return;
  SDL_Event e{};
  e.type = g_wake_event;
  if (SDL_PushEvent(&e) != 1) g_wake_pending = false;
}

void shell_request_redraw_in(double seconds) {
  if (g_animation_wait < 0 || seconds < g_animation_wait) g_animation_wait = std::max(seconds, 0.0);
}
