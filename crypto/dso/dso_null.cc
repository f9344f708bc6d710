// The one shared-object method of this system: it can load nothing, so
// every entry is absent and the generic layer reports each operation as
// not supported. What programs use is what is built into the library.
#include "crypto/dso/dso_local.h"

namespace {

const DSO_METHOD kNullMethod = {
    "NULL shared library method", nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

extern "C" DSO_METHOD *DSO_METHOD_default(void) {
  // The table is never written through: the public type is not const only
  // because its callers' signatures are not.
  return const_cast<DSO_METHOD *>(&kNullMethod);
}
