/*
 * Ties the built-in model to its embedded texts and turns those texts into the index and the
 * documents that callers read. The record list is the base: its ids filter the index rows and its
 * positions select the document slots. Parsing waits for the first call, after which callers share
 * references to the stored result. The two texts fail differently: an unreadable index throws
 * DataError, while an unreadable document quietly becomes an empty one, for which capability_title
 * falls back to the key.
 */
#include "data/model_data.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "embed.h"
#include "lib/model.h"

OL_EMBED_DECLARE(model_document)
OL_EMBED_DECLARE(model_index)

const std::vector<ModelRecord>& model_records() {
  static const std::vector<ModelRecord> records{
      ModelRecord{MODEL_ID, &model_data, OL_EMBEDDED(model_document).text()},
  };
  return records;
}

const ModelRecord& builtin_model_record() { return model_records()[0]; }

std::optional<std::size_t> model_record_position(std::string_view id) {
  const auto& records = model_records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The id of a record of this list (the usual caller's) is its very text: no bytes compared.
    const std::string_view own = records[i].id;
    if ((own.data() == id.data() && own.size() == id.size()) || own == id) return i;
  }
  return std::nullopt;
}

std::string index_error_text(const JsonError& e) {
  std::string quoted;
  json_write_escaped_str(quoted, e.message);
  return "the bundled index is valid: " + quoted + " at line " + std::to_string(e.line) + " column " +
         std::to_string(e.column);
}

std::vector<IndexModel> load_model_index_text(std::string_view text) {
  auto read = read_model_index(text);
  if (const JsonError* e = std::get_if<JsonError>(&read)) throw DataError(index_error_text(*e));
  std::vector<IndexModel> kept;
  // Rows are moved out of the parse result, which is discarded on return; a row whose id has no
  // record is left behind.
  for (IndexModel& row : std::get<std::vector<IndexModel>>(read))
    if (model_record_position(row.id)) kept.push_back(std::move(row));
  return kept;
}

const std::vector<IndexModel>& model_index() {
  // A failed load throws out of the initialiser, so nothing is stored.
  static const std::vector<IndexModel> index = load_model_index_text(OL_EMBEDDED(model_index).text());
  return index;
}

ModelDocument load_model_document_text(std::string_view text) {
  auto read = read_model_document(text);
  // The move is spelled out because returning through the pointer would otherwise copy the whole
  // document.
  if (ModelDocument* doc = std::get_if<ModelDocument>(&read)) return std::move(*doc);
  return ModelDocument{};
}

namespace {

// A once_flag can be neither copied nor moved, so the slots live in an array allocated once at the
// size of the record list.
struct DocumentSlot {
  std::once_flag once;
  std::atomic<bool> made{false};  // set once the document is read: later calls skip the once flag
  ModelDocument document;
};

}  // namespace

const ModelDocument& model_document(std::size_t position) {
  const auto& records = model_records();
  static const std::unique_ptr<DocumentSlot[]> slots(new DocumentSlot[records.size()]);
  if (position >= records.size())
    throw DataError("index out of bounds: the len is " + std::to_string(records.size()) + " but the index is " +
                    std::to_string(position));
  DocumentSlot& slot = slots[position];
  // The acquire load pairs with the release store below: a thread that sees true also sees the
  // finished document. Threads that see false meet in call_once, where one reads while the others
  // wait; if that read throws, the flag stays unset and a later call tries again.
  if (!slot.made.load(std::memory_order_acquire))
    std::call_once(slot.once, [&] {
      slot.document = load_model_document_text(records[position].document);
      slot.made.store(true, std::memory_order_release);
    });
  return slot.document;
}

std::string app_display_name() {
  for (const IndexModel& row : model_index())
    if (row.id == MODEL_ID) return "OLVENA " + row.display;
  return "OLVENA";
}

std::string capability_title(const ModelDocument& doc, std::string_view key) {
  if (const CapData* cap = doc.caps.find(key)) return cap->name;
  std::string title(key);
  std::replace(title.begin(), title.end(), '_', ' ');
  return title;
}

std::string capability_topic(const std::vector<IndexModel>& index, std::string_view model_id, std::string_view key) {
  for (const IndexModel& row : index) {
    // Rows of other models are passed over, so the same key under another id gives no topic;
    // within the row the first topic listing the key wins.
    if (row.id != model_id) continue;
    for (const IndexTopic& topic : row.topics)
      for (const IndexCap& cap : topic.caps)
        if (cap.key == key) return topic.name;
  }
  return {};
}
