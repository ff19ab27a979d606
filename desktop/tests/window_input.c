// Drives a window under the test X server like a user would, through the XTest extension:
//   window_input click X Y      moves the pointer to (X, Y) on the screen and clicks the left button
//   window_input move X Y       moves the pointer to (X, Y) on the screen
//   window_input keys KEY...    presses and releases each key in turn; a key is a keysym name
//                               ("Return", "BackSpace", "a") or modifiers and a keysym joined by
//                               "+" ("ctrl+a")
//   window_input type TEXT      types the ASCII text, a key for each character
//   window_input resize WINDOW W H
//                               resizes the window (its id as xwininfo writes it) to W by H
//                               pixels, as a window manager would on the user's behalf
//   window_input clip BYTES     owns the clipboard, holding BYTES bytes of text ("x"s), and hands
//                               them to every program that asks for UTF-8 text, in parts (INCR)
//                               where they do not fit one request, as xclip does; prints "ready"
//                               once it owns the clipboard and runs until it loses it or is killed
//   window_input paste          prints the clipboard's text as its owner hands it over as UTF-8 in
//                               one part; exit status 1 when nobody holds the clipboard or it
//                               does not answer within 5 s
// The XTest library is opened at run time (only its run-time part needs to be installed); exit
// status 77 where it or the X server's extension is missing, 1 on other failures.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*FakeKey)(Display*, unsigned int, Bool, unsigned long);
typedef int (*FakeButton)(Display*, unsigned int, Bool, unsigned long);
typedef int (*FakeMotion)(Display*, int, int, int, unsigned long);
typedef Bool (*QueryExtension)(Display*, int*, int*, int*, int*);

static FakeKey fake_key;
static FakeButton fake_button;
static FakeMotion fake_motion;

// Lets the program take in each event before the next one comes, as a user's typing would.
static void pause_a_little(Display* d) {
  XSync(d, False);
  usleep(30 * 1000);
}

static int key(Display* d, KeySym sym, Bool press) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return 0;
  fake_key(d, code, press, CurrentTime);
  return 1;
}

// "ctrl+a", "shift+Tab", "Return".
static int chord(Display* d, const char* spec) {
  KeySym mods[4];
  int n = 0;
  char buf[64];
  snprintf(buf, sizeof buf, "%s", spec);
  char* name = buf;
  for (char* plus; (plus = strchr(name, '+')) != NULL && plus[1] != 0 && n < 4; name = plus + 1) {
    *plus = 0;
    if (strcmp(name, "ctrl") == 0) mods[n++] = XK_Control_L;
    else if (strcmp(name, "shift") == 0) mods[n++] = XK_Shift_L;
    else if (strcmp(name, "alt") == 0) mods[n++] = XK_Alt_L;
    else return 0;
  }
  const KeySym sym = XStringToKeysym(name);
  if (sym == NoSymbol) return 0;
  for (int i = 0; i < n; ++i) key(d, mods[i], True);
  int ok = key(d, sym, True);
  pause_a_little(d);
  ok = key(d, sym, False) && ok;
  for (int i = n - 1; i >= 0; --i) key(d, mods[i], False);
  pause_a_little(d);
  return ok;
}

static int type_char(Display* d, char c) {
  char name[2] = {c, 0};
  const KeySym sym = c == ' ' ? XK_space : c == '.' ? XK_period : c == '-' ? XK_minus : XStringToKeysym(name);
  if (sym == NoSymbol) return 0;
  const Bool shift = c >= 'A' && c <= 'Z';
  if (shift) key(d, XK_Shift_L, True);
  int ok = key(d, sym, True);
  pause_a_little(d);
  ok = key(d, sym, False) && ok;
  if (shift) key(d, XK_Shift_L, False);
  pause_a_little(d);
  return ok;
}

