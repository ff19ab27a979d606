/*
 * Joins hand-split JSON files into one document by copying pieces of their text instead of
 * printing parsed values. Each input becomes a Source, which keeps the text beside the parsed tree
 * so that a value can be cut out and indented for its new place. The merges check the base file's
 * empty placeholders, collect the pieces of the group files with checks on keys and duplicates,
 * and write the base again with the placeholders filled. A broken rule throws a Failure, which the
 * two public functions turn into a MergeError.
 */
#include "data_merge.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "json.h"

namespace {

// Thrown by fail() and caught in merge_pack and merge_model, so it does not leave this file.
struct Failure {
  std::string message;
};

// Being noreturn, it lets a caller use a pointer or result right after the check that guards it.
[[noreturn]] void fail(const std::string& file, const std::string& what) { throw Failure{file + ": " + what}; }

std::string quoted(const std::string& s) {
  std::string out;
  json_write_escaped_str(out, s);
  return out;
}

// One parsed input with what is needed to copy its values' bytes.
class Source {
 public:
  // Keeps its own copy of the text, because text_of later cuts values out of it by the positions
  // the parser recorded.
  explicit Source(const MergeInput& in) : name_(in.name), text_(in.text) {
    JsonParseResult r = json_parse(text_);
    if (!r.ok()) fail(name_, json_error_text(r.error));
    root_ = std::move(*r.value);
    // Holds the offset at which each line begins: "a\nbc" gives 0 and 2. The parser counts lines
    // from 1, hence the line() - 1 in text_of.
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == '\n') line_starts_.push_back(i + 1);
  }

  const std::string& name() const { return name_; }
  const Json& root() const { return root_; }

  // The value's bytes as written, the lines after its first shifted so that the line it starts
  // on would stand at `indent` columns.
  std::string text_of(const Json& v, std::size_t indent) const {
    const std::size_t begin = v.start();
    const std::size_t end = line_starts_.at(v.line() - 1) + v.column();
    // upper_bound finds the first line that begins after the value does, and the one before it
    // holds the value. With starts 0, 10, 25 and begin 12 it finds index 2, so the line is index
    // 1.
    const std::size_t first_line = static_cast<std::size_t>(
        std::upper_bound(line_starts_.begin(), line_starts_.end(), begin) - line_starts_.begin() - 1);
    const std::size_t own_indent = leading_blanks(line_starts_[first_line]);
    std::string out;
    out.reserve(end - begin);
    std::size_t i = begin;
    while (i < end) {
      const std::size_t nl = text_.find('\n', i);
      // No line break is left inside the value, so the rest is copied as it stands.
      if (nl == std::string::npos || nl >= end) {
        out.append(text_, i, end - i);
        break;
      }
      out.append(text_, i, nl + 1 - i);
      i = nl + 1;
      const std::size_t had = leading_blanks(i);
      // Moves the line by the difference between the new and old indents. With own_indent 4 and
      // indent 2, a line that had 8 blanks gets 6. The min keeps a line that had fewer blanks than
      // own_indent from going below `indent`, where the unsigned subtraction would otherwise cut
      // too much. Valid JSON strings hold no raw line break, so the shift touches just the space
      // between tokens.
      out.append(indent + had - std::min(had, own_indent), ' ');
      i += had;
    }
    return out;
  }

 private:
  // Counts spaces alone; a tab ends the count and is copied as part of the line.
  std::size_t leading_blanks(std::size_t from) const {
    std::size_t n = 0;
    while (from + n < text_.size() && text_[from + n] == ' ') ++n;
    return n;
  }

  std::string name_;
  std::string text_;
  Json root_;
  std::vector<std::size_t> line_starts_;
};

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// "[\n", each item on its own line at indent + 2, "\n" and "]" at indent; "[]" when empty.
std::string list_text(const std::vector<std::string>& items, std::size_t indent) {
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += blanks(indent + 2) + items[i];
    out += i + 1 < items.size() ? ",\n" : "\n";
  }
  return out + blanks(indent) + "]";
}

// The same for an object's members, each a key and the text of its value.
std::string object_text(const std::vector<std::pair<std::string, std::string>>& members, std::size_t indent) {
  if (members.empty()) return "{}";
  std::string out = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += blanks(indent + 2) + quoted(members[i].first) + ": " + members[i].second;
    out += i + 1 < members.size() ? ",\n" : "\n";
  }
  return out + blanks(indent) + "}";
}

