// The figure builder's entry: at most four SVG figures for one solved capability call.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/solve.h"
#include "figures/cache.h"
#include "figures/records.h"
#include "figures/run.h"
#include "figures/svg.h"

inline constexpr std::size_t MAX_FIGURE_INPUTS = 64;

// The declared inputs of a procedure (or the symbols of a formula capability) as the figures see them.
std::vector<InputDescriptor> input_descriptors(const Pack& pack, std::string_view key);

// The figures of one call. `budget` caps the repetitions (1..400, 400 when absent); `ms` is how
// long one computation of the capability took (used only when 0 < ms < infinity); a "SOLVED"
// cached result stands in for the first computation. `clock` is the monotonic clock the 250 ms
// limit reads (the steady clock when empty). Runs on the calling thread; never fails.
std::vector<FigureRecord> build_figures(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                                        const std::optional<std::string>& target, std::optional<std::uint64_t> budget,
                                        std::optional<double> ms, std::optional<CachedResult> cached,
                                        const FigureClock& clock = {});
