// The model's documented questions, read by the question reader and computed by the model: every
// "SOLVED" form is answered from its own form and solves. (A check only states the inputs it must
// read; some change a value into one the capability refuses.)
#include <gtest/gtest.h>

#include "ask/ask.h"
#include "lib/model.h"

namespace {

const Json& field(const Json& v, std::string_view key) {
  static const Json null_value;
  const Json* f = v.is_object() ? v.find(key) : nullptr;
  return f ? *f : null_value;
}

TEST(DocumentedQuestions, SolvedFormsSolveAsTheirOwnCapability) {
  const Pack& pack = model_data().pack;
  std::size_t solved = 0;
  for (const Json& form : pack.forms) {
    if (field(form, "outcome").text() != "SOLVED") continue;
    const std::string& q = field(form, "q").text();
    const Json a = answer_question(pack, q);
    EXPECT_EQ(field(a, "capability").text(), field(form, "key").text()) << q;
    EXPECT_EQ(field(a, "reading").text(), "form") << q;
    EXPECT_EQ(field(a, "outcome").text(), "SOLVED") << q << "\n" << json_to_text(a);
    EXPECT_EQ(field(field(a, "answer"), "outcome").text(), "SOLVED") << q;
    solved += field(a, "outcome").text() == "SOLVED";
  }
  EXPECT_GT(solved, 0u);
}

}  // namespace
