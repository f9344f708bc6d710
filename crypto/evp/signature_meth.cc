// Signature method objects: the dispatch reader and the rules a table
// must keep; the rest is the operation method family's.
#include "crypto/evp/pkey_op_meth.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"

namespace {

namespace ev = krvn::evp;

// Each enumerator indexes a counter in Counts. kGroups is the number of counters, so a new group
// goes before it. A group suits functions whose presence can be judged by number alone; the others
// are judged by their slots in rules.
enum Group : size_t { kContext, kInit, kGet, kSet, kGetMd, kSetMd, kGroups };
using Counts = ev::op_counts<kGroups>;

// Files one dispatch entry by its id. The init, context and parameter functions are also counted
// by group, while the run functions only fill their slots, because whether they are needed depends
// on which init is present.
void take_function(EVP_SIGNATURE *s, const KRVN_DISPATCH *f, Counts &n) {
  // The pointer arrives with its real signature erased and the id alone tells it, so an id paired
  // with the wrong slot would later be called through the wrong type.
  void (*fn)(void) = f->function;
  switch (f->function_id) {
    // Shares its group with freectx, and rules wants the two together: a provider context must be
    // both creatable and freeable.
    case KRVN_FUNC_SIGNATURE_NEWCTX: ev::take_counted(s->newctx, fn, n, kContext); break;
    // The seven inits share one counter, so a table that offers just one operation, such as
    // verify, can still meet the minimum.
    case KRVN_FUNC_SIGNATURE_SIGN_INIT: ev::take_counted(s->sign_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_SIGN: ev::take_first(s->sign, fn); break;
    case KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT: ev::take_counted(s->sign_message_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE: ev::take_first(s->sign_message_update, fn); break;
    case KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL: ev::take_first(s->sign_message_final, fn); break;
    case KRVN_FUNC_SIGNATURE_VERIFY_INIT: ev::take_counted(s->verify_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_VERIFY: ev::take_first(s->verify, fn); break;
    case KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT: ev::take_counted(s->verify_message_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE: ev::take_first(s->verify_message_update, fn); break;
    case KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL: ev::take_first(s->verify_message_final, fn); break;
    case KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT: ev::take_counted(s->verify_recover_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_VERIFY_RECOVER: ev::take_first(s->verify_recover, fn); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT: ev::take_counted(s->digest_sign_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE: ev::take_first(s->digest_sign_update, fn); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL: ev::take_first(s->digest_sign_final, fn); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_SIGN: ev::take_first(s->digest_sign, fn); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT: ev::take_counted(s->digest_verify_init, fn, n, kInit); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE: ev::take_first(s->digest_verify_update, fn); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL: ev::take_first(s->digest_verify_final, fn); break;
    case KRVN_FUNC_SIGNATURE_DIGEST_VERIFY: ev::take_first(s->digest_verify, fn); break;
    case KRVN_FUNC_SIGNATURE_FREECTX: ev::take_counted(s->freectx, fn, n, kContext); break;
    // Neither counted nor looked at by rules, so a table without it is still accepted.
    case KRVN_FUNC_SIGNATURE_DUPCTX: ev::take_first(s->dupctx, fn); break;
    // Counted together with the function that lists the gettable parameters, so that one without
    // the other shows up in the group's count.
    case KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS: ev::take_counted(s->get_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS: ev::take_counted(s->gettable_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS: ev::take_counted(s->set_ctx_params, fn, n, kSet); break;
    case KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS: ev::take_counted(s->settable_ctx_params, fn, n, kSet); break;
    case KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS: ev::take_counted(s->get_ctx_md_params, fn, n, kGetMd); break;
    case KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS:
      ev::take_counted(s->gettable_ctx_md_params, fn, n, kGetMd);
      break;
    case KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS: ev::take_counted(s->set_ctx_md_params, fn, n, kSetMd); break;
    case KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS:
      ev::take_counted(s->settable_ctx_md_params, fn, n, kSetMd);
      break;
    // Optional: when it is null, serves_key_type in signature_ops.cc matches by name instead.
    case KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES: ev::take_first(s->query_key_types, fn); break;
    // An id not listed here is passed over and does not fail the table.
    default: break;
  }
}

// One direction of signing: an init runs its one-shot function, or (the
// message init without it) its update and final; a run function needs
// one of the two inits.
template <class I, class R, class MI, class MU, class MF>
bool direction_complete(I *init, R *run, MI *msg_init, MU *msg_update, MF *msg_final) {
  const bool i = init != nullptr, r = run != nullptr, mi = msg_init != nullptr;
  const bool mu = msg_update != nullptr, mf = msg_final != nullptr;
  // A plain init needs the one-shot function even when update and final are both there, since
  // those two serve the message form.
  if (i && !r) return false;
  // With a message init and update but neither final nor a one-shot function, a message could be
  // started and never finished, so the table is refused.
  if (mi && !r && !(mu && mf)) return false;
  // Refuses run functions that no init could lead to. With all five slots null the result is true,
  // so a provider may sign without verifying, or the reverse.
  return !(r || mu || mf) || i || mi;
}

// A digest operation has its one-shot function or its update and final.
template <class I, class O, class U, class F>
bool digest_complete(I *init, O *oneshot, U *update, F *final) {
  // A null init passes, which lets a table leave the digest operation out. Update without final
  // does not stand in for the one-shot function.
  return init == nullptr || oneshot != nullptr || (update != nullptr && final != nullptr);
}

// Needs the counts and slots of the whole table, since a pair or an init may be completed by a
// later entry.
bool rules(const EVP_SIGNATURE *s, const Counts &n) {
  return n[kContext] == 2 && n[kInit] >= 1 && ev::none_or_pair(n[kGet]) && ev::none_or_pair(n[kSet]) &&
         ev::none_or_pair(n[kGetMd]) && ev::none_or_pair(n[kSetMd]) &&
         direction_complete(s->sign_init, s->sign, s->sign_message_init, s->sign_message_update,
                            s->sign_message_final) &&
         direction_complete(s->verify_init, s->verify, s->verify_message_init, s->verify_message_update,
                            s->verify_message_final) &&
         (s->verify_recover_init == nullptr || s->verify_recover != nullptr) &&
         digest_complete(s->digest_sign_init, s->digest_sign, s->digest_sign_update, s->digest_sign_final) &&
         digest_complete(s->digest_verify_init, s->digest_verify, s->digest_verify_update, s->digest_verify_final);
}

using Family = ev::op_method_family<EVP_SIGNATURE, KRVN_OP_SIGNATURE,
                                    ev::take_counted_table<EVP_SIGNATURE, kGroups, take_function, rules>>;

}  // namespace

KRVN_PKEY_OP_METHOD_FAMILY(EVP_SIGNATURE, signature, Family)
