// Asymmetric-cipher method objects: the dispatch reader and the rules a
// table must keep; the rest is the operation method family's.
#include "crypto/evp/pkey_op_meth.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"

namespace {

namespace ev = krvn::evp;

// Builds an EVP_ASYM_CIPHER from a provider's dispatch table and decides whether the result is
// complete enough to use. take_function sorts the entries by id into the object's fields and
// tallies them under the groups named here, and rules then judges the tallies alone, without
// looking at the fields. kGroups sizes the tally, so a new group has to go before it. Both
// functions reach the shared family code as template arguments.
enum Group : size_t { kContext, kEncrypt, kDecrypt, kGet, kSet, kGroups };
using Counts = ev::op_counts<kGroups>;

void take_function(EVP_ASYM_CIPHER *c, const KRVN_DISPATCH *f, Counts &n) {
  void (*fn)(void) = f->function;
  switch (f->function_id) {
    case KRVN_FUNC_ASYM_CIPHER_NEWCTX: ev::take_counted(c->newctx, fn, n, kContext); break;
    case KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT: ev::take_counted(c->encrypt_init, fn, n, kEncrypt); break;
    case KRVN_FUNC_ASYM_CIPHER_ENCRYPT: ev::take_counted(c->encrypt, fn, n, kEncrypt); break;
    case KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT: ev::take_counted(c->decrypt_init, fn, n, kDecrypt); break;
    case KRVN_FUNC_ASYM_CIPHER_DECRYPT: ev::take_counted(c->decrypt, fn, n, kDecrypt); break;
    case KRVN_FUNC_ASYM_CIPHER_FREECTX: ev::take_counted(c->freectx, fn, n, kContext); break;
    // Kept out of the tallies because it is optional: a table without dupctx still satisfies
    // rules.
    case KRVN_FUNC_ASYM_CIPHER_DUPCTX: ev::take_first(c->dupctx, fn); break;
    case KRVN_FUNC_ASYM_CIPHER_GET_CTX_PARAMS: ev::take_counted(c->get_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_ASYM_CIPHER_GETTABLE_CTX_PARAMS: ev::take_counted(c->gettable_ctx_params, fn, n, kGet); break;
    case KRVN_FUNC_ASYM_CIPHER_SET_CTX_PARAMS: ev::take_counted(c->set_ctx_params, fn, n, kSet); break;
    case KRVN_FUNC_ASYM_CIPHER_SETTABLE_CTX_PARAMS: ev::take_counted(c->settable_ctx_params, fn, n, kSet); break;
    default: break;
  }
}

// Encryption, decryption or both, each as its init with its run.
bool rules(const EVP_ASYM_CIPHER *, const Counts &n) {
  // A table with newctx, freectx, encrypt_init and encrypt tallies 2, 2, 0, 0, 0 and passes.
  // Adding decrypt_init alone makes the decrypt tally 1, and the table is refused.
  return n[kContext] == 2 && ev::none_or_pair(n[kEncrypt]) && ev::none_or_pair(n[kDecrypt]) &&
         (n[kEncrypt] == 2 || n[kDecrypt] == 2) && ev::none_or_pair(n[kGet]) && ev::none_or_pair(n[kSet]);
}

using Family = ev::op_method_family<EVP_ASYM_CIPHER, KRVN_OP_ASYM_CIPHER,
                                    ev::take_counted_table<EVP_ASYM_CIPHER, kGroups, take_function, rules>>;

}  // namespace

KRVN_PKEY_OP_METHOD_FAMILY(EVP_ASYM_CIPHER, asym_cipher, Family)
