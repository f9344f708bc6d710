// The 64-bit block mode family's cases for CAST-128.
#include "tests/support/block64_modes.h"

namespace qtest {

INSTANTIATE_TYPED_TEST_SUITE_P(Cast, Block64Modes, CastMember);

}  // namespace qtest
