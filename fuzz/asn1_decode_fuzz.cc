// Fuzz target of the template decoder. The first input byte chooses the
// item, the rest is its encoding. Whatever decodes is encoded again (as DER
// and with indefinite lengths where allowed), and every value is released.
// When an encoding of ours reads back, it must read back whole and give
// the same DER. (It need not read back: values kept as their input bytes,
// such as a long-form zero length at the very end, are written as they
// came.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_items.h"
#include "include/internal/cmp.h"
#include "include/internal/cms.h"
#include "include/internal/crmf.h"
#include "include/internal/ocsp.h"
#include "include/internal/ts.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/cms.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/ess.h"
#include "include/korvane/ocsp.h"
#include "include/internal/ess.h"

namespace {

ASN1_ITEM_EXP *const kItems[] = {
    ASN1_INTEGER_it,     ASN1_OCTET_STRING_it, ASN1_BIT_STRING_it, ASN1_OBJECT_it,
    ASN1_ANY_it,         ASN1_SEQUENCE_ANY_it, ASN1_SET_ANY_it,    ASN1_PRINTABLE_it,
    ASN1_UTF8STRING_it,  ASN1_TIME_it,         ASN1_ENUMERATED_it, fz_RECORD_it,
    fz_CACHED_RECORD_it, fz_CHOICE_it,         fz_SET_OF_it,       fz_STREAM_it,
    // Appended, so that the first bytes of the corpus inputs keep their items.
    fz_BIGNUM_it,        fz_CBIGNUM_it,        fz_LONG_it,         fz_ZLONG_it,
    fz_INT32_it,         fz_UINT32_it,         fz_ZINT32_it,       fz_ZUINT32_it,
    fz_INT64_it,         fz_UINT64_it,         fz_ZINT64_it,       fz_ZUINT64_it,
    // The message syntax: a content info reaches every content type and
    // recipient kind through its members.
    CMS_ContentInfo_it,  CMS_EnvelopedData_it, CMS_ReceiptRequest_it, ESS_SIGNING_CERT_it,
    ESS_SIGNING_CERT_V2_it,
    // The status messages, first the two the TLS library decodes from a
    // peer: a responder id of a status request and a stapled response.
    OCSP_RESPID_it,      OCSP_RESPONSE_it,     OCSP_REQUEST_it,    OCSP_BASICRESP_it,
    OCSP_CERTID_it,      OCSP_ONEREQ_it,       OCSP_REQINFO_it,    OCSP_SIGNATURE_it,
    OCSP_RESPBYTES_it,   OCSP_REVOKEDINFO_it,  OCSP_CERTSTATUS_it, OCSP_SINGLERESP_it,
    OCSP_RESPDATA_it,    OCSP_CRLID_it,        OCSP_SERVICELOC_it,
    // The certificate-management messages and requests.
    KRVN_CMP_MSG_it,     KRVN_CMP_PKIHEADER_it, KRVN_CMP_PKIBODY_it, KRVN_CMP_ITAV_it,
    KRVN_CMP_CRLSTATUS_it, KRVN_CRMF_MSGS_it,  KRVN_CRMF_MSG_it,    KRVN_CRMF_CERTTEMPLATE_it,
    KRVN_CRMF_ATTRIBUTETYPEANDVALUE_it, KRVN_CRMF_POPO_it, KRVN_CRMF_ENCKEYWITHID_it,
    KRVN_CRMF_ENCRYPTEDVALUE_it,
    // Time stamps: a response reaches its status and, through the token,
    // the token information.
    TS_REQ_it,           TS_TST_INFO_it,       TS_RESP_it,
};
constexpr size_t kItemCount = sizeof kItems / sizeof kItems[0];

// DER of `val`, allocated; length ≤ 0 when it cannot be encoded.
int encode(const ASN1_VALUE *val, const ASN1_ITEM *it, unsigned char **out) {
  *out = nullptr;
  return ASN1_item_i2d(val, out, it);
}

void release(unsigned char *p, int len) {
  if (p != nullptr) CRYPTO_clear_free(p, static_cast<uint32_t>(len), nullptr, 0);
}

// An encoding we wrote (`enc`, DER or indefinite) that reads back must read
// back whole and give the value whose DER is `der`.
void check_reads_back(const unsigned char *enc, int enc_len, const unsigned char *der, int len,
                      const ASN1_ITEM *it) {
  const unsigned char *q = enc;
  ASN1_VALUE *again = ASN1_item_d2i(nullptr, &q, enc_len, it);
  if (again == nullptr) return;
  if (q != enc + enc_len) std::abort();
  unsigned char *der2 = nullptr;
  const int len2 = encode(again, it, &der2);
  if (len2 != len || std::memcmp(der, der2, static_cast<size_t>(len)) != 0) std::abort();
  release(der2, len2);
  ASN1_item_free(again, it);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 0x10000) return 0;
  const ASN1_ITEM *it = kItems[data[0] % kItemCount]();
  const unsigned char *p = data + 1;
  ASN1_VALUE *val = ASN1_item_d2i(nullptr, &p, static_cast<long>(size - 1), it);
  if (val != nullptr) {
    unsigned char *der = nullptr;
    const int len = encode(val, it, &der);
    unsigned char *ndef = nullptr;
    const int ndef_len = ASN1_item_ndef_i2d(val, &ndef, it);
    ASN1_item_free(val, it);
    if (len > 0) {
      check_reads_back(der, len, der, len, it);
      if (ndef_len > 0) check_reads_back(ndef, ndef_len, der, len, it);
    }
    release(ndef, ndef_len);
    release(der, len);
  }
  ERR_clear_error();
  return 0;
}
