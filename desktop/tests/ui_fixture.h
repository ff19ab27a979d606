// A toolkit context with the application's fonts, built once for the whole test program (building
// the font atlas is the expensive part).
#pragma once
#include <string_view>

#include "app/fonts.h"
#include "app/ui.h"
#include "json.h"

inline UiContext& test_ui() {
  static UiContext* ui = [] {
    auto* u = new UiContext();
    install_fonts(*u);
    return u;
  }();
  ui->make_current();
  return *ui;
}

inline Json parse_json(std::string_view text) {
  JsonParseResult r = json_parse(text);
  return r.ok() ? *r.value : Json::string("unparsable test JSON: " + std::string(text));
}
