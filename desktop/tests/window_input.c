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
//   window_input shot WINDOW FILE
//                               writes the window's pixels to FILE as a binary PPM image (written
//                               aside and renamed, so FILE always holds a whole image); exit status
//                               1 when the window cannot be read
//   window_input count FILE COLOUR [FUZZ]
//                               prints how many pixels of the PPM image are of the colour, written
//                               "#RRGGBB" or "srgb(R,G,B)"; with FUZZ (a percentage), how many lie
//                               within that distance of it (the root of the mean square of the
//                               three channels' differences, as a part of 255: ImageMagick's fuzz)
//   window_input hash FILE WxH+X+Y
//                               prints a hash of the pixels of that region of the PPM image (the
//                               part inside the image): equal hashes, equal pixels
//   window_input pixel FILE X Y prints the colour of one pixel of the PPM image as "srgb(R,G,B)"
// The XTest library is opened at run time (only its run-time part needs to be installed); exit
// status 77 where it or the X server's extension is missing, 1 on other failures.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// Lets the program take in each key before the next one comes, as a user's typing would.
static void pause_a_little(Display* d) {
  XSync(d, False);
  usleep(30 * 1000);
}

// A key is let go of at once after it is pressed (the program sees the press and the release in
// frames of their own all the same): held while this tool waits for a loaded machine to run it,
// the key would repeat, in the X server and in the toolkit.
static void key_sent(Display* d) { XSync(d, False); }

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
  key_sent(d);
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
  key_sent(d);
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

// ---- Screenshots: the window read once with XGetImage, measured from the file (one image per
// look, so that every measure of a look sees the same frame).

static int x_error_seen;
static int note_x_error(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  x_error_seen = 1;
  return 0;
}

// The bits of a channel's mask: where it starts and how wide it is.
static void mask_bits(unsigned long mask, int* shift, int* width) {
  *shift = 0;
  *width = 0;
  if (mask == 0) return;
  while (!(mask & 1ul)) mask >>= 1, ++*shift;
  while (mask & 1ul) mask >>= 1, ++*width;
}

static unsigned char channel(unsigned long pixel, int shift, int width) {
  const unsigned long v = (pixel >> shift) & ((1ul << width) - 1);
  return width >= 8 ? (unsigned char)(v >> (width - 8)) : (unsigned char)(v * 255 / ((1ul << width) - 1));
}

static int save_shot(Display* d, Window w, const char* path) {
  XSetErrorHandler(note_x_error);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || x_error_seen) return 1;
  XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  XSync(d, False);
  if (img == NULL || x_error_seen) return 1;
  int rs, rw, gs, gw, bs, bw;
  mask_bits(img->red_mask, &rs, &rw);
  mask_bits(img->green_mask, &gs, &gw);
  mask_bits(img->blue_mask, &bs, &bw);
  char aside[4096];
  snprintf(aside, sizeof aside, "%s.part", path);
  FILE* f = fopen(aside, "wb");
  unsigned char* row = malloc((size_t)a.width * 3);
  if (f == NULL || row == NULL) return 1;
  fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      row[3 * x] = channel(p, rs, rw);
      row[3 * x + 1] = channel(p, gs, gw);
      row[3 * x + 2] = channel(p, bs, bw);
    }
    fwrite(row, 3, (size_t)a.width, f);
  }
  free(row);
  XDestroyImage(img);
  if (fclose(f) != 0) return 1;
  return rename(aside, path) == 0 ? 0 : 1;
}

struct Image {
  int w, h;
  unsigned char* rgb;
};

static int read_ppm(const char* path, struct Image* img) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return 1;
  int max = 0;
  const int ok = fscanf(f, "P6 %d %d %d", &img->w, &img->h, &max) == 3 && max == 255 && fgetc(f) != EOF;
  const size_t n = ok ? (size_t)img->w * (size_t)img->h * 3 : 0;
  img->rgb = ok ? malloc(n > 0 ? n : 1) : NULL;
  const int read = img->rgb != NULL && fread(img->rgb, 1, n, f) == n;
  fclose(f);
  return read ? 0 : 1;
}

static int parse_colour(const char* s, int rgb[3]) {
  unsigned v;
  if (sscanf(s, "#%6x", &v) == 1 && strlen(s) == 7) {
    rgb[0] = (int)(v >> 16), rgb[1] = (int)((v >> 8) & 0xff), rgb[2] = (int)(v & 0xff);
    return 1;
  }
  return sscanf(s, "srgb(%d,%d,%d)", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

static int count_pixels(const char* path, const char* colour, const char* fuzz) {
  struct Image img;
  int want[3];
  if (read_ppm(path, &img) != 0 || !parse_colour(colour, want)) return 1;
  const double limit = fuzz != NULL ? atof(fuzz) / 100.0 * 255.0 : 0.0;
  long n = 0;
  for (size_t i = 0; i < (size_t)img.w * (size_t)img.h; ++i) {
    const unsigned char* p = img.rgb + 3 * i;
    const double dr = p[0] - want[0], dg = p[1] - want[1], db = p[2] - want[2];
    if ((dr * dr + dg * dg + db * db) / 3.0 <= limit * limit) ++n;
  }
  printf("%ld\n", n);
  return 0;
}

static int hash_region(const char* path, const char* geometry) {
  struct Image img;
  int w, h, x0, y0;
  if (read_ppm(path, &img) != 0 || sscanf(geometry, "%dx%d+%d+%d", &w, &h, &x0, &y0) != 4) return 1;
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (int y = y0 < 0 ? 0 : y0; y < y0 + h && y < img.h; ++y)
    for (int x = x0 < 0 ? 0 : x0; x < x0 + w && x < img.w; ++x)
      for (int c = 0; c < 3; ++c) hash = (hash ^ img.rgb[3 * ((size_t)y * (size_t)img.w + (size_t)x) + (size_t)c]) * 1099511628211ull;
  printf("%016llx\n", hash);
  return 0;
}

static int print_pixel(const char* path, int x, int y) {
  struct Image img;
  if (read_ppm(path, &img) != 0 || x < 0 || y < 0 || x >= img.w || y >= img.h) return 1;
  const unsigned char* p = img.rgb + 3 * ((size_t)y * (size_t)img.w + (size_t)x);
  printf("srgb(%d,%d,%d)\n", p[0], p[1], p[2]);
  return 0;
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
            "usage: window_input click X Y | move X Y | keys KEY... | type TEXT | resize WINDOW W H | clip BYTES | paste"
            " | shot WINDOW FILE | count FILE COLOUR [FUZZ] | hash FILE WxH+X+Y | pixel FILE X Y\n");
    return 2;
  }
  if (strcmp(argv[1], "count") == 0 && (argc == 4 || argc == 5)) return count_pixels(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
  if (strcmp(argv[1], "hash") == 0 && argc == 4) return hash_region(argv[2], argv[3]);
  if (strcmp(argv[1], "pixel") == 0 && argc == 5) return print_pixel(argv[2], atoi(argv[3]), atoi(argv[4]));
  if (strcmp(argv[1], "shot") == 0 && argc == 4) {
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
      fprintf(stderr, "window_input: no X display\n");
      return 1;
    }
    const int status = save_shot(d, (Window)strtoul(argv[2], NULL, 0), argv[3]);
    XCloseDisplay(d);
    return status;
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
