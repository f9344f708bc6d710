// The PBE table: which cipher, digest and key/IV generator serve each
// password-based encryption identifier, PBES2 PRF and PBES2 key derivation,
// with rows an application adds, and the cipher set-up through it.
#include <cstring>

#include "include/internal/pbe.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/stack.h"
#include "runtime/runtime.h"

namespace {

// Answers which cipher, digest and key generator belong to a password-based encryption identifier,
// and sets up a cipher context from that answer. Rows live in a constant sorted table and in a
// global stack filled at run time; lookups try the stack first, so an added row overrides a
// built-in one with the same kind and NID. Cipher set-up finds the outer row, turns its NIDs into
// cipher and digest objects by name, and passes these with the password to the row's generator,
// which does the actual derivation.
struct PbeRow {
  int32_t pbe_type;
  int32_t pbe_nid;
  // In this field and md_nid, -1 means the row names no such algorithm, and cipher set-up then
  // passes a null pointer to the generator.
  int32_t cipher_nid;
  int32_t md_nid;
  // Either generator may be null. When both are set, cipher set-up prefers keygen_ex, since only
  // that one receives the library context and property query.
  EVP_PBE_KEYGEN *keygen;
  EVP_PBE_KEYGEN_EX *keygen_ex;
};

}  // namespace

KRVN_DEFINE_STACK_OF(PbeRow)

