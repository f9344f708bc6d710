// The 64-bit block mode family's cases for Blowfish.
#include "tests/support/block64_modes.h"

namespace qtest {

INSTANTIATE_TYPED_TEST_SUITE_P(Blowfish, Block64Modes, BfMember);

}  // namespace qtest
