// The responses the road writes, byte for byte, for every "solve" case of every capability
// fixture: fixtures/golden/cap_<name>.txt holds one response per line, in the order of the cases
// of fixtures/cap_<name>.json. They record what the road wrote when they were made and guard
// every change of the road that must leave responses as they are (speed work above all), with the
// numeric kernels' plain-double lane on and off.
//
// A fixture without a golden file is reported and skipped; OL_WRITE_GOLDEN=1 in the environment
// writes the missing files (never an existing one) from the road as it is.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/model.h"
#include "proc_fixture.h"
#include "procedures/lane.h"
#include "road_fixture.h"

namespace {

std::string golden_path(const std::string& fixture) {
  return "fixtures/golden/" + std::filesystem::path(fixture).stem().string() + ".txt";
}

// The responses of the road with the numeric kernels on the plain-double lane (as the program
// runs them) or all on the steps over runtime values: the same bytes either way.
class GoldenResponses : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { lane_set_enabled(GetParam()); }
  void TearDown() override { lane_set_enabled(true); }
};

INSTANTIATE_TEST_SUITE_P(Lanes, GoldenResponses, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& lane) { return lane.param ? "DoubleLane" : "BoxedLane"; });

TEST_P(GoldenResponses, TheRoadWritesEveryResponseAsRecorded) {
  const Pack& pack = model_data().pack;
  const bool write_missing = std::getenv("OL_WRITE_GOLDEN") != nullptr && GetParam();
  int compared = 0;
  std::string response;
  for (const std::string& path : proc_fixture::capability_fixtures()) {
    const Json fx = proc_fixture::load(path);
    const std::string golden = golden_path(path);
    std::vector<std::string> responses;
    for (const Json& c : fx.find("solve")->items()) {
      road_fixture::respond(pack, road_fixture::request_text(c), response);
      responses.push_back(response);
    }
    std::ifstream in(golden, std::ios::binary);
    if (!in) {
      if (write_missing) {
        std::filesystem::create_directories("fixtures/golden");
        std::ofstream out(golden, std::ios::binary);
        for (const std::string& r : responses) out << r << '\n';
      } else {
        std::printf("no golden responses for %s (OL_WRITE_GOLDEN=1 writes %s)\n", path.c_str(), golden.c_str());
      }
      continue;
    }
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) recorded.push_back(line);
    ASSERT_EQ(recorded.size(), responses.size()) << golden;
    for (std::size_t i = 0; i < responses.size(); ++i, ++compared)
      EXPECT_EQ(responses[i], recorded[i]) << golden << " line " << i + 1;
  }
  EXPECT_GT(compared, 300);
}

// The response written straight from the run and the JSON form of solve's outcome record are the
// same bytes for every case; the outcome kept beside a solved response is solve's outcome. Kept
// without a response (solve_keep), a solved outcome is solve's and nothing is written; any other
// outcome is written as those same bytes. Written over the outcome kept from the cases before (of
// other capabilities), a solved outcome is the same as one made afresh.
TEST(GoldenResponses, TheDirectResponseIsTheOutcomeRecordsJsonForm) {
  const Pack& pack = model_data().pack;
  std::string direct, record, kept;
  SolveOutcome over;
  int solved = 0;
  for (const std::string& path : proc_fixture::capability_fixtures()) {
    const Json fx = proc_fixture::load(path);
    for (const Json& c : fx.find("solve")->items()) {
      const std::string request = road_fixture::request_text(c);
      std::optional<SolveOutcome> outcome;
      road_fixture::respond(pack, request, direct, road_fixture::Route::Direct, &outcome);
      road_fixture::respond(pack, request, record, road_fixture::Route::Record);
      EXPECT_EQ(direct, record) << request;
      const bool is_solved = direct.starts_with(R"({"outcome":"SOLVED")");
      ASSERT_EQ(outcome.has_value(), is_solved) << request;
      const ComputeRequestRead read = read_compute_request(request);
      ASSERT_TRUE(read.ok()) << request;
      std::optional<SolveOutcome> alone;
      std::string written;
      solve_keep(written, pack, read.args->key, read.args->inputs, read.args->target, alone);
      ASSERT_EQ(alone.has_value(), is_solved) << request;
      EXPECT_EQ(alone ? solve_outcome_json(*alone) : written, record) << request;
      if (alone) {
        EXPECT_EQ(written, "") << request;
      }
      written.clear();
      ASSERT_EQ(solve_keep(written, pack, read.args->key, read.args->inputs, read.args->target, over), is_solved)
          << request;
      if (is_solved) {
        EXPECT_EQ(solve_outcome_json(over), record) << request;
      }
      if (!outcome) continue;
      ++solved;
      EXPECT_EQ(solve_outcome_json(*outcome), record) << request;
    }
  }
  EXPECT_GT(solved, 200);
}

}  // namespace
