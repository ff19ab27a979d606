// The X11 clipboard reader against an owner played here: one that hands its text over in one part
// or in many, at once or only after the reader has looked again, or that stops half way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "app/clipboard_x11.h"

namespace {

// When the owner puts a part on the reader's window, once the reader has taken the last one.
enum class Timing {
  AtOnce,        // as the last part is deleted
  AfterALook,    // only after the reader has next looked at the property (or waited for it)
  Alternately,   // the one and the other in turn
  StopsAfterOne  // the first part at once, then nothing
};

struct Property {
  Atom type = None;
  int format = 8;
  std::string bytes;
};

// One display with one requesting window, the reader's, and an owner of the clipboard.
struct FakeServer {
  std::string text;
  std::size_t part = 0;  // the owner's largest part; a longer text goes in parts
  Timing timing = Timing::AtOnce;
  bool owned = true;

  std::map<std::string, Atom> atoms;
  std::map<Atom, Property> properties;  // on the reader's window
  std::deque<XEvent> events;            // the reader's
  std::size_t sent = 0;                 // of the text, in parts
  int parts = 0;
  bool transfer = false, pending = false, done = false;
  int open_displays = 0;
};

FakeServer* server = nullptr;
char display_token;
constexpr Window ROOT = 1, READER = 2, OWNER = 3;

Display* display() { return reinterpret_cast<Display*>(&display_token); }
Atom atom(const char* name) {
  auto [it, added] = server->atoms.try_emplace(name, static_cast<Atom>(100 + server->atoms.size()));
  return it->second;
}

void notify_property(Atom property, int state) {
  XEvent e{};
  e.xproperty.type = PropertyNotify;
  e.xproperty.window = READER;
  e.xproperty.atom = property;
  e.xproperty.state = state;
  server->events.push_back(e);
}

void put_property(Atom property, Atom type, int format, std::string bytes) {
  server->properties[property] = Property{type, format, std::move(bytes)};
  notify_property(property, PropertyNewValue);
}

// The owner's next part of the transfer; an empty one after the last.
void send_part() {
  FakeServer& s = *server;
  s.pending = false;
  if (s.timing == Timing::StopsAfterOne && s.parts == 1) return;
  const std::size_t n = std::min(s.part, s.text.size() - s.sent);
  put_property(atom("OLVENA_PASTE"), atom("UTF8_STRING"), 8, s.text.substr(s.sent, n));
  s.sent += n;
  ++s.parts;
  if (n == 0) s.transfer = false, s.done = true;
}

// The owner learns that the reader took a part.
void part_taken() {
  FakeServer& s = *server;
  if (!s.transfer) return;
  const bool later = s.timing == Timing::AfterALook || (s.timing == Timing::Alternately && s.parts % 2 == 1);
  if (later) {
    s.pending = true;
  } else {
    send_part();
  }
}

const X11Calls fake_calls = {
    [](const char*) {
      ++server->open_displays;
      return display();
    },
    [](Display*) {
      --server->open_displays;
      return 0;
    },
    [](Display*) { return const_cast<char*>(":9"); },
    [](Display*) { return -1; },  // no descriptor: a wait polls nothing for its time
    [](Display*) { return ROOT; },
    [](Display*, const char* name, Bool) { return atom(name); },
    [](Display*, Atom) { return server->owned ? OWNER : Window{None}; },
    [](Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long) { return READER; },
    [](Display*, Window, long) { return 0; },
    [](Display*, Atom selection, Atom target, Atom property, Window requestor, Time) {
      FakeServer& s = *server;
      EXPECT_EQ(selection, atom("CLIPBOARD"));
      EXPECT_EQ(target, atom("UTF8_STRING"));
      EXPECT_EQ(requestor, READER);
      if (s.text.size() <= s.part) {
        put_property(property, atom("UTF8_STRING"), 8, s.text);
      } else {
        const long size = static_cast<long>(s.text.size());
        put_property(property, atom("INCR"), 32, std::string(reinterpret_cast<const char*>(&size), sizeof size));
        s.transfer = true;
      }
      XEvent e{};
      e.xselection.type = SelectionNotify;
      e.xselection.requestor = READER;
      e.xselection.selection = selection;
      e.xselection.target = target;
      e.xselection.property = property;
      s.events.push_back(e);
      return 0;
    },
    [](Display* d, XEvent* out, Bool (*wanted)(Display*, XEvent*, XPointer), XPointer arg) -> Bool {
      for (int round = 0; round < 2; ++round) {
        for (auto it = server->events.begin(); it != server->events.end(); ++it) {
          if (wanted(d, &*it, arg)) {
            *out = *it;
            server->events.erase(it);
            return True;
          }
        }
        if (!server->pending) break;
        send_part();  // the owner comes round to it while the reader waits
      }
      return False;
    },
    [](Display*, Window w, Atom property, long offset, long length, Bool, Atom, Atom* type, int* format,
       unsigned long* items, unsigned long* after, unsigned char** data) {
      EXPECT_EQ(w, READER);
      *type = None, *format = 0, *items = 0, *after = 0, *data = nullptr;
      const auto it = server->properties.find(property);
      if (it != server->properties.end()) {
        const Property& p = it->second;
        const std::size_t from = std::min(p.bytes.size(), static_cast<std::size_t>(offset) * 4);
        const std::size_t n = std::min(p.bytes.size() - from, static_cast<std::size_t>(length) * 4);
        *type = p.type, *format = p.format;
        *items = p.format == 8 ? n : n / (p.format / 8);
        *after = p.bytes.size() - from - n;
        *data = static_cast<unsigned char*>(std::malloc(n + 1));
        std::memcpy(*data, p.bytes.data() + from, n);
        (*data)[n] = 0;
      }
      if (server->pending) send_part();  // right after the reader's look
      return Success;
    },
    [](Display*, Window w, Atom property) {
      EXPECT_EQ(w, READER);
      if (server->properties.erase(property) > 0) {
        notify_property(property, PropertyDelete);
        part_taken();
      }
      return 0;
    },
    [](void* p) {
      std::free(p);
      return 0;
    },
    [](Display*) { return 0; },
    [] {},
};

struct Read {
  ClipboardRead how;
  std::string text;
};

Read read_from(FakeServer& s) {
  server = &s;
  Read r{ClipboardRead::NotOffered, "(untouched)"};
  r.how = read_x11_clipboard(fake_calls, ":9", r.text);
  EXPECT_EQ(s.open_displays, 0);
  server = nullptr;
  return r;
}

std::string text_of(std::size_t n) {
  std::string t;
  for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('a' + i % 26);
  return t;
}

// Every part reaches the text, in order, whenever the owner sends it; a text the owner does not
// finish sending is not taken for the whole.
TEST(Clipboard, TheWholeTextIsReadHoweverTheOwnerSendsItsParts) {
  struct Case {
    const char* what;
    std::size_t size, part;
    Timing timing;
    ClipboardRead how;
  };
  const Case cases[] = {
      {"in one part", 700, 1000, Timing::AtOnce, ClipboardRead::Text},
      {"an empty text", 0, 1000, Timing::AtOnce, ClipboardRead::Text},
      {"in parts, each at once", 2500, 1000, Timing::AtOnce, ClipboardRead::Text},
      {"in parts, each after the reader's next look", 2500, 1000, Timing::AfterALook, ClipboardRead::Text},
      {"in whole parts, each after a look", 3000, 1000, Timing::AfterALook, ClipboardRead::Text},
      {"in parts, at once and after a look in turn", 5200, 1000, Timing::Alternately, ClipboardRead::Text},
      {"many small parts, in turn", 4099, 64, Timing::Alternately, ClipboardRead::Text},
      {"an owner that stops after a part", 2500, 1000, Timing::StopsAfterOne, ClipboardRead::NoAnswer},
  };
  for (const Case& c : cases) {
    FakeServer s;
    s.text = text_of(c.size);
    s.part = c.part;
    s.timing = c.timing;
    const Read r = read_from(s);
    EXPECT_EQ(r.how, c.how) << c.what;
    if (c.how == ClipboardRead::Text) {
      EXPECT_EQ(r.text.size(), c.size) << c.what;
      EXPECT_TRUE(r.text == s.text) << c.what;
      EXPECT_EQ(s.done || c.size <= c.part, true) << c.what;
    } else {
      EXPECT_EQ(r.text, "(untouched)") << c.what;
    }
  }
  FakeServer nobody;
  nobody.owned = false;
  EXPECT_EQ(read_from(nobody).how, ClipboardRead::NotOffered);
}

}  // namespace
