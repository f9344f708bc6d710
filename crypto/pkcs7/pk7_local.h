// The content types by their object-table numbers, and the body lookups
// the message files share.
#ifndef QUORIX_CRYPTO_PKCS7_PK7_LOCAL_H
#define QUORIX_CRYPTO_PKCS7_PK7_LOCAL_H

#include "include/internal/pkcs7.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs7.h"

namespace krvn::pkcs7 {

constexpr int kNidData = 21;
constexpr int kNidSigned = 22;
constexpr int kNidEnveloped = 23;
constexpr int kNidSignedAndEnveloped = 24;
constexpr int kNidDigest = 25;
constexpr int kNidEncrypted = 26;

constexpr int kNidRsaEncryption = 6;
constexpr int kNidContentType = 50;
constexpr int kNidMessageDigest = 51;
constexpr int kNidSigningTime = 52;
constexpr int kNidSmimeCapabilities = 167;

inline int type_of(const PKCS7 *p7) { return OBJ_obj2nid(p7->type); }
inline bool is_signed_kind(int nid) { return nid == kNidSigned || nid == kNidSignedAndEnveloped; }
inline bool is_enveloped_kind(int nid) { return nid == kNidEnveloped || nid == kNidSignedAndEnveloped; }

}  // namespace krvn::pkcs7

#endif
