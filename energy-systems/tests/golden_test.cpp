// The responses the road writes, byte for byte, for every "solve" case of every capability
// fixture: fixtures/golden/cap_<name>.txt holds one response per line, in the order of the cases
// of fixtures/cap_<name>.json. They record what the road wrote when they were made and guard
// every change of the road that must leave responses as they are (speed work above all).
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

// Every response of every fixture against its golden line; a missing golden file is written from
// the road when asked (never with the plain-double lane switched off).
void compare_with_golden(bool lane) {
  lane_set_enabled(lane);
  const Pack& pack = model_data().pack;
  const bool write_missing = lane && std::getenv("OL_WRITE_GOLDEN") != nullptr;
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
      EXPECT_EQ(responses[i], recorded[i]) << golden << " line " << i + 1 << (lane ? "" : " (lane off)");
  }
  lane_set_enabled(true);
  EXPECT_GT(compared, 300);
}

TEST(GoldenResponses, TheRoadWritesEveryResponseAsRecorded) { compare_with_golden(true); }

// The steps over values alone write the same responses: the plain-double lane changes no byte.
TEST(GoldenResponses, TheSameWithThePlainLaneSwitchedOff) { compare_with_golden(false); }

}  // namespace
