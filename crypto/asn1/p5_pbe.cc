// PBES1 parameters (salt and iteration count) and the builder of their
// algorithm identifier.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/asn1/pbe_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

namespace {

// Builds the algorithm identifier for PBES1: a salt and an iteration count go into a PBEPARAM,
// which is packed and attached to an X509_ALGOR. PKCS5_pbe_set0_algor_ex does the work on an
// identifier the caller supplies, PKCS5_pbe_set_ex allocates one first, and the two shorter forms
// pass a null library context. The helpers in krvn::asn1 settle the defaults; pbe_salt_length has
// to run before pbe_fill_salt, which does not check the length it is given.
const ASN1_TEMPLATE kPbeParamFields[] = {
    KRVN_ASN1_TT(0, 0, PBEPARAM, salt, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, PBEPARAM, iter, ASN1_INTEGER),
};

constexpr int kPbes1SaltLength = 8;

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(PBEPARAM, PBEPARAM, kPbeParamFields, nullptr)
KRVN_ITEM_FUNCS(PBEPARAM)

namespace krvn::asn1 {

int pbe_iteration_count(int iter) { return iter <= 0 ? kPbeDefaultIterations : iter; }

// Returns the salt length to use, or -1 for a bad request. A null salt with length 16 means 16
// random bytes, and a null salt with length 0 means default_length of them.
int pbe_salt_length(const unsigned char *salt, int saltlen, int default_length) {
  if (saltlen < 0) return -1;
  if (saltlen > 0) return saltlen;
  // An empty salt the caller did give would be no salt at all.
  if (salt != nullptr) return -1;
  return default_length;
}

// dst must have room for saltlen bytes, and saltlen must not be negative, since it is cast to
// size_t as it stands.
int pbe_fill_salt(unsigned char *dst, const unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx) {
  if (salt != nullptr) {
    memcpy(dst, salt, static_cast<size_t>(saltlen));
    return 1;
  }
  return RAND_bytes_ex(libctx, dst, static_cast<size_t>(saltlen), 0) > 0;
}

}  // namespace krvn::asn1

extern "C" {

int PKCS5_pbe_set0_algor_ex(X509_ALGOR *algor, int alg, int iter, const unsigned char *salt, int saltlen,
                            KRVN_LIB_CTX *libctx) {
  using namespace krvn::asn1;
  const int len = pbe_salt_length(salt, saltlen, kPbes1SaltLength);
  if (len < 0) {
    if (saltlen == 0) ERR_raise(ERR_LIB_ASN1, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  PBEPARAM *pbe = PBEPARAM_new();
  // Declared ahead of the first goto, because C++ does not let a jump to err skip an
  // initialisation.
  ASN1_STRING *packed = nullptr;
  unsigned char *sbytes = nullptr;
  if (pbe == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    return 0;
  }
  if (ASN1_INTEGER_set(pbe->iter, pbe_iteration_count(iter)) != 1) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    goto err;
  }
  sbytes = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len)));
  if (sbytes == nullptr || !pbe_fill_salt(sbytes, salt, len, libctx)) goto err;
  ASN1_STRING_set0(pbe->salt, sbytes, len);
  // The salt string owns the buffer from here on; clearing the pointer keeps err from freeing it a
  // second time.
  sbytes = nullptr;
  packed = ASN1_item_pack(pbe, PBEPARAM_it(), nullptr);
  if (packed == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    goto err;
  }
  // Once this succeeds, packed belongs to algor, so the success path frees pbe alone.
  if (X509_ALGOR_set0(algor, OBJ_nid2obj(alg), V_ASN1_SEQUENCE, packed) != 1) goto err;
  PBEPARAM_free(pbe);
  return 1;
err:
  KRVN_free(sbytes);
  ASN1_STRING_free(packed);
  PBEPARAM_free(pbe);
  return 0;
}

int PKCS5_pbe_set0_algor(X509_ALGOR *algor, int alg, int iter, const unsigned char *salt, int saltlen) {
  return PKCS5_pbe_set0_algor_ex(algor, alg, iter, salt, saltlen, nullptr);
}

X509_ALGOR *PKCS5_pbe_set_ex(int alg, int iter, const unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx) {
  X509_ALGOR *algor = X509_ALGOR_new();
  if (algor == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_X509_LIB);
    return nullptr;
  }
  if (!PKCS5_pbe_set0_algor_ex(algor, alg, iter, salt, saltlen, libctx)) {
    X509_ALGOR_free(algor);
    return nullptr;
  }
  return algor;
}

X509_ALGOR *PKCS5_pbe_set(int alg, int iter, const unsigned char *salt, int saltlen) {
  return PKCS5_pbe_set_ex(alg, iter, salt, saltlen, nullptr);
}

}  // extern "C"
