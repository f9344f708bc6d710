// The edwards25519 constants and the base point's tables of multiples, as
// constant data. scripts/gen/gen_curve25519_tables.py writes them from the
// curve's definition; a test recomputes them with this code's own arithmetic.
#include "include/internal/curve25519.h"

#include "crypto/ec/curve25519_tables.inc"
