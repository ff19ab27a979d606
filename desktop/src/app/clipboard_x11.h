// The X11 clipboard reader behind clipboard_text_of, with the Xlib calls it makes in a table, so
// that it can be run against an owner that sends its parts at any moment.
#pragma once
#include <X11/Xlib.h>

#include <string>

struct X11Calls {
  Display* (*open_display)(const char*);
  int (*close_display)(Display*);
  char* (*display_string)(Display*);
  int (*connection_number)(Display*);
  Window (*default_root_window)(Display*);
  Atom (*intern_atom)(Display*, const char*, Bool);
  Window (*get_selection_owner)(Display*, Atom);
  Window (*create_simple_window)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long);
  int (*select_input)(Display*, Window, long);
  int (*convert_selection)(Display*, Atom, Atom, Atom, Window, Time);
  Bool (*check_if_event)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer);
  int (*get_window_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                           unsigned char**);
  int (*delete_property)(Display*, Window, Atom);
  int (*free)(void*);
  int (*flush)(Display*);
  void (*pump_events)();  // the program's own events, while it waits for the owner
};

// Text: `text` holds the owner's whole text. NotOffered: nobody owns the clipboard, or its owner
// offers no UTF-8 text. NoAnswer: the owner did not answer, or stopped before the last part (then
// nothing of the text is kept).
enum class ClipboardRead { Text, NotOffered, NoAnswer };

// The clipboard of the display `name`, asked for as UTF-8 text, read in as many parts as the owner
// sends it in; each wait for the owner lasts up to a second.
ClipboardRead read_x11_clipboard(const X11Calls& x, const char* name, std::string& text);