// Checks that the merged text reads as one JSON value.
std::string checked(std::string text, const std::string& what) {
  JsonParseResult r = json_parse(text);
  if (!r.ok()) fail(what, "the merged text does not read back: " + json_error_text(r.error));
  return text;
}

const Json& root_object(const Source& s) {
  if (!s.root().is_object()) fail(s.name(), "expected an object at the top");
  return s.root();
}

// The members of a group file's top-level object, each of the allowed keys at most once.
std::map<std::string, const Json*> group_members(const Source& s, const std::set<std::string>& allowed) {
  std::map<std::string, const Json*> out;
  for (const auto& [key, value] : root_object(s).members()) {
    if (!allowed.count(key)) fail(s.name(), "unexpected top-level member " + quoted(key));
    if (!out.emplace(key, &value).second) fail(s.name(), quoted(key) + " given twice");
  }
  return out;
}

// The base file's placeholder `key`: present once, of the type asked for, and empty.
void expect_placeholder(const Source& s, const std::string& key, JsonType type) {
  int seen = 0;
  for (const auto& [k, v] : root_object(s).members()) {
    if (k != key) continue;
    ++seen;
    const bool empty = v.is_array() ? v.items().empty() : v.members().empty();
    if (v.type() != type || !empty)
      fail(s.name(), quoted(key) + (type == JsonType::Array ? " must be []" : " must be {}") +
                         ": the group files fill it");
  }
  if (seen != 1) fail(s.name(), "needs exactly one " + quoted(key) + " member, where the merged one goes");
}

// Returns the parsed text with its escapes resolved, fit for comparing and for use as a map key;
// text that goes into the output is taken with text_of instead.
std::string string_member(const Source& s, const Json& object, const std::string& key, const std::string& where) {
  const Json* v = object.find(key);
  if (!v || !v->is_string()) fail(s.name(), where + ": " + quoted(key) + " must be a string");
  return v->text();
}

// The top-level object of `s` with the placeholders' texts replaced.
std::string document_text(const Source& s, const std::map<std::string, std::string>& fills) {
  std::string out = "{\n";
  const auto& members = s.root().members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& [key, value] = members[i];
    auto fill = fills.find(key);
    // Top-level members stand at two columns, so copied values are shifted to 2 and the fills must
    // have been built for 2 as well.
    out += "  " + quoted(key) + ": " + (fill != fills.end() ? fill->second : s.text_of(value, 2));
    out += i + 1 < members.size() ? ",\n" : "\n";
  }
  return out + "}\n";
}

// Collects procedures and forms in maps keyed by capability, and walking those maps is what puts
// the merged lists in byte order, whatever the order of the group files.
std::string merge_pack_text(const MergeInput& base_in, std::span<const MergeInput> group_ins) {
  const Source base(base_in);
  expect_placeholder(base, "procedures", JsonType::Array);
  expect_placeholder(base, "forms", JsonType::Array);

  std::vector<Source> groups;
  groups.reserve(group_ins.size());
  for (const MergeInput& in : group_ins) groups.emplace_back(in);

  // key -> the procedure's text; key -> its forms' texts; key -> the file that holds it.
  std::map<std::string, std::string> procedures;
  std::map<std::string, std::vector<std::string>> forms;
  std::map<std::string, std::string> owner;
  for (const Source& g : groups) {
    auto members = group_members(g, {"procedures", "forms"});
    // Holds the keys of this group file alone. The forms are tested against it and not against
    // `owner`, so a file cannot give forms for a procedure that another file defines.
    std::set<std::string> own;
    // Read before "forms" whatever their order in the file, since the check on the forms needs
    // `own` to be complete.
    if (auto it = members.find("procedures"); it != members.end()) {
      if (!it->second->is_array()) fail(g.name(), "\"procedures\" must be a list");
      for (const Json& p : it->second->items()) {
        if (!p.is_object()) fail(g.name(), "every procedure must be an object");
        const std::string key = string_member(g, p, "key", "a procedure");
        // emplace leaves an existing entry alone, so on a clash `at` names the file that had the
        // key first; that can also be this same file.
        if (auto [at, fresh] = owner.emplace(key, g.name()); !fresh)
          fail(g.name(), "the procedure " + quoted(key) + " is also in " + at->second);
        procedures.emplace(key, g.text_of(p, 4));
        own.insert(key);
      }
    }
    if (auto it = members.find("forms"); it != members.end()) {
      if (!it->second->is_object()) fail(g.name(), "\"forms\" must be an object: capability key -> its forms");
      // Without this, a key written twice under "forms" would have its two lists silently joined,
      // as forms[key] appends.
      std::set<std::string> seen;
      for (const auto& [key, list] : it->second->members()) {
        if (!own.count(key)) fail(g.name(), "forms of " + quoted(key) + ", which is no procedure of this file");
        if (!seen.insert(key).second) fail(g.name(), "the forms of " + quoted(key) + " are given twice");
        if (!list.is_array()) fail(g.name(), "the forms of " + quoted(key) + " must be a list");
        for (const Json& f : list.items()) {
          if (!f.is_object()) fail(g.name(), "every form of " + quoted(key) + " must be an object");
          // A form may leave "key" out, but if it has one it must be a string equal to the
          // capability it stands under.
          if (const Json* named = f.find("key"); named && !(named->is_string() && named->text() == key))
            fail(g.name(), "a form among those of " + quoted(key) + " names another \"key\"");
          // The entry is made by the first form, so a capability with an empty list adds nothing.
          // As `owner` lets a key into one file only, the texts under a key keep that file's
          // order.
          forms[key].push_back(g.text_of(f, 4));
        }
      }
    }
  }

  std::vector<std::string> procedure_list, form_list;
  // The maps are not read again, so their texts are moved out.
  for (auto& [key, text] : procedures) procedure_list.push_back(std::move(text));
  for (auto& [key, texts] : forms)
    for (std::string& t : texts) form_list.push_back(std::move(t));
  return checked(document_text(base, {{"procedures", list_text(procedure_list, 2)}, {"forms", list_text(form_list, 2)}}),
                 base.name());
}

