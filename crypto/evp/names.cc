// The built-in ciphers and digests in the name table, under their
// identifiers' names and a fixed set of aliases; look-up by name, falling
// back on the names a provider gave the name map; iteration; and the
// tables' end at close.
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/evp_cipher.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/namemap.h"
#include "include/internal/objects.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"

namespace {

// What the name table and the fetch know of each kind of method.
template <class Method>
struct kind;

// Binds digests to their name-table type, the start-up option that registers them, and their
// fetch, so that the templates below are written once for both kinds.
template <>
struct kind<EVP_MD> {
  static constexpr int name_type = OBJ_NAME_TYPE_MD_METH;
  static constexpr uint64_t registration = KORVANE_INIT_ADD_ALL_DIGESTS;
  // Fetches for the side effect on the name map and gives the method back at once; get_by_name
  // looks for the names afterwards, not for this method.
  static void fetch_and_free(KRVN_LIB_CTX *libctx, const char *name) {
    EVP_MD_free(EVP_MD_fetch(libctx, name, nullptr));
  }
};

// The same three facts for ciphers; both specialisations must offer the same members, since the
// templates use them by name.
template <>
struct kind<EVP_CIPHER> {
  static constexpr int name_type = OBJ_NAME_TYPE_CIPHER_METH;
  static constexpr uint64_t registration = KORVANE_INIT_ADD_ALL_CIPHERS;
  static void fetch_and_free(KRVN_LIB_CTX *libctx, const char *name) {
    EVP_CIPHER_free(EVP_CIPHER_fetch(libctx, name, nullptr));
  }
};

// The table keeps untyped character pointers, so the cast is right only because records of one
// kind are entered under that kind's type number.
template <class Method>
const Method *by_table_name(const char *name) {
  return reinterpret_cast<const Method *>(OBJ_NAME_get(name, kind<Method>::name_type));
}

// For an alias the data is the target's name and not a record pointer, and the flag in the type
// says so. The result of the add is dropped.
template <class Method>
void add_alias(const char *alias, const char *target) {
  OBJ_NAME_add(alias, kind<Method>::name_type | OBJ_NAME_ALIAS, target);
}

// Holds the result of a search over names; null means nothing found so far.
template <class Method>
struct first_record {
  const Method *method;
};
// Called for each name of one algorithm. The walk is not stopped at a hit, so later names pass
// through and the first record found is kept.
template <class Method>
void find_first_record(const char *name, void *vdata) {
  auto *data = static_cast<first_record<Method> *>(vdata);
  if (data->method == nullptr) data->method = by_table_name<Method>(name);
}

// Looks in the name table first, then uses the name map as a bridge to the built-in records. If a
// provider gives a name unknown to the table the same number as "SHA256", walking that number's
// names reaches "SHA256" and returns its record. The result is a built-in or registered record,
// never the fetched method, so the caller has nothing to free.
template <class Method>
const Method *get_by_name(KRVN_LIB_CTX *libctx, const char *name) {
  // Makes sure the registration list has been run, since the table look-up depends on it.
  if (KORVANE_init_crypto(kind<Method>::registration, nullptr) == 0) return nullptr;
  if (const Method *m = by_table_name<Method>(name); m != nullptr) return m;

  KRVN_NAMEMAP *map = krvn_namemap_stored(libctx);
  // The number 0 means that the map does not know the name.
  int id = krvn_namemap_name2num(map, name);
  if (id == 0) {
    // A provider that offers the name enters its names into the map.
    ERR_set_mark();
    // The fetched method is not used; what counts is whether the map knows the name afterwards.
    kind<Method>::fetch_and_free(libctx, name);
    // Drops errors raised since the mark, because an unknown name is an ordinary answer here and
    // is reported by a null result.
    ERR_pop_to_mark();
    // The same question again, now that the fetch may have loaded names. A second 0 means no
    // provider offers it.
    id = krvn_namemap_name2num(map, name);
    if (id == 0) return nullptr;
  }
  first_record<Method> found = {nullptr};
  if (krvn_namemap_doall_names(map, id, find_first_record<Method>, &found) == 0) return nullptr;
  // Still null when the algorithm is known to a provider but none of its names has a record in the
  // table.
  return found.method;
}

// Keeps the caller's typed callback and argument while the name table is walked with its own entry
// type.
template <class Method>
struct do_all_args {
  void (*fn)(const Method *m, const char *from, const char *to, void *x);
  void *arg;
};
template <class Method>
void do_all_adapter(const OBJ_NAME *nm, void *varg) {
  auto *args = static_cast<do_all_args<Method> *>(varg);
  // An alias entry's data is a name, so it must not be cast to a record. The callback gets (null,
  // "ssl3-md5", "MD5") for that alias, and (record, name, null) for a real entry.
  if (nm->alias != 0)
    krvn_call(args->fn, static_cast<const Method *>(nullptr), nm->name, nm->data, args->arg);
  else
    krvn_call(args->fn, reinterpret_cast<const Method *>(nm->data), nm->name, static_cast<const char *>(nullptr),
              args->arg);
}

// The walk function is a parameter, which is the whole difference between the plain and the sorted
// iterations below.
template <class Method>
void do_all(void (*walk)(int, void (*)(const OBJ_NAME *, void *), void *),
            void (*fn)(const Method *, const char *, const char *, void *), void *arg) {
  // Registers the built-ins first so that they appear in the walk. A failure is not reported, as
  // the function returns nothing, and the walk then covers what the table holds.
  KORVANE_init_crypto(kind<Method>::registration, nullptr);
  do_all_args<Method> args = {fn, arg};
  walk(kind<Method>::name_type, do_all_adapter<Method>, &args);
}

}  // namespace

