// Key-encapsulation method objects: the dispatch reader and the rules a
// table must keep; the rest is the operation method family's.
#include "crypto/evp/pkey_op_meth.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"

namespace {

namespace ev = krvn::evp;

// These values index the counters, and kGroups gives their number, so it must stay last when a
// group is added.
enum Group : size_t { kContext, kEncapsulate, kDecapsulate, kGet, kSet, kGroups };
using Counts = ev::op_counts<kGroups>;

// Sorts one table entry into its field and adds to its group's counter; rules judges the totals
// afterwards.
void take_function(EVP_KEM *k, const KRVN_DISPATCH *f, Counts &n) {
  void (*fn)(void) = f->function;
  switch (f->function_id) {
    case KRVN_FUNC_KEM_NEWCTX: ev::take_counted(k->newctx, fn, n, kContext); break;
    case KRVN_FUNC_KEM_ENCAPSULATE_INIT: ev::take_counted(k->encapsulate_init, fn, n, kEncapsulate); break;
    case KRVN_FUNC_KEM_ENCAPSULATE: ev::take_counted(k->encapsulate, fn, n, kEncapsulate); break;
    // The authenticated init counts in the same group as the plain init and the run function,
    // which is how a side can reach 3. The decapsulating side mirrors this.
    case KRVN_FUNC_KEM_AUTH_ENCAPSULATE_INIT: ev::take_counted(k->auth_encapsulate_init, fn, n, kEncapsulate); break;
    case KRVN_FUNC_KEM_DECAPSULATE_INIT: ev::take_counted(k->decapsulate_init, fn, n, kDecapsulate); break;
    case KRVN_FUNC_KEM_DECAPSULATE: ev::take_counted(k->decapsulate, fn, n, kDecapsulate); break;
    case KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT: ev::take_counted(k->auth_decapsulate_init, fn, n, kDecapsulate); break;
    case KRVN_FUNC_KEM_FREECTX: ev::take_counted(k->freectx, fn, n, kContext); break;
    // Duplication is optional and belongs to no group, so its absence cannot fail the rules.
    case KRVN_FUNC_KEM_DUPCTX: ev::take_first(k->dupctx, fn); break;
    case KRVN_FUNC_KEM_GET_CTX_PARAMS: ev::take_counted(k->get_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_KEM_GETTABLE_CTX_PARAMS: ev::take_counted(k->gettable_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_KEM_SET_CTX_PARAMS: ev::take_counted(k->set_ctx_params, fn, n, kSet); break;
    case KRVN_FUNC_KEM_SETTABLE_CTX_PARAMS: ev::take_counted(k->settable_ctx_params, fn, n, kSet); break;
    default: break;
  }
}

// Both sides alike: none, or init and run (2), or with the authenticated
// init as well (3).
bool rules(const EVP_KEM *, const Counts &n) {
  const int enc = n[kEncapsulate];
  // With newctx, freectx and a plain init and run for each side, the counts are 2, 2 and 2, and
  // the table passes. Adding the authenticated init to encapsulation alone makes them 2, 3 and 2,
  // and it is refused. The get and set groups each need both the call and its parameter list, or
  // neither.
  return n[kContext] == 2 && (enc == 0 || enc == 2 || enc == 3) && n[kDecapsulate] == enc &&
         ev::none_or_pair(n[kGet]) && ev::none_or_pair(n[kSet]);
}

using Family =
    ev::op_method_family<EVP_KEM, KRVN_OP_KEM, ev::take_counted_table<EVP_KEM, kGroups, take_function, rules>>;

}  // namespace

KRVN_PKEY_OP_METHOD_FAMILY(EVP_KEM, kem, Family)