namespace {

// The table is sorted by these values through row_cmp, so they must rise in the order O, P, K for
// the binary search to work.
constexpr int O = EVP_PBE_TYPE_OUTER;
constexpr int P = EVP_PBE_TYPE_PRF;
constexpr int K = EVP_PBE_TYPE_KDF;

EVP_PBE_KEYGEN *const kV1 = PKCS5_PBE_keyivgen;
EVP_PBE_KEYGEN_EX *const kV1x = PKCS5_PBE_keyivgen_ex;
EVP_PBE_KEYGEN *const kP12 = PKCS12_PBE_keyivgen;
EVP_PBE_KEYGEN_EX *const kP12x = PKCS12_PBE_keyivgen_ex;

// Sorted by kind, then NID.
const PbeRow kBuiltin[] = {
    {O, 9, 31, 3, kV1, kV1x},
    {O, 10, 31, 4, kV1, kV1x},
    {O, 68, 166, 64, kV1, kV1x},
    {O, 69, -1, -1, PKCS5_v2_PBKDF2_keyivgen, nullptr},
    {O, 144, 5, 64, kP12, kP12x},
    {O, 145, 97, 64, kP12, kP12x},
    {O, 146, 44, 64, kP12, kP12x},
    {O, 147, 43, 64, kP12, kP12x},
    {O, 148, 37, 64, kP12, kP12x},
    {O, 149, 98, 64, kP12, kP12x},
    {O, 161, -1, -1, PKCS5_v2_PBE_keyivgen, PKCS5_v2_PBE_keyivgen_ex},
    {O, 168, 166, 3, kV1, kV1x},
    {O, 169, 166, 4, kV1, kV1x},
    {O, 170, 31, 64, kV1, kV1x},
    {P, 163, -1, 64, nullptr, nullptr},
    {P, 780, -1, 4, nullptr, nullptr},
    {P, 781, -1, 64, nullptr, nullptr},
    {P, 797, -1, 4, nullptr, nullptr},
    {P, 798, -1, 675, nullptr, nullptr},
    {P, 799, -1, 672, nullptr, nullptr},
    {P, 800, -1, 673, nullptr, nullptr},
    {P, 801, -1, 674, nullptr, nullptr},
    {P, 810, -1, 809, nullptr, nullptr},
    {P, 988, -1, 982, nullptr, nullptr},
    {P, 989, -1, 983, nullptr, nullptr},
    {P, 1102, -1, 1096, nullptr, nullptr},
    {P, 1103, -1, 1097, nullptr, nullptr},
    {P, 1104, -1, 1098, nullptr, nullptr},
    {P, 1105, -1, 1099, nullptr, nullptr},
    {P, 1193, -1, 1094, nullptr, nullptr},
    {P, 1194, -1, 1095, nullptr, nullptr},
    {P, 1281, -1, 1143, nullptr, nullptr},
    {K, 69, -1, -1, PKCS5_v2_PBKDF2_keyivgen, PKCS5_v2_PBKDF2_keyivgen_ex},
    {K, 973, -1, -1, PKCS5_v2_scrypt_keyivgen, PKCS5_v2_scrypt_keyivgen_ex},
};
constexpr int kBuiltinRows = static_cast<int>(sizeof(kBuiltin) / sizeof(kBuiltin[0]));

// Kept in row order by every add, so a lookup only reads it.
KRVN_GLOBAL(static, KORVANE_STACK_OF(PbeRow) *, added_rows, nullptr);

// Compares only kind and NID, so a search key can leave the other fields as fillers. Comparing
// instead of subtracting avoids integer overflow.
int row_cmp(const PbeRow *a, const PbeRow *b) {
  if (a->pbe_type != b->pbe_type) return a->pbe_type < b->pbe_type ? -1 : 1;
  if (a->pbe_nid != b->pbe_nid) return a->pbe_nid < b->pbe_nid ? -1 : 1;
  return 0;
}

int row_cmp_void(const void *a, const void *b) {
  return row_cmp(static_cast<const PbeRow *>(a), static_cast<const PbeRow *>(b));
}

// The kind is part of the key: NID 69 has one row under O and another under K, with different
// keygen_ex values. The result points into the stack or the table, so the caller must not free it.
const PbeRow *find_row(int type, int nid) {
  // An unrecognised object maps to NID_undef, which must not match even a row added under that
  // number.
  if (nid == NID_undef) return nullptr;
  const PbeRow key = {type, nid, -1, -1, nullptr, nullptr};
  if (KORVANE_STACK_OF(PbeRow) *list = KRVN_G(added_rows); list != nullptr) {
    for (int i = 0, n = sk_PbeRow_num(list); i < n; ++i) {
      const PbeRow *row = sk_PbeRow_value(list, i);
      const int c = row_cmp(row, &key);
      if (c == 0) return row;
      // The stack is sorted, so the first larger row proves the key absent: looking for 50 among
      // 20 and 80 stops at 80.
      if (c > 0) break;
    }
  }
  return static_cast<const PbeRow *>(OBJ_bsearch(&key, kBuiltin, kBuiltinRows, sizeof(PbeRow), row_cmp_void));
}

void free_row(PbeRow *row) { KRVN_free(row); }

}  // namespace

namespace krvn::evp {

// Only -1 asks for the length to be measured, which needs a terminated string. Another length is
// returned as given, so the password may then contain zero bytes.
int pbe_password_length(const char *pass, int passlen) {
  if (pass == nullptr) return 0;
  if (passlen == -1) return static_cast<int>(strlen(pass));
  return passlen;
}

// Tries a provider fetch, then the legacy name table. The caller must free *fetched, which is null
// when the legacy table answered, and must not use the returned pointer after that.
const EVP_CIPHER *pbe_cipher_by_name(const char *name, KRVN_LIB_CTX *libctx, const char *propq,
                                     EVP_CIPHER **fetched) {
  ERR_set_mark();
  *fetched = EVP_CIPHER_fetch(libctx, name, propq);
  const EVP_CIPHER *c = *fetched != nullptr ? *fetched : EVP_get_cipherbyname(name);
  if (c == nullptr) {
    // Both attempts failed, so only the mark goes and the fetch errors stay for the caller; on
    // success they are popped as noise.
    ERR_clear_last_mark();
  } else {
    ERR_pop_to_mark();
  }
  return c;
}

// Follows the same ownership and error rules as pbe_cipher_by_name.
const EVP_MD *pbe_digest_by_name(const char *name, KRVN_LIB_CTX *libctx, const char *propq, EVP_MD **fetched) {
  ERR_set_mark();
  *fetched = EVP_MD_fetch(libctx, name, propq);
  const EVP_MD *md = *fetched != nullptr ? *fetched : EVP_get_digestbyname(name);
  if (md == nullptr) {
    ERR_clear_last_mark();
  } else {
    ERR_pop_to_mark();
  }
  return md;
}

}  // namespace krvn::evp

