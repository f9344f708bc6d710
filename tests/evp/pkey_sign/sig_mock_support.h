// The test providers of the signature operations. "sigprov" serves the
// integer key manager as "SIGKEY" and as "dhpublicnumber" (the name a
// legacy X9.42 DH key asks for), and signatures over it: "SIGKEY" and
// "dhpublicnumber" found by the key manager's name, "LISTED-SIG" and
// "OTHER-SIG" that list the key types they take (SIGKEY among them, and
// only "OTHERKEY"), "UNNAMED-SIG" with neither name nor list, and
// "SIGN-ONLY" with nothing but sign. "sigprov-x" (property sigtest.x=yes) has a
// "SIGKEY" signature but no key manager, so it can never hold a key.
//
// A signature is the four bytes of mock_signature over the key's value
// and the data; a recovered message is the signature with every byte
// xored with the key's value.
#ifndef QUORIX_TESTS_EVP_PKEY_SIGN_SIG_MOCK_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_SIGN_SIG_MOCK_SUPPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "include/korvane/evp.h"

namespace sigmock {

using Bytes = std::vector<unsigned char>;

constexpr size_t kSigLen = 4;
constexpr size_t kNoCapacity = static_cast<size_t>(-1);

// What the providers' functions saw, and what their inits answer.
struct Seen {
  int init_result = 1;
  bool newctx_fails = false;
  int inits = 0;
  int freectx = 0;
  size_t capacity = kNoCapacity;  // of the last sign, sign-final or recover
  int init_marker = 0;            // the "marker" parameter of the last init
  std::string distid;             // the last "distid" a state was given
};
extern Seen seen;

Bytes mock_signature(int value, const Bytes &data);

// Loads both providers once.
void load();

// A key of the named "sigprov" key manager.
EVP_PKEY *make_key(const char *keymgmt, int value);

// A signature of "sigprov" (or of the provider the query names).
EVP_SIGNATURE *fetch(const char *name, const char *properties = "provider=sigprov");

}  // namespace sigmock

#endif
