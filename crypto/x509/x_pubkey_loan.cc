// Public-key info records lent down a decoder chain. A chain that reads a
// SubjectPublicKeyInfo passes the same bytes from one decoder to the next,
// and each of them would parse them again; whoever has parsed them lends
// the record to the decoders it calls for as long as the call runs, and a
// decoder handed bytes equal to the lent record's takes the record instead
// of parsing. Equal bytes parse to an equal record, so nothing a caller
// sees depends on the loan.
//
// Loans hang off the thread, innermost first. A loan lives only while its
// lender's call runs on this thread, so the list needs no lock and no key of
// the opener's; each loan names its opener, since a callback of the
// program's may reach another opener of the library on the same thread
// while the loan stands.
#include <cstring>

#include "include/internal/x509_pubkey.h"
#include "runtime/runtime.h"

namespace krvn::x509 {

constinit thread_local krvn_spki_loan *t_loans = nullptr;

}  // namespace krvn::x509

extern "C" {

int krvn_x509_pubkey_lend(struct krvn_spki_loan *loan, const X509_PUBKEY *pub, const unsigned char *der,
                          size_t len) {
  *loan = {pub, der, len, krvn::x509::t_loans, krvn::data::current_base()};
  krvn::x509::t_loans = loan;
  return 1;
}

void krvn_x509_pubkey_end_loan(struct krvn_spki_loan *loan) { krvn::x509::t_loans = loan->prev; }

const X509_PUBKEY *krvn_x509_pubkey_borrow(const unsigned char *der, size_t len) {
  const krvn_spki_loan *loan = krvn::x509::t_loans;
  if (loan == nullptr) return nullptr;
  const uintptr_t opener = krvn::data::current_base();
  for (; loan != nullptr; loan = loan->prev)
    if (loan->opener == opener && loan->len == len && std::memcmp(loan->der, der, len) == 0) return loan->pub;
  return nullptr;
}

}  // extern "C"