extern "C" {

// Null output pointers are skipped, and on a miss no output is written, so callers should preset
// their variables.
int EVP_PBE_find_ex(int type, int pbe_nid, int *pcnid, int *pmnid, EVP_PBE_KEYGEN **pkeygen,
                    EVP_PBE_KEYGEN_EX **pkeygen_ex) {
  const PbeRow *row = find_row(type, pbe_nid);
  if (row == nullptr) return 0;
  if (pcnid != nullptr) *pcnid = row->cipher_nid;
  if (pmnid != nullptr) *pmnid = row->md_nid;
  if (pkeygen != nullptr) *pkeygen = row->keygen;
  if (pkeygen_ex != nullptr) *pkeygen_ex = row->keygen_ex;
  return 1;
}

int EVP_PBE_find(int type, int pbe_nid, int *pcnid, int *pmnid, EVP_PBE_KEYGEN **pkeygen) {
  return EVP_PBE_find_ex(type, pbe_nid, pcnid, pmnid, pkeygen, nullptr);
}

// Insertion walks back from the end to keep the stack sorted. keygen_ex stays null from the zeroed
// allocation, so cipher set-up runs an added row through keygen.
int EVP_PBE_alg_add_type(int pbe_type, int pbe_nid, int cipher_nid, int md_nid, EVP_PBE_KEYGEN *keygen) {
  KORVANE_STACK_OF(PbeRow) *list = KRVN_G(added_rows);
  if (list == nullptr) {
    list = sk_PbeRow_new_null();
    if (list == nullptr) {
      ERR_raise(ERR_LIB_EVP, ERR_R_CRYPTO_LIB);
      return 0;
    }
    KRVN_G(added_rows) = list;
  }
  PbeRow *row = static_cast<PbeRow *>(KRVN_zalloc(sizeof(PbeRow)));
  if (row == nullptr) return 0;
  row->pbe_type = pbe_type;
  row->pbe_nid = pbe_nid;
  row->cipher_nid = cipher_nid;
  row->md_nid = md_nid;
  row->keygen = keygen;
  // After the rows it equals, so the row added first keeps answering.
  int where = sk_PbeRow_num(list);
  while (where > 0 && row_cmp(sk_PbeRow_value(list, where - 1), row) > 0) --where;
  if (sk_PbeRow_insert(list, row, where) <= 0) {
    ERR_raise(ERR_LIB_EVP, ERR_R_CRYPTO_LIB);
    KRVN_free(row);
    return 0;
  }
  return 1;
}

// A null cipher or digest is stored as -1, the table's mark for none.
int EVP_PBE_alg_add(int nid, const EVP_CIPHER *cipher, const EVP_MD *md, EVP_PBE_KEYGEN *keygen) {
  const int cipher_nid = cipher != nullptr ? EVP_CIPHER_get_nid(cipher) : -1;
  const int md_nid = md != nullptr ? EVP_MD_get_type(md) : -1;
  return EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, nid, cipher_nid, md_nid, keygen);
}

// Enumerates the built-in rows only, by position: 0 gives kind O with NID 9, and 33, the last,
// gives kind K with NID 973.
int EVP_PBE_get(int *ptype, int *ppbe_nid, size_t num) {
  if (num >= static_cast<size_t>(kBuiltinRows)) return 0;
  if (ptype != nullptr) *ptype = kBuiltin[num].pbe_type;
  if (ppbe_nid != nullptr) *ppbe_nid = kBuiltin[num].pbe_nid;
  return 1;
}

