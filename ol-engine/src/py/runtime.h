// Everything of the value runtime in one include.
#pragma once
#include "py/arith.h"
#include "py/bignum.h"
#include "py/boundary.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/pymath.h"
#include "py/repr.h"
#include "py/value.h"
#include "pympf/mpf.h"
