// The base point's constant tables, shared by every opener.
#include "crypto/ec/curve448/point.h"

namespace krvn::curve448 {

#include "crypto/ec/curve448/tables.inc"

}  // namespace krvn::curve448