// Serves the text until the clipboard goes to another owner; one transfer in parts at a time.
static int serve_clipboard(Display* d, long bytes) {
  char* text = malloc(bytes > 0 ? (size_t)bytes : 1);
  if (text == NULL) return 1;
  memset(text, 'x', (size_t)bytes);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom targets = XInternAtom(d, "TARGETS", False), incr = XInternAtom(d, "INCR", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != w) return 1;
  long chunk = XExtendedMaxRequestSize(d) / 4;  // xclip's part size
  if (chunk == 0) chunk = XMaxRequestSize(d) / 4;
  printf("ready\n");
  fflush(stdout);
  Window to = None;
  Atom property = None;
  long sent = 0;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear) return 0;
    if (e.type == SelectionRequest) {
      const XSelectionRequestEvent* r = &e.xselectionrequest;
      XSelectionEvent answer = {0};
      answer.type = SelectionNotify;
      answer.display = d;
      answer.requestor = r->requestor;
      answer.selection = r->selection;
      answer.target = r->target;
      answer.property = r->property;
      answer.time = r->time;
      if (r->target == targets) {
        Atom offered[2] = {targets, utf8};
        XChangeProperty(d, r->requestor, r->property, XA_ATOM, 32, PropModeReplace, (unsigned char*)offered, 2);
      } else if (r->target == utf8 && bytes > chunk && to == None) {
        long size = bytes;
        XSelectInput(d, r->requestor, PropertyChangeMask);
        XChangeProperty(d, r->requestor, r->property, incr, 32, PropModeReplace, (unsigned char*)&size, 1);
        to = r->requestor;
        property = r->property;
        sent = 0;
      } else if (r->target == utf8 && bytes <= chunk) {
        XChangeProperty(d, r->requestor, r->property, utf8, 8, PropModeReplace, (unsigned char*)text, (int)bytes);
      } else {
        answer.property = None;
      }
      XSendEvent(d, r->requestor, False, 0, (XEvent*)&answer);
      XFlush(d);
    } else if (e.type == PropertyNotify && to != None && e.xproperty.window == to && e.xproperty.atom == property &&
               e.xproperty.state == PropertyDelete) {
      // The last part was taken: the next one, and after the last an empty one.
      const long n = bytes - sent < chunk ? bytes - sent : chunk;
      XChangeProperty(d, to, property, utf8, 8, PropModeReplace, (unsigned char*)text + sent, (int)n);
      sent += n;
      if (n == 0) {
        XSelectInput(d, to, NoEventMask);
        to = None;
      }
      XFlush(d);
    }
  }
}

// Asks the clipboard's owner for its text and prints it.
static int print_clipboard(Display* d) {
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom into = XInternAtom(d, "WINDOW_INPUT_PASTE", False);
  if (XGetSelectionOwner(d, clipboard) == None) return 1;
  XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
  XFlush(d);
  for (int waited = 0; waited < 5000; waited += 10) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionNotify || e.xselection.requestor != w) continue;
      if (e.xselection.property == None) return 1;
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = NULL;
      if (XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data) != Success)
        return 1;
      const int ok = type == utf8 && format == 8;
      if (ok) fwrite(data, 1, n, stdout);
      if (data != NULL) XFree(data);
      return ok ? 0 : 1;
    }
    usleep(10 * 1000);
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr,
            "usage: window_input click X Y | move X Y | keys KEY... | type TEXT | resize WINDOW W H | clip BYTES | paste\n");
    return 2;
  }
  if (strcmp(argv[1], "resize") == 0 && argc == 5) {
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
      fprintf(stderr, "window_input: no X display\n");
      return 1;
    }
    XResizeWindow(d, (Window)strtoul(argv[2], NULL, 0), (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]));
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
  }
  if (strcmp(argv[1], "clip") == 0 && argc == 3) {
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
      fprintf(stderr, "window_input: no X display\n");
      return 1;
    }
    return serve_clipboard(d, atol(argv[2]));
  }
  if (strcmp(argv[1], "paste") == 0 && argc == 2) {
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
      fprintf(stderr, "window_input: no X display\n");
      return 1;
    }
    const int status = print_clipboard(d);
    XCloseDisplay(d);
    return status;
  }
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (xtst == NULL) {
    fprintf(stderr, "window_input: no XTest library (%s)\n", dlerror());
    return 77;
  }
  fake_key = (FakeKey)dlsym(xtst, "XTestFakeKeyEvent");
  fake_button = (FakeButton)dlsym(xtst, "XTestFakeButtonEvent");
  fake_motion = (FakeMotion)dlsym(xtst, "XTestFakeMotionEvent");
  const QueryExtension query = (QueryExtension)dlsym(xtst, "XTestQueryExtension");
  if (!fake_key || !fake_button || !fake_motion || !query) return 77;
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "window_input: no X display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!query(d, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "window_input: the X server has no XTest extension\n");
    return 77;
  }
  int ok = 1;
  if (strcmp(argv[1], "click") == 0 && argc == 4) {
    fake_motion(d, -1, atoi(argv[2]), atoi(argv[3]), CurrentTime);
    pause_a_little(d);
    fake_button(d, 1, True, CurrentTime);
    pause_a_little(d);
    fake_button(d, 1, False, CurrentTime);
    pause_a_little(d);
  } else if (strcmp(argv[1], "move") == 0 && argc == 4) {
    fake_motion(d, -1, atoi(argv[2]), atoi(argv[3]), CurrentTime);
    pause_a_little(d);
  } else if (strcmp(argv[1], "keys") == 0) {
    for (int i = 2; i < argc && ok; ++i) ok = chord(d, argv[i]);
  } else if (strcmp(argv[1], "type") == 0 && argc == 3) {
    for (const char* c = argv[2]; *c && ok; ++c) ok = type_char(d, *c);
  } else {
    fprintf(stderr, "window_input: unknown command\n");
    ok = 0;
  }
  XCloseDisplay(d);
  if (!ok) fprintf(stderr, "window_input: a key could not be sent\n");
  return ok ? 0 : 1;
}
