// Networks of buses and lines: the AC load flow by Newton-Raphson, the DC power flow, and the
// reader of bus names that the fault capabilities share.
#pragma once
#include "py/value.h"

// A bus name (str(name) must be made of decimal digits only, leading zeros allowed) as the int it
// spells; `extra` has no effect. Anything else refuses with "bus names must be whole numbers
// 1, 2, 3, ... (got {repr(name)})". No range check: 0 and numbers beyond the bus count pass.
PyResult pf_parse_bus_names(Value name, Value extra = Value());

// Polar Newton-Raphson load flow of a small network in per unit. lines: rows (from, to, r, x, b)
// of pi-model lines; loads: rows (bus, P, Q); gens: rows (bus, P, V) of voltage-controlled buses,
// or None; V1: the slack (bus 1) magnitude. Buses are numbered 1..n; Y is the dense bus
// admittance matrix with y = 1/(r + jx) in series and jb/2 at each end. From a flat start, each
// pass solves
//   [dP; dQ] = [H, N; M, L] [d theta; d|V|]
// over the angles of buses 2..n and the magnitudes of the load buses, until the largest mismatch
// is below 1e-13 (at most 40 passes; every magnitude must stay in 0.3 < V < 2).
// Outputs V, angle_deg, P_slack, Q_slack, P_loss (sum of all injections) and Q_gen (generator
// buses in ascending order, their own load added back).
PyResult energy_newton_load_flow_compute(Value lines, Value loads, Value gens, Value V1);

// Linearised (DC) power flow: lossless lines "i-j x", flat 1 pu magnitudes, bus 1 the slack.
// B' theta = P over buses 2..n (B' the susceptance matrix without the slack's row and column),
// P_ij = (theta_i - theta_j)/x_ij. Outputs theta_deg, flows (in the order given) and
// P_slack = -sum(P).
PyResult energy_dc_power_flow_compute(Value lines, Value P);
