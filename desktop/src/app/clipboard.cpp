// The clipboard's text, whole. Under X11 a large text is sent in parts (the INCR transfer of the
// selection protocol), which SDL 2 does not read: it reports an empty clipboard instead. Under X11
// the text is therefore asked for here, on a connection of its own to SDL's display, and read in
// as many parts as the owner sends; other video drivers are read through SDL.
#include "app/clipboard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <type_traits>

#include "app/clipboard_x11.h"

namespace {

// The calls, from the Xlib that SDL has loaded already.
const X11Calls* xlib() {
  static const X11Calls* const lib = []() -> const X11Calls* {
    void* h = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return nullptr;
    static X11Calls x;
    bool ok = true;
    const auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
      ok = ok && fn != nullptr;
    };
    get(x.open_display, "XOpenDisplay");
    get(x.close_display, "XCloseDisplay");
    get(x.display_string, "XDisplayString");
    get(x.connection_number, "XConnectionNumber");
    get(x.default_root_window, "XDefaultRootWindow");
    get(x.intern_atom, "XInternAtom");
    get(x.get_selection_owner, "XGetSelectionOwner");
    get(x.create_simple_window, "XCreateSimpleWindow");
    get(x.select_input, "XSelectInput");
    get(x.convert_selection, "XConvertSelection");
    get(x.check_if_event, "XCheckIfEvent");
    get(x.get_window_property, "XGetWindowProperty");
    get(x.delete_property, "XDeleteProperty");
    get(x.free, "XFree");
    get(x.flush, "XFlush");
    x.pump_events = SDL_PumpEvents;
    return ok ? &x : nullptr;
  }();
  return lib;
}

// The event waited for: the owner's answer to the request, or a new part of the text.
struct Awaited {
  Window window;
  Atom property;
  bool answer;
};

Bool is_awaited(Display*, XEvent* e, XPointer arg) {
  const Awaited& a = *reinterpret_cast<const Awaited*>(arg);
  if (a.answer) return e->type == SelectionNotify && e->xselection.requestor == a.window;
  return e->type == PropertyNotify && e->xproperty.window == a.window && e->xproperty.atom == a.property &&
         e->xproperty.state == PropertyNewValue;
}

// Waits up to a second for the event. SDL's own events are pumped meanwhile, so that the program's
// own window answers when it owns the clipboard.
bool wait_for(const X11Calls& x, Display* d, Awaited a, XEvent& e) {
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::now() + std::chrono::seconds(1);
  while (true) {
    if (x.check_if_event(d, &e, is_awaited, reinterpret_cast<XPointer>(&a))) return true;
    x.pump_events();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (left <= 0) return false;
    pollfd p{x.connection_number(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left < 10 ? left : 10));
  }
}

// Appends the property's value (in bytes) to `out` and deletes the property; its type in `type`
// (None where the window does not hold it). A property found missing is not deleted: the owner may
// put the next part there between the look and the delete, which would throw that part away.
bool take_property(const X11Calls& x, Display* d, Window w, Atom property, std::string& out, Atom& type) {
  long offset = 0;  // in 32-bit units
  while (true) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.get_window_property(d, w, property, offset, 1L << 20, False, AnyPropertyType, &type, &format, &items, &after,
                            &data) != Success)
      return false;
    const std::size_t bytes = format == 8 ? items : 0;  // a text is made of 8-bit items
    if (data != nullptr) {
      out.append(reinterpret_cast<const char*>(data), bytes);
      x.free(data);
    }
    if (type == None) return true;
    if (after == 0 || bytes == 0) break;
    offset += static_cast<long>(bytes / 4);
  }
  x.delete_property(d, w, property);
  x.flush(d);
  return true;
}

}  // namespace

ClipboardRead read_x11_clipboard(const X11Calls& x, const char* name, std::string& text) {
  using Read = ClipboardRead;
  Display* d = x.open_display(name);
  if (d == nullptr) return Read::NotOffered;
  const Atom clipboard = x.intern_atom(d, "CLIPBOARD", False), utf8 = x.intern_atom(d, "UTF8_STRING", False);
  const Atom incr = x.intern_atom(d, "INCR", False), property = x.intern_atom(d, "OLVENA_PASTE", False);
  Read result = Read::NotOffered;
  if (x.get_selection_owner(d, clipboard) != None) {
    const Window w = x.create_simple_window(d, x.default_root_window(d), 0, 0, 1, 1, 0, 0, 0);
    x.select_input(d, w, PropertyChangeMask);
    x.convert_selection(d, clipboard, utf8, property, w, CurrentTime);
    x.flush(d);
    XEvent e;
    std::string got;
    Atom type = None;
    result = Read::NoAnswer;
    if (wait_for(x, d, Awaited{w, property, true}, e)) {
      result = Read::NotOffered;
      if (e.xselection.property != None && take_property(x, d, w, property, got, type)) {
        if (type == utf8) {
          text = std::move(got);
          result = Read::Text;
        } else if (type == incr) {
          // The owner sends the next part each time the last one is taken; an empty part ends it.
          got.clear();
          result = Read::NoAnswer;
          while (wait_for(x, d, Awaited{w, property, false}, e)) {
            const std::size_t before = got.size();
            if (!take_property(x, d, w, property, got, type)) break;
            if (type == None) continue;  // the notice of a part already taken
            if (got.size() == before) {
              text = std::move(got);
              result = Read::Text;
              break;
            }
          }
        }
      }
    }
  }
  x.close_display(d);  // its window goes with it
  return result;
}

std::string clipboard_text_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const X11Calls* x = xlib();
  if (window != nullptr && x != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    std::string text;
    switch (read_x11_clipboard(*x, x->display_string(info.info.x11.display), text)) {
      case ClipboardRead::Text: return text;
      case ClipboardRead::NoAnswer: return {};  // SDL would wait for the same owner again
      case ClipboardRead::NotOffered: break;    // no owner (SDL then reads the old cut buffer) or no UTF-8 text
    }
  }
  std::string text;
  if (char* t = SDL_GetClipboardText()) {
    text = t;
    SDL_free(t);
  }
  return text;
}
