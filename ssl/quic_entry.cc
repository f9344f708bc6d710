// The table of QUIC operations in force for this opener, the entry
// functions the TLS front ends call through it, and the table that stands
// in while no QUIC layer has installed one.
#include "include/internal/quic_entry.h"

#include "include/internal/err.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// The object checks of an operation, as the table without a QUIC layer
// answers them; a QUIC object that passes them still fails, as nothing
// is there to do the work.
template <class R>
struct Absent {
  bool conn_only;
  R failure;

  template <class... Rest>
  R operator()(const SSL *s, Rest &&...) const {
    KRVN_RAISE_RETURN_IF(s == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, failure);
    KRVN_RAISE_RETURN_IF(conn_only && s->type == KRVN_SSL_TYPE_QUIC_XSO, ERR_LIB_SSL, SSL_R_CONN_USE_ONLY, failure);
    KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, failure);
  }
};

#define KRVN_QUIC_ABSENT_(ret, name, params, args, failure, objects) \
  ret absent_##name params { return Absent<ret>{objects, failure} args; }
KRVN_QUIC_ENTRIES(KRVN_QUIC_ABSENT_)
#undef KRVN_QUIC_ABSENT_

// No object to check, and no key update is ever pending on a QUIC
// connection.
int absent_get_key_update_type() { return -1; }

#define KRVN_QUIC_ABSENT_MEMBER_(ret, name, params, args, failure, objects) absent_##name,
constexpr krvn_quic_entries kAbsent = {KRVN_QUIC_ENTRIES(KRVN_QUIC_ABSENT_MEMBER_) absent_get_key_update_type};
#undef KRVN_QUIC_ABSENT_MEMBER_

}  // namespace

// Null while the table without a QUIC layer is in force.
KRVN_GLOBAL(static, const krvn_quic_entries *, quic_entries, nullptr);

namespace {

const krvn_quic_entries &entries() {
  const krvn_quic_entries *in_force = KRVN_G(quic_entries);
  return in_force != nullptr ? *in_force : kAbsent;
}

}  // namespace

extern "C" {

#define KRVN_QUIC_FORWARD_(ret, name, params, args, failure, objects) \
  ret krvn_quic_##name params { return entries().name args; }
KRVN_QUIC_ENTRIES(KRVN_QUIC_FORWARD_)
#undef KRVN_QUIC_FORWARD_

int krvn_quic_get_key_update_type(void) { return entries().get_key_update_type(); }

const krvn_quic_entries *krvn_quic_install_entries(const krvn_quic_entries *table) {
  const krvn_quic_entries *previous = &entries();
  KRVN_G(quic_entries) = table == &kAbsent ? nullptr : table;
  return previous;
}

}  // extern "C"
