// The figure request and rendering: reading a figure request, making an SVG safe for the
// rasteriser, the dark-theme recolouring, the rasters themselves, the textures made from them and
// the re-render thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/textures.h"
#include "app/worker.h"
#include "compute/figures.h"
#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "figures/svg.h"
#include "json.h"
#include "ui_fixture.h"

namespace {

TEST(FigureRender, FormatCoord) {
  const std::pair<double, const char*> cases[] = {{2.5, "2.5"},       {3.0, "3"},         {-0.001, "-0"}, {0.0, "0"},
                                                  {100000, "100000"}, {-100000, "-100000"}, {0.125, "0.12"}, {4520, "4520"},
                                                  {1.005, "1"},       {-3.456, "-3.46"},   {10.1, "10.1"}};
  for (const auto& [x, want] : cases) EXPECT_EQ(format_coord(x), want) << x;
}

TEST(FigureRender, ClampSvgNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"250000", "100000"},
      {"-1e6", "-100000"},
      {"1e999", "0"},
      {"abc", "abc"},
      {"12.5", "12.5"},
      {"100000", "100000"},
      {"100000.5", "100000"},
      {"1 2 300000,-400000", "1 2 100000,-100000"},
      {"1e+6", "100000"},
      {"2e-3", "2e-3"},
      {"5-999999", "5-100000"},  // a sign after a digit is copied; the digits after it are a token of their own
      {"-", "-"},
      {"e5", "e5"},
      {"1.2.3", "1.2.3"},  // not a number: copied unchanged
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clamp_svg_numbers(in), want) << in;
}

TEST(FigureRender, PathRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"M0,0 L100000,0", "M0,0 L4520,0"},
      {"M5000,5000 L6000,6000", "M0,0"},
      {"M0,0 C500000,0 1,1 2,2", "M0,0 C100000,0 1,1 2,2"},
      {"M96.0,278.0 L300.0,161.0 L504.0,44.0", "M96.0,278.0 L300.0,161.0 L504.0,44.0"},
      {"M0,0 L3000,-3000", "M0,0 L3000,-3000"},
      // A line that leaves the box and comes back: a new move where it re-enters.
      {"M0,0 L9000,0 L0,100", "M0,0 L4520,0 M4520,49.78 L0,100"},
      {"M-9000,0 L9000,0", "M-4000,0 L4520,0"},
      {"M0,0 L1,2,3", "M0,0 L1,2,3"},  // an odd count: numbers clamped, nothing beyond the limit
      {"M1e4,0 L0,0", "M4520,0 L0,0"},  // a move outside the box writes nothing; the line enters it
      {"M1e4,0 L2e4,0", "M0,0"},
      {"M1e4,0 L10,10", "M4520,5.49 L10,10"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clip_path_data(in), want) << in;
}

TEST(FigureRender, AttributePassAndRecolour) {
  const std::pair<const char*, const char*> light[] = {
      {"<rect x=\"250000\" y=\"-1e6\" width=\"1e999\"/>", "<rect x=\"100000\" y=\"-100000\" width=\"0\"/>"},
      {"<rect x=\"abc\" stroke-width=\"500000\"/>", "<rect x=\"abc\" stroke-width=\"500000\"/>"},
      {"<rect\nx=\"250000\"/>", "<rect\nx=\"250000\"/>"},
      {"x=\"250000\"", "x=\"250000\""},  // a name at the very start is not rewritten
      {"<path d=\"M0,0 L100000,0\"/>", "<path d=\"M0,0 L4520,0\"/>"},
      {"<g points=\"1,2 300000,4\"/>", "<g points=\"1,2 100000,4\"/>"},
      {"<rect x=\"250000", "<rect x=\"250000"},  // no closing quote: the rest is copied
      {"<text x='250000'>#85828f</text>", "<text x='100000'>#85828f</text>"},
  };
  for (const auto& [in, want] : light) EXPECT_EQ(prepare_figure_svg(in, false), want) << in;
  EXPECT_EQ(prepare_figure_svg("fill:#85828f;fill:#7f7c8a;stroke:#8a8794;#e0306f", true),
            "fill:#b4b1bf;fill:#b9b6c4;stroke:#a19eac;#e0306f");
}

