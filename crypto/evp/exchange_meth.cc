// Key-exchange method objects: the dispatch reader and the rules a table
// must keep; the rest is the operation method family's.
#include "crypto/evp/pkey_op_meth.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"

namespace {

namespace ev = krvn::evp;

enum Group : size_t { kFunction, kSet, kGet, kGroups };
using Counts = ev::op_counts<kGroups>;

void take_function(EVP_KEYEXCH *x, const KRVN_DISPATCH *f, Counts &n) {
  void (*fn)(void) = f->function;
  switch (f->function_id) {
    case KRVN_FUNC_KEYEXCH_NEWCTX: ev::take_counted(x->newctx, fn, n, kFunction); break;
    case KRVN_FUNC_KEYEXCH_INIT: ev::take_counted(x->init, fn, n, kFunction); break;
    case KRVN_FUNC_KEYEXCH_DERIVE: ev::take_counted(x->derive, fn, n, kFunction); break;
    case KRVN_FUNC_KEYEXCH_SET_PEER: ev::take_first(x->set_peer, fn); break;
    case KRVN_FUNC_KEYEXCH_FREECTX: ev::take_counted(x->freectx, fn, n, kFunction); break;
    case KRVN_FUNC_KEYEXCH_DUPCTX: ev::take_first(x->dupctx, fn); break;
    case KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS: ev::take_counted(x->set_ctx_params, fn, n, kSet); break;
    case KRVN_FUNC_KEYEXCH_SETTABLE_CTX_PARAMS: ev::take_counted(x->settable_ctx_params, fn, n, kSet); break;
    case KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS: ev::take_counted(x->get_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS: ev::take_counted(x->gettable_ctx_params, fn, n, kGet); break;
    default: break;
  }
}

// New context, init, derive and free context, all four; the peer is
// optional (key derivations offered as exchanges take none).
bool rules(const EVP_KEYEXCH *, const Counts &n) {
  return n[kFunction] == 4 && ev::none_or_pair(n[kSet]) && ev::none_or_pair(n[kGet]);
}

using Family = ev::op_method_family<EVP_KEYEXCH, KRVN_OP_KEYEXCH,
                                    ev::take_counted_table<EVP_KEYEXCH, kGroups, take_function, rules>>;

}  // namespace

KRVN_PKEY_OP_METHOD_FAMILY(EVP_KEYEXCH, keyexch, Family)
