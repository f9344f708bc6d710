// Public-key info records lent down a decoder chain. A chain that reads a
// SubjectPublicKeyInfo passes the same bytes from one decoder to the next,
// and each of them would parse them again; whoever has parsed them lends
// the record to the decoders it calls for as long as the call runs, and a
// decoder handed bytes equal to the lent record's takes the record instead
// of parsing. Equal bytes parse to an equal record, so nothing a caller
// sees depends on the loan. Loans hang off one thread-local key per opener,
// innermost first; a loan that cannot be made (memory ran short) is only a
// parse more, and leaves no error behind.
#include <cstring>

#include "include/internal/x509_pubkey.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"

KRVN_GLOBAL(static, CRYPTO_THREAD_LOCAL, loan_key, nullptr);
KRVN_GLOBAL(static, int, loan_key_made, 0);
KRVN_GLOBAL(static, CRYPTO_ONCE, loan_key_once, CRYPTO_ONCE_STATIC_INIT);

namespace {

// The key ends with the toolkit.
void end_key(void) {
  CRYPTO_THREAD_cleanup_local(&KRVN_G(loan_key));
  KRVN_G(loan_key_made) = 0;
  KRVN_G(loan_key_once) = CRYPTO_ONCE_STATIC_INIT;
}

// A key that could not be made, or not be ended with the toolkit, is tried
// again at the next loan. Borrowers read the key without the run-once
// flag, so it is published whole.
void make_key() {
  // Whatever fails here is only a parse more for the caller: it leaves
  // nothing in the error queue.
  ERR_set_mark();
  CRYPTO_THREAD_LOCAL key = nullptr;
  if (CRYPTO_THREAD_init_local(&key, nullptr) != 0 && KORVANE_atexit(end_key) != 0) {
    __atomic_store_n(&KRVN_G(loan_key), key, __ATOMIC_RELEASE);
    KRVN_G(loan_key_made) = 1;
  } else {
    CRYPTO_THREAD_cleanup_local(&key);
    __atomic_store_n(&KRVN_G(loan_key_once), CRYPTO_ONCE_STATIC_INIT, __ATOMIC_RELAXED);
  }
  ERR_pop_to_mark();
}

bool key_ready() {
  return CRYPTO_THREAD_run_once(&KRVN_G(loan_key_once), make_key) != 0 && KRVN_G(loan_key_made) != 0;
}

}  // namespace

extern "C" {

int krvn_x509_pubkey_lend(struct krvn_spki_loan *loan, const X509_PUBKEY *pub, const unsigned char *der,
                          size_t len) {
  if (!key_ready()) return 0;
  *loan = {pub, der, len, static_cast<krvn_spki_loan *>(CRYPTO_THREAD_get_local(&KRVN_G(loan_key)))};
  return CRYPTO_THREAD_set_local(&KRVN_G(loan_key), loan);
}

void krvn_x509_pubkey_end_loan(struct krvn_spki_loan *loan) {
  CRYPTO_THREAD_set_local(&KRVN_G(loan_key), loan->prev);
}

const X509_PUBKEY *krvn_x509_pubkey_borrow(const unsigned char *der, size_t len) {
  // Every decode of a key asks, and mostly nothing was ever lent: no key
  // yet, or a key without values, answers without a lock.
  CRYPTO_THREAD_LOCAL key = __atomic_load_n(&KRVN_G(loan_key), __ATOMIC_ACQUIRE);
  if (key == nullptr) return nullptr;
  for (auto *loan = static_cast<const krvn_spki_loan *>(CRYPTO_THREAD_get_local(&key));
       loan != nullptr; loan = loan->prev)
    if (loan->len == len && std::memcmp(loan->der, der, len) == 0) return loan->pub;
  return nullptr;
}

}  // extern "C"
