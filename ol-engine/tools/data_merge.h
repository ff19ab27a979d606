// The build-time merge of the built-in data: the pack from its base file and one file per code
// group, the model document and the model index from their base file, the topic list and one
// file per code group.
//
// Every input is read with the engine's JSON reader. The merge copies each value as the bytes it
// was written with (only the indentation of the lines after its first is shifted to the place
// it takes), so number texts (0.8, -0, 2.50, 1E5) and string escapes survive exactly; what the
// merge composes itself (keys, the topic rows) goes through the engine's writer. The result is
// read back before it is returned.
//
// Pack: base.json holds every top-level member of the pack, in the pack's order, with
// "procedures": [] and "forms": [] standing where the merged lists go. A group file is
//   {"procedures": [procedure, ...], "forms": {"energy_x": [form, ...], ...}}
// The merged "procedures" stand in byte order of their "key"s; the merged "forms" are grouped by
// capability in byte order of the keys, each capability's forms in the order its group file
// gives them. A form's capability must be a procedure of the same group file, and a form that
// names a "key" must name that capability.
//
// Model: base.json holds the document's top-level members in order, with "topics": [],
// "caps": {} and "explain": {} standing where the merged members go; the index row is made of
// its "id", "display", "field", "summary" and "version" and the topics. The topic list is
//   [{"name": "Topic", "caps": ["energy_x", ...]}, ...]
// in display order. A group file is {"caps": {"energy_x": {...}, ...}, "explain": {...}}. Every
// capability with a "caps" entry must stand in the topic list (exactly once); a topic lists its
// capabilities that have one, titled with the entry's "name" and "kind", and a topic without any
// is left out. The document's "caps" follow the topic list; its "explain" entries stand in byte
// order of their keys, each for a capability with a "caps" entry in the same group file.
#pragma once
#include <span>
#include <string>
#include <variant>

// One input file: its name (for error texts) and its text.
struct MergeInput {
  std::string name;
  std::string text;
};

// The merged text, or an error naming the file and what is wrong with it.
struct MergeError {
  std::string message;
};

std::variant<std::string, MergeError> merge_pack(const MergeInput& base, std::span<const MergeInput> groups);

struct MergedModel {
  std::string document;
  std::string index;
};
std::variant<MergedModel, MergeError> merge_model(const MergeInput& base, const MergeInput& topics,
                                                  std::span<const MergeInput> groups);
