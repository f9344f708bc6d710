// Digest object numbers from the digest's names.
#include "providers/common/digest_to_nid.h"

#include <iterator>

#include "include/korvane/evp.h"

namespace {

// Turns a digest method into an object number by asking the method, row by row, whether it goes by
// the name in a table. Two fixed tables share that one search, and the RSA lookup goes on to the
// second only when the first gives 0, which works because no row has the number 0.
constexpr KRVN_ITEM item(unsigned long nid, const char *name) { return {nid, const_cast<char *>(name)}; }

constexpr KRVN_ITEM kAccepted[] = {
    item(64, "SHA1"),          item(675, "SHA2-224"),     item(672, "SHA2-256"), item(673, "SHA2-384"),
    item(674, "SHA2-512"),     item(1094, "SHA2-512/224"), item(1095, "SHA2-512/256"), item(1096, "SHA3-224"),
    item(1097, "SHA3-256"),    item(1098, "SHA3-384"),    item(1099, "SHA3-512"),
};

constexpr KRVN_ITEM kRsaSignExtra[] = {
    item(4, "MD5"), item(114, "MD5-SHA1"), item(3, "MD2"), item(257, "MD4"),
    item(95, "MDC2"), item(117, "RIPEMD160"), item(1143, "SM3"),
};

}  // namespace

extern "C" {

int krvn_digest_md_to_nid(const EVP_MD *md, const KRVN_ITEM *it, size_t it_len) {
  if (md == nullptr) return 0;
  for (size_t i = 0; i < it_len; ++i)
    if (EVP_MD_is_a(md, static_cast<const char *>(it[i].ptr))) return static_cast<int>(it[i].id);
  return 0;
}

int krvn_digest_get_accepted_nid(const EVP_MD *md) {
  return krvn_digest_md_to_nid(md, kAccepted, std::size(kAccepted));
}

int krvn_digest_rsa_sign_get_md_nid(const EVP_MD *md) {
  // For MD5 the first search gives 0 and the second gives 4; SHA2-256 is answered with 672 at
  // once.
  const int nid = krvn_digest_get_accepted_nid(md);
  return nid != 0 ? nid : krvn_digest_md_to_nid(md, kRsaSignExtra, std::size(kRsaSignExtra));
}
}
