// Sweeps: the quantities of a call that move its answer, ranked by probing; the sample values of a
// sweep; and the sweep plot of how each answer moves as one input varies around its entered value.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "figures/kinds.h"

// The candidate axes of the call's inputs (lists A, B and C merged, the edges filter applied).
std::vector<SweepAxis> sweep_candidates(const std::vector<NamedInput>& inputs, const std::vector<InputDescriptor>& descriptors);
// Probes the candidates and gives the axes that move the answer, most influential first.
std::vector<SweepAxis> rank_candidates(std::vector<SweepAxis> candidates, FigureRunState& run, const FigureBase& base);

std::pair<double, double> sweep_range(const SweepAxis& axis);
std::vector<double> sweep_values(const SweepAxis& axis, std::size_t n);
// Positions 0 .. n-1: both ends first, then the gaps halved breadth first.
std::vector<std::size_t> coarse_to_fine_order(std::size_t n);
// Whether run_point would compute now (point cap, operation total, 250 ms).
bool run_gates_open(const FigureRunState& run);