// The topics as the document and the index write them: a topic per line with its capabilities
// as [key, title, kind] rows below it, `indent` being that of the "topics" member.
std::string topics_text(const std::vector<std::pair<std::string, std::vector<std::string>>>& topics,
                        std::size_t indent) {
  if (topics.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t t = 0; t < topics.size(); ++t) {
    // The topic's name is already JSON text with its quotes, as copied from the topic list, so
    // quoting it again would spoil it. The rows arrive finished in the same way.
    out += blanks(indent + 2) + "{\"name\": " + topics[t].first + ", \"caps\": [\n";
    const auto& rows = topics[t].second;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      out += blanks(indent + 6) + rows[i];
      out += i + 1 < rows.size() ? ",\n" : "\n";
    }
    out += blanks(indent + 2) + "]}";
    out += t + 1 < topics.size() ? ",\n" : "\n";
  }
  return out + blanks(indent) + "]";
}

// Gathers the entries of the groups first and then walks the topic list, which decides the order
// of both the topics and the document's "caps"; at the end it makes sure that no entry was left
// without a topic.
MergedModel merge_model_texts(const MergeInput& base_in, const MergeInput& topics_in,
                              std::span<const MergeInput> group_ins) {
  const Source base(base_in);
  expect_placeholder(base, "topics", JsonType::Array);
  expect_placeholder(base, "caps", JsonType::Object);
  expect_placeholder(base, "explain", JsonType::Object);
  const Source topic_list(topics_in);

  std::vector<Source> groups;
  groups.reserve(group_ins.size());
  for (const MergeInput& in : group_ins) groups.emplace_back(in);

  // Points into `groups`, which therefore must not grow or move once the first Cap is made; the
  // file is kept because an entry's bytes can be cut from its own Source alone.
  struct Cap {
    const Source* file;
    const Json* entry;
  };
  std::map<std::string, Cap> caps;
  std::map<std::string, std::string> explain;
  for (const Source& g : groups) {
    auto members = group_members(g, {"caps", "explain"});
    std::set<std::string> own;
    if (auto it = members.find("caps"); it != members.end()) {
      if (!it->second->is_object()) fail(g.name(), "\"caps\" must be an object: capability key -> its entry");
      for (const auto& [key, entry] : it->second->members()) {
        if (!entry.is_object()) fail(g.name(), "the entry of " + quoted(key) + " must be an object");
        // Called for the check and not for the result: the topic rows below dereference
        // find("name") and find("kind") without testing them.
        string_member(g, entry, "name", quoted(key));
        string_member(g, entry, "kind", quoted(key));
        if (auto at = caps.find(key); at != caps.end())
          fail(g.name(), "the entry of " + quoted(key) + " is also in " + at->second.file->name());
        caps.emplace(key, Cap{&g, &entry});
        own.insert(key);
      }
    }
    if (auto it = members.find("explain"); it != members.end()) {
      if (!it->second->is_object()) fail(g.name(), "\"explain\" must be an object: capability key -> its templates");
      for (const auto& [key, entry] : it->second->members()) {
        // An explanation has to come from the file that holds the entry, even when another file
        // has one for the same key.
        if (!own.count(key)) fail(g.name(), "an explanation of " + quoted(key) + ", which has no entry in this file");
        if (!explain.emplace(key, g.text_of(entry, 4)).second)
          fail(g.name(), "the explanation of " + quoted(key) + " is given twice");
      }
    }
  }

  // The topics in display order, each with the rows of its capabilities that have an entry.
  if (!topic_list.root().is_array()) fail(topic_list.name(), "expected a list of topics");
  std::vector<std::pair<std::string, std::vector<std::string>>> topics;
  std::vector<std::pair<std::string, std::string>> cap_members;
  // Shared by all topics, so a capability can stand in one topic and there once; it also serves
  // the reverse check after the loop.
  std::set<std::string> listed;
  for (const Json& topic : topic_list.root().items()) {
    if (!topic.is_object()) fail(topic_list.name(), "every topic must be an object");
    const std::string name = string_member(topic_list, topic, "name", "a topic");
    const Json* keys = topic.find("caps");
    if (!keys || !keys->is_array()) fail(topic_list.name(), quoted(name) + ": \"caps\" must be a list");
    std::vector<std::string> rows;
    for (const Json& k : keys->items()) {
      if (!k.is_string()) fail(topic_list.name(), quoted(name) + ": every capability must be a key string");
      if (!listed.insert(k.text()).second) fail(topic_list.name(), quoted(k.text()) + " is listed twice");
      auto cap = caps.find(k.text());
      // A listed key that no group file has an entry for is passed over, but it still counts as
      // listed.
      if (cap == caps.end()) continue;
      const Source& file = *cap->second.file;
      const Json& entry = *cap->second.entry;
      // Builds a row such as ["energy_x","Name","kind"] from the bytes of the sources, so escapes
      // stay as they were written.
      rows.push_back("[" + topic_list.text_of(k, 0) + "," + file.text_of(*entry.find("name"), 0) + "," +
                     file.text_of(*entry.find("kind"), 0) + "]");
      cap_members.emplace_back(k.text(), file.text_of(entry, 4));
    }
    // A topic whose keys all lack entries would be an empty heading, so it is dropped.
    if (!rows.empty()) topics.emplace_back(topic_list.text_of(*topic.find("name"), 0), std::move(rows));
  }
  // The opposite direction: an entry that no topic lists would vanish from the document, so it is
  // refused, with the file that holds it named.
  for (const auto& [key, cap] : caps)
    if (!listed.count(key)) fail(cap.file->name(), quoted(key) + " stands in no topic of " + topic_list.name());

  std::vector<std::pair<std::string, std::string>> explain_members(explain.begin(), explain.end());
  MergedModel out;
  out.document = checked(document_text(base, {{"topics", topics_text(topics, 2)},
                                              {"caps", object_text(cap_members, 2)},
                                              {"explain", object_text(explain_members, 2)}}),
                         base.name());

  // The index: one row, its fields in the order of the index's records.
  std::string row = "[\n  {\n";
  // These names are both the fields of the row and their order; the base must give each as a
  // string. The root is known to be an object by now.
  for (const char* key : {"id", "display", "field", "summary", "version"}) {
    const Json* v = base.root().find(key);
    if (!v || !v->is_string()) fail(base.name(), quoted(key) + " must be a string: the index row takes it");
    row += "    " + quoted(key) + ": " + base.text_of(*v, 4) + ",\n";
  }
  // The topics are written a second time because here they stand one level deeper, inside a record
  // of a list, and need an indent of 4 where the document has 2.
  row += "    \"topics\": " + topics_text(topics, 4) + "\n  }\n]\n";
  out.index = checked(std::move(row), base.name() + " (index)");
  return out;
}

}  // namespace

std::variant<std::string, MergeError> merge_pack(const MergeInput& base, std::span<const MergeInput> groups) {
  // A Failure becomes the returned error; exceptions of other types pass through to the caller.
  try {
    return merge_pack_text(base, groups);
  } catch (const Failure& f) {
    return MergeError{f.message};
  }
}

std::variant<MergedModel, MergeError> merge_model(const MergeInput& base, const MergeInput& topics,
                                                  std::span<const MergeInput> groups) {
  try {
    return merge_model_texts(base, topics, groups);
  } catch (const Failure& f) {
    return MergeError{f.message};
  }
}
