// The GUI application shell: the main window (SDL2, OpenGL 3), its Dear ImGui context and the event
// loop. The window is redrawn after input and after an explicit wake-up, never continuously, so an
// idle window costs no CPU.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UiContext;
union SDL_Event;

struct IconImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // row-major, 4 bytes a pixel, rows packed
};

struct WindowOptions {
  std::string title;
  std::string app_id;  // window class on X11, app id on Wayland
  int width = 1320, height = 860;
  int min_width = 760, min_height = 520;
  // The window icon, or none. Decoded on the start-up thread and given to the window right after
  // its first frame: sending 256 x 256 pixels to the X server cost about 1 ms on the way there.
  std::function<std::optional<IconImage>()> icon;
  // Work for the first frame that needs no window (building the font atlas, reading the built-in
  // data): done on another thread while the window and its OpenGL context are being made.
  std::function<void(UiContext&)> prepare;
};

// The application object the shell owns while the window is open: update draws one frame (on the
// UI thread, between ImGui::NewFrame and ImGui::Render).
class AppFrame {
 public:
  virtual ~AppFrame() = default;
  virtual void update(UiContext& ui) = 0;
  // Called after each frame is on the screen (UI thread).
  virtual void presented() {}
};

// Called once, after the window and its drawing context exist, with the window's toolkit context.
using AppCreator = std::function<std::unique_ptr<AppFrame>(UiContext& ui)>;

// Opens the window, creates the application and runs the event loop on the calling thread until the
// window is closed. Returns nothing then, or the reason the window or its OpenGL context could not
// be created.
std::optional<std::string> shell_run(const WindowOptions& options, const AppCreator& create);

// The events the event loop hands to the toolkit before one frame. Dear ImGui samples the keys
// and buttons once per frame, so a key or button released in the batch it was pressed in would
// never be seen pressed, and one pressed again in the batch that released it would be seen held
// throughout (the second press of a quick double Tab lost): such an event ends the batch and waits
// for the next frame.
class FrameBatch {
 public:
  // Whether `e` waits for the next frame; when it does not, it is part of this batch.
  bool waits(const SDL_Event& e);

 private:
  std::vector<std::int64_t> pressed_, released_;  // scancodes, and -1 - button for mouse buttons
};

// Hands one event to the toolkit's SDL backend (the current context). A key event sets the
// modifier keys as they were when it happened: the backend reads SDL's current modifier state
// instead, which already holds the releases still waiting in the queue (Ctrl+K typed while a frame
// is being drawn would reach the toolkit as a plain K).
void feed_toolkit_event(const SDL_Event& ev);

// The whole text on the clipboard, however its owner sends it (under X11 a large text comes in
// parts, which SDL alone does not read); empty when there is none. UI thread.
std::string shell_clipboard_text();

// Asks the shell to draw another frame soon. Callable from any thread; does nothing when no window
// is open.
void shell_request_redraw();

// Asks for a frame after `seconds` (UI thread, during a frame): for animations such as a spinner.
// The earliest request of a frame counts; it lapses after the frame it asked for.
void shell_request_redraw_in(double seconds);

// The built-in window icon (the embedded PNG decoded to RGBA), or none when it cannot be decoded.
std::optional<IconImage> builtin_icon();