TEST(FigureRender, ReadFigureRequest) {
  struct Case {
    const char* request;
    std::optional<std::uint64_t> budget;
    std::optional<double> ms;
  };
  const Case cases[] = {
      {R"({"budget":12,"ms":250})", 12, 250.0},
      {R"({"budget":12.5,"ms":0})", std::nullopt, std::nullopt},
      {R"({"budget":-3,"ms":-5})", std::nullopt, std::nullopt},
      {R"({"budget":1e3,"ms":"7"})", std::nullopt, std::nullopt},
      {R"({"budget":18446744073709551616,"ms":1e999})", std::nullopt, std::nullopt},
      {R"({"budget":18446744073709551615,"ms":0.5})", UINT64_MAX, 0.5},
      {R"({"key":"k","inputs":{"a":"1"},"target":"P"})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const FigureRequestFields f = read_figure_request(parse_json(c.request));
    EXPECT_EQ(f.budget, c.budget) << c.request;
    EXPECT_EQ(f.ms, c.ms) << c.request;
  }
  std::string many = "{\"key\":\"k\",\"target\":3,\"inputs\":{";
  for (int i = 0; i < 70; ++i) many += (i ? ",\"x" : "\"x") + std::to_string(i) + "\":" + std::to_string(i);
  many += "}}";
  const FigureRequestFields f = read_figure_request(parse_json(many));
  ASSERT_EQ(f.inputs.size(), 64u);
  EXPECT_EQ(f.inputs.back().name, "x63");
  EXPECT_EQ(f.key, "k");
  EXPECT_FALSE(f.target);
}

TEST(FigureRender, StraightAlpha) {
  // Premultiplied BGRA in, straight RGBA out.
  const std::uint8_t px[] = {0, 0, 128, 128, 10, 20, 30, 0, 1, 2, 3, 255, 50, 100, 200, 200};
  std::vector<std::uint8_t> rgba;
  unpremultiply_bgra(px, 16, 4, 1, rgba);
  const std::vector<std::uint8_t> want = {255, 0, 0, 128, 0, 0, 0, 0, 3, 2, 1, 255, 255, 128, 64, 200};
  EXPECT_EQ(rgba, want);
}

const FigureImage& pixel_test_image(float scale) {
  static std::map<float, std::shared_ptr<const FigureImage>> cache;
  auto& img = cache[scale];
  if (!img) {
    // A solid light-grey frame class, a half-transparent red bar and some text on a transparent page.
    std::vector<FigureRecord> list;
    svg_document("", "t", list,
                 FigureProduct{"T", "<rect x=\"100\" y=\"100\" width=\"100\" height=\"100\" fill=\"#18a874\"/>"
                                    "<rect class=\"olp-b\" x=\"300\" y=\"100\" width=\"100\" height=\"100\"/>"
                                    "<text class=\"olp-l\" x=\"100\" y=\"300\">Wind speed 12.5 m/s</text>",
                               ""});
    img = render_figure(list[0].svg, false, scale);
  }
  EXPECT_TRUE(img);
  static const FigureImage none;
  return img ? *img : none;
}

const std::uint8_t* at(const FigureImage& img, std::uint32_t x, std::uint32_t y) {
  return &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

TEST(FigureRender, RasterSizesColoursAndText) {
  const FigureImage& one = pixel_test_image(1.0f);
  EXPECT_EQ(one.width, 520u);
  EXPECT_EQ(one.height, 340u);
  const FigureImage& two = pixel_test_image(2.0f);
  ASSERT_EQ(two.width, 1040u);
  ASSERT_EQ(two.height, 680u);
  ASSERT_EQ(two.pixels.size(), 1040u * 680u * 4u);
  EXPECT_EQ(at(two, 0, 0)[3], 0);  // a transparent corner
  const std::uint8_t* solid = at(two, 300, 300);  // inside the solid green square
  EXPECT_EQ((std::vector<int>{solid[0], solid[1], solid[2], solid[3]}), (std::vector<int>{0x18, 0xa8, 0x74, 255}));
  const std::uint8_t* bar = at(two, 700, 300);  // #e0306f at alpha 0x99, straight
  EXPECT_NEAR(bar[0], 0xe0, 1);
  EXPECT_NEAR(bar[1], 0x30, 1);
  EXPECT_NEAR(bar[2], 0x6f, 1);
  EXPECT_EQ(bar[3], 0x99);
  // The text's glyphs: some pixels of the row band under its baseline are drawn.
  std::size_t inked = 0;
  for (std::uint32_t y = 570; y < 600; ++y)
    for (std::uint32_t x = 200; x < 560; ++x) inked += at(two, x, y)[3] > 128;
  EXPECT_GT(inked, 500u);
}

TEST(FigureRender, SizesAreBoundedAndBadDocumentsGiveNoImage) {
  const auto wide = render_figure(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>", false, 2.0f);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 4096u);
  EXPECT_EQ(wide->height, 20u);
  const auto tiny = render_figure("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0.2\"/>", false, 1.0f);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->width, 1u);
  EXPECT_EQ(tiny->height, 1u);
  EXPECT_FALSE(render_figure("", false, 1.0f));
  EXPECT_FALSE(render_figure("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", false, 1.0f));
  EXPECT_FALSE(render_figure("not xml at all", false, 1.0f));
  // A reference to a file outside is not loaded, and the figure is still drawn.
  EXPECT_TRUE(render_figure("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "width=\"10\" height=\"10\"><image xlink:href=\"file:///etc/passwd\" width=\"10\" height=\"10\"/></svg>",
                            false, 1.0f));
}

TEST(FigureTextures, OneEntryPerFigureInOrder) {
  UiContext& ui = test_ui();
  int made = 0, freed = 0;
  ui.make_texture = [&](const FigureImage& image, std::string_view name) {
    ++made;
    auto t = std::make_shared<UiTexture>();
    t->width = image.width, t->height = image.height, t->name = std::string(name);
    t->release = [&freed](void*) { ++freed; };
    return t;
  };
  auto good = std::make_shared<FigureImage>(FigureImage{std::vector<std::uint8_t>(2 * 3 * 4, 7), 2, 3});
  auto bad = std::make_shared<FigureImage>(FigureImage{std::vector<std::uint8_t>(5, 0), 2, 3});
  {
    const std::vector<FigureTexture> t = figure_textures_from(
        ui, {RenderedFigure{"a", "A", "", "", good}, RenderedFigure{"b", "B", "", "", nullptr}, RenderedFigure{"c", "C", "", "", bad}});
    ASSERT_EQ(t.size(), 3u);
    ASSERT_TRUE(t[0].texture);
    EXPECT_EQ(t[0].texture->name, "fig-a");
    EXPECT_EQ(t[0].texture->height, 3u);
    EXPECT_FALSE(t[1].texture);
    EXPECT_EQ(t[1].figure.title, "B");
    EXPECT_FALSE(t[2].texture);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(figures_of(t)[2].slug, "c");
  }
  EXPECT_EQ(freed, 1);  // dropping the list frees its textures
  EXPECT_TRUE(figure_textures_from(ui, {}).empty());
  ui.make_texture = nullptr;
}

TEST(FigureTextures, RerenderThreadRedrawsInTheNewTheme) {
  auto [sender, receiver] = channel_new<WorkerMessage>();
  std::vector<FigureRecord> list;
  svg_document("", "t", list, FigureProduct{"T", "<rect class=\"olp-f\" x=\"0\" y=\"0\" width=\"520\" height=\"340\"/>", "C"});
  int redraws = 0;
  RerenderJob job{sender, {RenderedFigure{"s", "T", "C", list[0].svg, nullptr}, RenderedFigure{"bad", "B", "", "<svg", nullptr}},
                  [&] { ++redraws; }, 7, true};
  rerender_figures_thread(std::move(job));
  std::optional<WorkerMessage> m = receiver.try_recv();
  ASSERT_TRUE(m);
  const Rerendered* r = std::get_if<Rerendered>(&*m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->seq, 7u);
  EXPECT_TRUE(r->dark);
  ASSERT_EQ(r->figures.size(), 2u);
  ASSERT_TRUE(r->figures[0].image);
  EXPECT_EQ(r->figures[0].image->width, 1040u);
  // The frame's outline is drawn in the dark theme's grey #a19eac.
  const std::uint8_t* edge = &r->figures[0].image->pixels[(static_cast<std::size_t>(340) * 1040 + 0) * 4];
  EXPECT_EQ((std::vector<int>{edge[0], edge[1], edge[2]}), (std::vector<int>{0xa1, 0x9e, 0xac}));
  EXPECT_EQ(r->figures[0].svg, list[0].svg);  // the texts do not change
  EXPECT_FALSE(r->figures[1].image);
  EXPECT_EQ(r->figures[1].title, "B");
  EXPECT_EQ(redraws, 1);
}

TEST(FigureRequest, SolvedWorkedExampleGetsDrawnFigures) {
  const std::string request = "{\"key\":\"energy_three_phase_power\",\"inputs\":{},\"target\":null}";
  const auto figs = request_figures(builtin_model_record().model, request, false, 1.0f);
  // Without inputs the capability is not solved, so there is nothing to draw.
  EXPECT_TRUE(figs.empty());
  EXPECT_TRUE(request_figures(builtin_model_record().model, "not json", false, 1.0f).empty());
}

// The worked example of three-phase power (400 V, 50 A, pf 0.8, star: P = 27712.8 W) swept over
// its line voltage, with the entered point marked.
TEST(FigureRequest, ThreePhasePowerIsSweptAroundItsWorkedExample) {
  const CapForm form = build_input_rows("energy_three_phase_power").value();
  const DisplayResult r = run_computation(builtin_model_record(), form);
  ASSERT_TRUE(r.solved);
  const auto figs = request_figures(builtin_model_record().model, r.request_text, false, 1.0f);
  ASSERT_GE(figs.size(), 2u);
  EXPECT_EQ(figs[0].title, "Real power (three-phase total) as line-to-line rms voltage varies");
  EXPECT_NE(figs[0].caption.find("Marked: your VL = 400 V gives P = 2.771e+04."), std::string::npos) << figs[0].caption;
  EXPECT_NE(figs[0].svg.find("<circle class=\"olp-m\""), std::string::npos);
  for (const RenderedFigure& f : figs) {
    ASSERT_TRUE(f.image) << f.slug;
    EXPECT_EQ(f.image->width, 520u);
  }
}

}  // namespace

// Droop sharing's worked example (two governors of R = 0.05 on 500 MW each, 100 MW more load)
// draws the two droop and rating vectors and the shared output change from the origin.
TEST(FigureRequest, DroopSharingDrawsItsVectors) {
  const CapForm form = build_input_rows("energy_droop_sharing").value();
  const DisplayResult r = run_computation(builtin_model_record(), form);
  ASSERT_TRUE(r.solved);
  const auto figs = request_figures(builtin_model_record().model, r.request_text, false, 1.0f);
  std::string titles;
  for (const RenderedFigure& f : figs) {
    titles += f.title + "; ";
    if (f.title != "The vectors in the plane") continue;
    EXPECT_EQ(f.caption.substr(0, f.caption.find(" Your inputs")),
              "Each vector drawn from the origin: R = (0.05, 0.05), ratings = (500, 500), dP_gen = (50, 50) (answers drawn bold).");
    EXPECT_NE(f.svg.find("<line class=\"olp-c3\""), std::string::npos);
    return;
  }
  ADD_FAILURE() << "no vector figure among " << titles;
}

// The figure kinds the built-in capabilities reach from their worked examples or with an optional
// choice entered: the answer for each choice, the grid of a yes/no answer over two inputs, a
// computed list entry by entry and the network of an edges input. The worked examples of the
// power-factor choices have pf = 1 (and some no reactance), where leading and lagging give the same
// answer and rightly draw no comparison; those rows also enter pf = 0.8 and a reactance.
TEST(FigureRequest, BuiltInCapabilitiesDrawTheirKinds) {
  struct Case {
    const char* key;
    std::vector<std::pair<const char*, const char*>> entered;  // rows changed from the worked example
    const char* title;                                          // the start of one figure's title
  };
  const Case cases[] = {
      {"energy_cell_temperature_sapm", {}, "Cell temperature in degC for each choice of module construction and mounting"},
      {"energy_induction_motor", {}, "Induced torque for each choice of stator connection"},
      {"energy_induction_max_torque", {}, "Maximum (pull-out) torque for each choice of stator connection"},
      {"energy_air_mass", {}, "Relative air mass for each choice of air-mass model"},
      {"energy_air_mass", {{"model", "young1994"}}, "Relative air mass for each choice of air-mass model"},
      {"energy_solar_declination", {{"method", "cooper"}}, "Declination in degrees for each choice of "},
      {"energy_equation_of_time", {{"method", "pvcdrom"}}, "Equation of time in minutes for each choice of "},
      {"energy_extraterrestrial_irradiance", {{"method", "asce"}}, "Extraterrestrial normal irradiance for each choice of "},
      {"energy_hub_air_density", {{"model", "ideal_gas"}}, "Air density at hub height for each choice of "},
      {"energy_short_line", {{"pf_type", "leading"}, {"pf", "0.8"}, {"X", "10"}}, "Sending-end line voltage for each choice of "},
      {"energy_medium_line", {{"pf_type", "leading"}, {"pf", "0.8"}}, "Sending-end line voltage for each choice of "},
      {"energy_long_line", {{"pf_type", "lagging"}, {"pf", "0.8"}}, "Sending-end line voltage for each choice of "},
      {"energy_synchronous_generator", {{"pf_type", "leading"}, {"pf", "0.8"}}, "Internal EMF (line value) for each choice of "},
      {"energy_transformer_performance", {{"pf_type", "leading"}, {"pf", "0.8"}, {"Xeq", "2"}},
       "Voltage regulation in percent for each choice of "},
      {"energy_short_line", {{"pf_type", "leading"}}, nullptr},  // pf = 1, no reactance: no comparison
      {"energy_pvwatts_inverter", {}, "True when the output is limited at the AC rating over pdc0 and pdc"},
      {"energy_newton_load_flow", {}, "The computed voltage magnitudes in per unit, buses 1..n"},
      {"energy_dc_power_flow", {}, "The computed bus voltage angles in degrees, buses 1..n"},
      {"energy_dc_power_flow", {}, "The network of lines (3 nodes, 2 edges)"},
      {"energy_economic_dispatch", {}, "The computed unit outputs in MW, in the order given"},
      {"energy_droop_sharing", {}, "The computed output change of each generator in MW"},
      {"energy_symmetrical_fault", {}, "The computed bus voltage magnitudes during the fault"},
      {"energy_symmetrical_fault", {}, "The network of network (3 nodes, 2 edges)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.title == nullptr ? " (no comparison)" : ""));
    CapForm form = build_input_rows(c.key).value();
    for (const auto& e : c.entered) {
      auto row = std::find_if(form.rows.begin(), form.rows.end(), [&e](const InputRow& r) { return r.symbol == e.first; });
      ASSERT_NE(row, form.rows.end()) << e.first;
      row->value = e.second;
    }
    const DisplayResult r = run_computation(builtin_model_record(), form);
    ASSERT_TRUE(r.solved) << r.message;
    const auto figs = request_figures(builtin_model_record().model, r.request_text, false, 1.0f);
    std::string titles;
    bool drawn = false;
    for (const RenderedFigure& f : figs) {
      titles += f.title + "; ";
      drawn = drawn || (c.title != nullptr ? f.title.rfind(c.title, 0) == 0 : f.title.find(" for each choice of ") != std::string::npos);
    }
    EXPECT_EQ(drawn, c.title != nullptr) << titles;
  }
}