extern "C" {

// Enters the record under the short and long names of its type, then the names of its signature
// identifier as aliases of the short name. It stops at the first failed add and returns 0, and
// names entered before that stay. md must not be null.
int EVP_add_digest(const EVP_MD *md) {
  const char *sn = OBJ_nid2sn(md->type);
  const char *data = reinterpret_cast<const char *>(md);
  if (OBJ_NAME_add(sn, OBJ_NAME_TYPE_MD_METH, data) == 0) return 0;
  int r = OBJ_NAME_add(OBJ_nid2ln(md->type), OBJ_NAME_TYPE_MD_METH, data);
  if (r == 0) return 0;
  // SHA-256 has type 672 and signature identifier 668, so it gets two aliases. MD5-SHA1 has 114
  // for both, and aliases would replace its own entries; SHAKE has 0 and gets none.
  if (md->pkey_type != 0 && md->pkey_type != md->type) {
    r = OBJ_NAME_add(OBJ_nid2sn(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, sn);
    if (r == 0) return 0;
    r = OBJ_NAME_add(OBJ_nid2ln(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, sn);
  }
  return r;
}

// The registration list: the results of the single adds are not kept.
void krvn_add_all_digests_int(void) {
  EVP_add_digest(EVP_md4());
  EVP_add_digest(EVP_md5());
  // Refers to the name "MD5", which the record added just above carries.
  add_alias<EVP_MD>("ssl3-md5", "MD5");
  EVP_add_digest(EVP_md5_sha1());
  EVP_add_digest(EVP_sha1());
  add_alias<EVP_MD>("ssl3-sha1", "SHA1");
  // The target "RSA-SHA1" is itself an alias, entered by EVP_add_digest for the signature
  // identifier of SHA-1, so this name reaches the record in two steps.
  add_alias<EVP_MD>("RSA-SHA1-2", "RSA-SHA1");
  EVP_add_digest(EVP_mdc2());
  EVP_add_digest(EVP_ripemd160());
  // Two further short spellings for the same record, beside the names its identifiers give it.
  add_alias<EVP_MD>("ripemd", "RIPEMD160");
  add_alias<EVP_MD>("rmd160", "RIPEMD160");
  EVP_add_digest(EVP_sha224());
  EVP_add_digest(EVP_sha256());
  EVP_add_digest(EVP_sha384());
  EVP_add_digest(EVP_sha512());
  EVP_add_digest(EVP_sha512_224());
  EVP_add_digest(EVP_sha512_256());
  EVP_add_digest(EVP_whirlpool());
  EVP_add_digest(EVP_sm3());
  EVP_add_digest(EVP_blake2b512());
  EVP_add_digest(EVP_blake2s256());
  EVP_add_digest(EVP_sha3_224());
  EVP_add_digest(EVP_sha3_256());
  EVP_add_digest(EVP_sha3_384());
  EVP_add_digest(EVP_sha3_512());
  EVP_add_digest(EVP_shake128());
  EVP_add_digest(EVP_shake256());
}

int EVP_add_cipher(const EVP_CIPHER *cipher) {
  // Lets the registration list pass a getter's result straight in, even when the getter yields no
  // record.
  if (cipher == nullptr) return 0;
  const char *data = reinterpret_cast<const char *>(cipher);
  // A cipher has one identifier and so two names, short and long; there is no signature identifier
  // as with digests. If the long name fails, the short one stays.
  if (OBJ_NAME_add(OBJ_nid2sn(cipher->nid), OBJ_NAME_TYPE_CIPHER_METH, data) == 0) return 0;
  return OBJ_NAME_add(OBJ_nid2ln(cipher->nid), OBJ_NAME_TYPE_CIPHER_METH, data);
}

// The registration list: the results of the single adds are not kept. The
// AES-CBC-HMAC getters yield no record on this platform and add nothing.
void krvn_add_all_ciphers_int(void) {
  EVP_add_cipher(EVP_des_cfb64());
  EVP_add_cipher(EVP_des_cfb1());
  EVP_add_cipher(EVP_des_cfb8());
  EVP_add_cipher(EVP_des_ede_cfb64());
  EVP_add_cipher(EVP_des_ede3_cfb64());
  EVP_add_cipher(EVP_des_ede3_cfb1());
  EVP_add_cipher(EVP_des_ede3_cfb8());
  EVP_add_cipher(EVP_des_ofb());
  EVP_add_cipher(EVP_des_ede_ofb());
  EVP_add_cipher(EVP_des_ede3_ofb());
  EVP_add_cipher(EVP_desx_cbc());
  // An alias names its target by the spelling the name table holds, so a changed target name has
  // to be changed here too.
  add_alias<EVP_CIPHER>("DESX", "DESX-CBC");
  add_alias<EVP_CIPHER>("desx", "DESX-CBC");
  EVP_add_cipher(EVP_des_cbc());
  // A bare algorithm name stands for its CBC mode. The same convention holds for DES3, IDEA, SEED,
  // SM4, RC2, BF, CAST, RC5, AES, ARIA and Camellia below.
  add_alias<EVP_CIPHER>("DES", "DES-CBC");
  add_alias<EVP_CIPHER>("des", "DES-CBC");
  EVP_add_cipher(EVP_des_ede_cbc());
  EVP_add_cipher(EVP_des_ede3_cbc());
  add_alias<EVP_CIPHER>("DES3", "DES-EDE3-CBC");
  add_alias<EVP_CIPHER>("des3", "DES-EDE3-CBC");
  EVP_add_cipher(EVP_des_ecb());
  EVP_add_cipher(EVP_des_ede());
  // The two- and three-key ECB records are named without a mode, so these aliases supply the
  // spelling with it.
  add_alias<EVP_CIPHER>("DES-EDE-ECB", "DES-EDE");
  add_alias<EVP_CIPHER>("des-ede-ecb", "DES-EDE");
  EVP_add_cipher(EVP_des_ede3());
  add_alias<EVP_CIPHER>("DES-EDE3-ECB", "DES-EDE3");
  add_alias<EVP_CIPHER>("des-ede3-ecb", "DES-EDE3");
  EVP_add_cipher(EVP_des_ede3_wrap());
  // The record's own name is the long CMS identifier; this is the convenient name for it.
  add_alias<EVP_CIPHER>("des3-wrap", "id-smime-alg-CMS3DESwrap");
  EVP_add_cipher(EVP_rc4());
  EVP_add_cipher(EVP_rc4_40());
  EVP_add_cipher(EVP_rc4_hmac_md5());
  EVP_add_cipher(EVP_idea_ecb());
  EVP_add_cipher(EVP_idea_cfb64());
  EVP_add_cipher(EVP_idea_ofb());
  EVP_add_cipher(EVP_idea_cbc());
  add_alias<EVP_CIPHER>("IDEA", "IDEA-CBC");
  add_alias<EVP_CIPHER>("idea", "IDEA-CBC");
  EVP_add_cipher(EVP_seed_ecb());
  EVP_add_cipher(EVP_seed_cfb128());
  EVP_add_cipher(EVP_seed_ofb());
  EVP_add_cipher(EVP_seed_cbc());
  add_alias<EVP_CIPHER>("SEED", "SEED-CBC");
  add_alias<EVP_CIPHER>("seed", "SEED-CBC");
  EVP_add_cipher(EVP_sm4_ecb());
  EVP_add_cipher(EVP_sm4_cbc());
  EVP_add_cipher(EVP_sm4_cfb128());
  EVP_add_cipher(EVP_sm4_ofb());
  EVP_add_cipher(EVP_sm4_ctr());
  add_alias<EVP_CIPHER>("SM4", "SM4-CBC");
  add_alias<EVP_CIPHER>("sm4", "SM4-CBC");
  EVP_add_cipher(EVP_rc2_ecb());
  EVP_add_cipher(EVP_rc2_cfb64());
  EVP_add_cipher(EVP_rc2_ofb());
  EVP_add_cipher(EVP_rc2_cbc());
  EVP_add_cipher(EVP_rc2_40_cbc());
  EVP_add_cipher(EVP_rc2_64_cbc());
  add_alias<EVP_CIPHER>("RC2", "RC2-CBC");
  add_alias<EVP_CIPHER>("rc2", "RC2-CBC");
  // The plain RC2-CBC record serves as the 128-bit one, while the 64- and 40-bit names go to
  // records of their own.
  add_alias<EVP_CIPHER>("rc2-128", "RC2-CBC");
  add_alias<EVP_CIPHER>("rc2-64", "RC2-64-CBC");
  add_alias<EVP_CIPHER>("rc2-40", "RC2-40-CBC");
  EVP_add_cipher(EVP_bf_ecb());
  EVP_add_cipher(EVP_bf_cfb64());
  EVP_add_cipher(EVP_bf_ofb());
  EVP_add_cipher(EVP_bf_cbc());
  add_alias<EVP_CIPHER>("BF", "BF-CBC");
  add_alias<EVP_CIPHER>("bf", "BF-CBC");
  add_alias<EVP_CIPHER>("blowfish", "BF-CBC");
  EVP_add_cipher(EVP_cast5_ecb());
  EVP_add_cipher(EVP_cast5_cfb64());
  EVP_add_cipher(EVP_cast5_ofb());
  EVP_add_cipher(EVP_cast5_cbc());
  add_alias<EVP_CIPHER>("CAST", "CAST5-CBC");
  add_alias<EVP_CIPHER>("cast", "CAST5-CBC");
  add_alias<EVP_CIPHER>("CAST-cbc", "CAST5-CBC");
  add_alias<EVP_CIPHER>("cast-cbc", "CAST5-CBC");
  EVP_add_cipher(EVP_rc5_32_12_16_ecb());
  EVP_add_cipher(EVP_rc5_32_12_16_cfb64());
  EVP_add_cipher(EVP_rc5_32_12_16_ofb());
  EVP_add_cipher(EVP_rc5_32_12_16_cbc());
  add_alias<EVP_CIPHER>("rc5", "RC5-CBC");
  add_alias<EVP_CIPHER>("RC5", "RC5-CBC");
  EVP_add_cipher(EVP_aes_128_ecb());
  EVP_add_cipher(EVP_aes_128_cbc());
  EVP_add_cipher(EVP_aes_128_cfb128());
  EVP_add_cipher(EVP_aes_128_cfb1());
  EVP_add_cipher(EVP_aes_128_cfb8());
  EVP_add_cipher(EVP_aes_128_ofb());
  EVP_add_cipher(EVP_aes_128_ctr());
  EVP_add_cipher(EVP_aes_128_gcm());
  EVP_add_cipher(EVP_aes_128_ocb());
  // XTS is registered for AES-128 and AES-256 and has no 192-bit entry, as the XTS-AES standard
  // defines just those two.
  EVP_add_cipher(EVP_aes_128_xts());
  EVP_add_cipher(EVP_aes_128_ccm());
  EVP_add_cipher(EVP_aes_128_wrap());
  EVP_add_cipher(EVP_aes_128_wrap_pad());
  // Wrap ciphers carry "id-" names from their identifiers; the aliases offer them without the
  // prefix. The 192- and 256-bit groups do the same.
  add_alias<EVP_CIPHER>("aes128-wrap", "id-aes128-wrap");
  add_alias<EVP_CIPHER>("aes128-wrap-pad", "id-aes128-wrap-pad");
  add_alias<EVP_CIPHER>("AES128", "AES-128-CBC");
  add_alias<EVP_CIPHER>("aes128", "AES-128-CBC");
  EVP_add_cipher(EVP_aes_192_ecb());
  EVP_add_cipher(EVP_aes_192_cbc());
  EVP_add_cipher(EVP_aes_192_cfb128());
  EVP_add_cipher(EVP_aes_192_cfb1());
  EVP_add_cipher(EVP_aes_192_cfb8());
  EVP_add_cipher(EVP_aes_192_ofb());
  EVP_add_cipher(EVP_aes_192_ctr());
  EVP_add_cipher(EVP_aes_192_gcm());
  EVP_add_cipher(EVP_aes_192_ocb());
  EVP_add_cipher(EVP_aes_192_ccm());
  EVP_add_cipher(EVP_aes_192_wrap());
  EVP_add_cipher(EVP_aes_192_wrap_pad());
  add_alias<EVP_CIPHER>("aes192-wrap", "id-aes192-wrap");
  add_alias<EVP_CIPHER>("aes192-wrap-pad", "id-aes192-wrap-pad");
  add_alias<EVP_CIPHER>("AES192", "AES-192-CBC");
  add_alias<EVP_CIPHER>("aes192", "AES-192-CBC");
  EVP_add_cipher(EVP_aes_256_ecb());
  EVP_add_cipher(EVP_aes_256_cbc());
  EVP_add_cipher(EVP_aes_256_cfb128());
  EVP_add_cipher(EVP_aes_256_cfb1());
  EVP_add_cipher(EVP_aes_256_cfb8());
  EVP_add_cipher(EVP_aes_256_ofb());
  EVP_add_cipher(EVP_aes_256_ctr());
  EVP_add_cipher(EVP_aes_256_gcm());
  EVP_add_cipher(EVP_aes_256_ocb());
  EVP_add_cipher(EVP_aes_256_xts());
  EVP_add_cipher(EVP_aes_256_ccm());
  EVP_add_cipher(EVP_aes_256_wrap());
  EVP_add_cipher(EVP_aes_256_wrap_pad());
  add_alias<EVP_CIPHER>("aes256-wrap", "id-aes256-wrap");
  add_alias<EVP_CIPHER>("aes256-wrap-pad", "id-aes256-wrap-pad");
  add_alias<EVP_CIPHER>("AES256", "AES-256-CBC");
  add_alias<EVP_CIPHER>("aes256", "AES-256-CBC");
  EVP_add_cipher(EVP_aria_128_ecb());
  EVP_add_cipher(EVP_aria_128_cbc());
  EVP_add_cipher(EVP_aria_128_cfb128());
  EVP_add_cipher(EVP_aria_128_cfb1());
  EVP_add_cipher(EVP_aria_128_cfb8());
  EVP_add_cipher(EVP_aria_128_ctr());
  EVP_add_cipher(EVP_aria_128_ofb());
  EVP_add_cipher(EVP_aria_128_gcm());
  EVP_add_cipher(EVP_aria_128_ccm());
  add_alias<EVP_CIPHER>("ARIA128", "ARIA-128-CBC");
  add_alias<EVP_CIPHER>("aria128", "ARIA-128-CBC");
  EVP_add_cipher(EVP_aria_192_ecb());
  EVP_add_cipher(EVP_aria_192_cbc());
  EVP_add_cipher(EVP_aria_192_cfb128());
  EVP_add_cipher(EVP_aria_192_cfb1());
  EVP_add_cipher(EVP_aria_192_cfb8());
  EVP_add_cipher(EVP_aria_192_ctr());
  EVP_add_cipher(EVP_aria_192_ofb());
  EVP_add_cipher(EVP_aria_192_gcm());
  EVP_add_cipher(EVP_aria_192_ccm());
  add_alias<EVP_CIPHER>("ARIA192", "ARIA-192-CBC");
  add_alias<EVP_CIPHER>("aria192", "ARIA-192-CBC");
  EVP_add_cipher(EVP_aria_256_ecb());
  EVP_add_cipher(EVP_aria_256_cbc());
  EVP_add_cipher(EVP_aria_256_cfb128());
  EVP_add_cipher(EVP_aria_256_cfb1());
  EVP_add_cipher(EVP_aria_256_cfb8());
  EVP_add_cipher(EVP_aria_256_ctr());
  EVP_add_cipher(EVP_aria_256_ofb());
  EVP_add_cipher(EVP_aria_256_gcm());
  EVP_add_cipher(EVP_aria_256_ccm());
  add_alias<EVP_CIPHER>("ARIA256", "ARIA-256-CBC");
  add_alias<EVP_CIPHER>("aria256", "ARIA-256-CBC");
  EVP_add_cipher(EVP_camellia_128_ecb());
  EVP_add_cipher(EVP_camellia_128_cbc());
  EVP_add_cipher(EVP_camellia_128_cfb128());
  EVP_add_cipher(EVP_camellia_128_cfb1());
  EVP_add_cipher(EVP_camellia_128_cfb8());
  EVP_add_cipher(EVP_camellia_128_ofb());
  add_alias<EVP_CIPHER>("CAMELLIA128", "CAMELLIA-128-CBC");
  add_alias<EVP_CIPHER>("camellia128", "CAMELLIA-128-CBC");
  EVP_add_cipher(EVP_camellia_192_ecb());
  EVP_add_cipher(EVP_camellia_192_cbc());
  EVP_add_cipher(EVP_camellia_192_cfb128());
  EVP_add_cipher(EVP_camellia_192_cfb1());
  EVP_add_cipher(EVP_camellia_192_cfb8());
  EVP_add_cipher(EVP_camellia_192_ofb());
  add_alias<EVP_CIPHER>("CAMELLIA192", "CAMELLIA-192-CBC");
  add_alias<EVP_CIPHER>("camellia192", "CAMELLIA-192-CBC");
  EVP_add_cipher(EVP_camellia_256_ecb());
  EVP_add_cipher(EVP_camellia_256_cbc());
  EVP_add_cipher(EVP_camellia_256_cfb128());
  EVP_add_cipher(EVP_camellia_256_cfb1());
  EVP_add_cipher(EVP_camellia_256_cfb8());
  EVP_add_cipher(EVP_camellia_256_ofb());
  add_alias<EVP_CIPHER>("CAMELLIA256", "CAMELLIA-256-CBC");
  add_alias<EVP_CIPHER>("camellia256", "CAMELLIA-256-CBC");
  // The Camellia counter modes stand apart from their size groups, which makes no difference to
  // look-up, since each is entered under its own names.
  EVP_add_cipher(EVP_camellia_128_ctr());
  EVP_add_cipher(EVP_camellia_192_ctr());
  EVP_add_cipher(EVP_camellia_256_ctr());
  EVP_add_cipher(EVP_chacha20());
  EVP_add_cipher(EVP_chacha20_poly1305());
}

// The library context matters only once the name table has no entry: it selects the name map and
// the providers asked. The name table takes no context.
const EVP_CIPHER *evp_get_cipherbyname_ex(KRVN_LIB_CTX *libctx, const char *name) {
  return get_by_name<EVP_CIPHER>(libctx, name);
}

// The null context stands for the default one.
const EVP_CIPHER *EVP_get_cipherbyname(const char *name) { return evp_get_cipherbyname_ex(nullptr, name); }

// The callback also sees aliases, with a null cipher, so it must test ciph before using it.
void EVP_CIPHER_do_all(void (*fn)(const EVP_CIPHER *ciph, const char *from, const char *to, void *x), void *arg) {
  do_all<EVP_CIPHER>(OBJ_NAME_do_all, fn, arg);
}

void EVP_CIPHER_do_all_sorted(void (*fn)(const EVP_CIPHER *ciph, const char *from, const char *to, void *x),
                              void *arg) {
  do_all<EVP_CIPHER>(OBJ_NAME_do_all_sorted, fn, arg);
}

const EVP_MD *evp_get_digestbyname_ex(KRVN_LIB_CTX *libctx, const char *name) {
  return get_by_name<EVP_MD>(libctx, name);
}

const EVP_MD *EVP_get_digestbyname(const char *name) { return evp_get_digestbyname_ex(nullptr, name); }

void EVP_MD_do_all(void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg) {
  do_all<EVP_MD>(OBJ_NAME_do_all, fn, arg);
}

// Takes the same callback as EVP_MD_do_all, including the null md for aliases, with the entries in
// sorted order.
void EVP_MD_do_all_sorted(void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg) {
  do_all<EVP_MD>(OBJ_NAME_do_all_sorted, fn, arg);
}

// At library close, with the rows an application added to the
// password-based encryption table and the key-operation methods it added.
void evp_cleanup_int(void) {
  // What the application added goes first, while the name tables are still there.
  evp_app_cleanup_int();
  krvn_asn1_app_methods_cleanup();
  // Takes out the names by kind. The built-in records behind them are constants and stay valid;
  // just the look-up by name ends.
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_KDF_METH);
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_CIPHER_METH);
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_MD_METH);
  // A negative type stands for all that is left, so this has to follow the removals by kind.
  OBJ_NAME_cleanup(-1);
  EVP_PBE_cleanup();
  OBJ_sigid_free();
}

}  // extern "C"