void EVP_PBE_cleanup(void) {
  sk_PbeRow_pop_free(KRVN_G(added_rows), free_row);
  // Resetting the pointer lets a later add start a new stack; until then the built-in rows alone
  // answer.
  KRVN_G(added_rows) = nullptr;
}

// Has nothing to register, because the built-in rows are constant data.
void PKCS5_PBE_add(void) {}

int EVP_PBE_CipherInit_ex(ASN1_OBJECT *pbe_obj, const char *pass, int passlen, ASN1_TYPE *param,
                          EVP_CIPHER_CTX *ctx, int en_de, KRVN_LIB_CTX *libctx, const char *propq) {
  using namespace krvn::evp;
  int cipher_nid = -1, md_nid = -1;
  EVP_PBE_KEYGEN *keygen = nullptr;
  EVP_PBE_KEYGEN_EX *keygen_ex = nullptr;
  if (!EVP_PBE_find_ex(EVP_PBE_TYPE_OUTER, OBJ_obj2nid(pbe_obj), &cipher_nid, &md_nid, &keygen, &keygen_ex)) {
    char text[80];
    if (pbe_obj == nullptr) {
      strcpy(text, "NULL");
    } else {
      i2t_ASN1_OBJECT(text, sizeof(text), pbe_obj);
    }
    ERR_raise_data(ERR_LIB_EVP, EVP_R_UNKNOWN_PBE_ALGORITHM, "TYPE=%s", text);
    return 0;
  }
  // A row without a generator (an added one, or a scheme whose key
  // derivation is not part of the toolkit) cannot set a cipher up.
  if (keygen == nullptr && keygen_ex == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION);
    return 0;
  }
  passlen = pbe_password_length(pass, passlen);
  EVP_CIPHER *fetched_cipher = nullptr;
  EVP_MD *fetched_md = nullptr;
  const EVP_CIPHER *cipher = nullptr;
  const EVP_MD *md = nullptr;
  // Stays 0 until a generator runs, so each jump to done reports failure.
  int ret = 0;
  if (cipher_nid != -1) {
    const char *name = OBJ_nid2sn(cipher_nid);
    cipher = name != nullptr ? pbe_cipher_by_name(name, libctx, propq, &fetched_cipher) : nullptr;
    if (cipher == nullptr) {
      ERR_raise_data(ERR_LIB_EVP, EVP_R_UNKNOWN_CIPHER, "%s", name != nullptr ? name : "");
      goto done;
    }
  }
  if (md_nid != -1) {
    const char *name = OBJ_nid2sn(md_nid);
    md = name != nullptr ? pbe_digest_by_name(name, libctx, propq, &fetched_md) : nullptr;
    if (md == nullptr) {
      ERR_raise(ERR_LIB_EVP, EVP_R_UNKNOWN_DIGEST);
      goto done;
    }
  }
  // The built-in O row for NID 69 has no keygen_ex, so it takes the other branch and drops libctx
  // and propq.
  if (keygen_ex != nullptr) {
    ret = keygen_ex(ctx, pass, passlen, param, cipher, md, en_de, libctx, propq);
  } else {
    ret = keygen(ctx, pass, passlen, param, cipher, md, en_de);
  }
done:
  // Only fetched objects are owned here; those from the legacy name table are not released.
  EVP_CIPHER_free(fetched_cipher);
  EVP_MD_free(fetched_md);
  return ret;
}

int EVP_PBE_CipherInit(ASN1_OBJECT *pbe_obj, const char *pass, int passlen, ASN1_TYPE *param,
                       EVP_CIPHER_CTX *ctx, int en_de) {
  return EVP_PBE_CipherInit_ex(pbe_obj, pass, passlen, param, ctx, en_de, nullptr, nullptr);
}

}  // extern "C"
