// Status information of a response: its status, texts and failure bits
// read, a new one built, and one rendered as a single line of text.
#include <climits>
#include <cstddef>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"

namespace {

// Indexed by the status number itself, so the order is fixed: entry 0 is accepted and entry 6 the
// key update warning. The texts are used as "%s" arguments, not as formats.
constexpr const char *kStatusTexts[] = {
    "PKIStatus: accepted",
    "PKIStatus: granted with modifications",
    "PKIStatus: rejection",
    "PKIStatus: waiting",
    "PKIStatus: revocation warning - a revocation of the cert is imminent",
    "PKIStatus: revocation notification - a revocation of the cert has occurred",
    "PKIStatus: key update warning - update already done for the cert",
};
constexpr int kStatusCount = static_cast<int>(sizeof kStatusTexts / sizeof kStatusTexts[0]);

// The index is the bit number in the failure info, so bit 0 is badAlg and bit 26 duplicateCertReq.
// A name put in the middle would shift the meaning of those after it.
constexpr const char *kFailureNames[] = {
    "badAlg",           "badMessageCheck",     "badRequest",     "badTime",          "badCertId",
    "badDataFormat",    "wrongAuthority",      "incorrectData",  "missingTimeStamp", "badPOP",
    "certRevoked",      "certConfirmed",       "wrongIntegrity", "badRecipientNonce", "timeNotAvailable",
    "unacceptedPolicy", "unacceptedExtension", "addInfoNotAvailable", "badSenderNonce", "badCertTemplate",
    "signerNotTrusted", "transactionIdInUse",  "unsupportedVersion",  "notAuthorized",  "systemUnavail",
    "systemFailure",    "duplicateCertReq",
};
// The loops below run up to and including the maximum bit and index this table with it, so a
// missing name would be read past the end.
static_assert(sizeof kFailureNames / sizeof kFailureNames[0] == KRVN_CMP_PKIFAILUREINFO_MAX + 1);

// What the INTEGER reader answers for a value it cannot give as an int.
constexpr int kUnreadableInt = -2;

using Pkisi = krvn::Owned<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;

// The cast keeps the shift well defined for a negative value. With bits 5, n 0 and n 2 answer
// true, n 1 false.
bool has_bit(int bits, int n) { return (static_cast<unsigned>(bits) >> n & 1u) != 0; }

bool is_positive(int status) {
  return status == KRVN_CMP_PKISTATUS_accepted || status == KRVN_CMP_PKISTATUS_grantedWithMods;
}

// The failure bits of a BIT STRING, 0 when there is none.
int bits_of(const ASN1_BIT_STRING *fail_info) {
  int bits = 0;
  for (int n = 0; n <= KRVN_CMP_PKIFAILUREINFO_MAX; n++)
    if (ASN1_BIT_STRING_get_bit(fail_info, n) != 0) bits |= 1 << n;
  return bits;
}

// Appends to a text that must fit its buffer whole.
class Line {
 public:
  // Borrows the buffer, which must outlive the object.
  Line(char *buf, size_t size) : buf_(buf), size_(size) {}

  template <class... Args>
  void add(const char *format, Args... args) {
    if (!ok_) return;
    const int n = BIO_snprintf(buf_ + used_, size_ - used_, format, args...);
    // The result is the length without the terminating zero, so n equal to the space left already
    // means a cut text. Keeping used_ below size_ this way stops the subtraction from wrapping; a
    // size of 0 fails at the first call.
    if (n < 0 || static_cast<size_t>(n) >= size_ - used_) {
      // The failure sticks: later calls write nothing and result() gives null, though the buffer
      // may still hold the start of the text.
      ok_ = false;
      return;
    }
    used_ += static_cast<size_t>(n);
  }
  char *result() const { return ok_ ? buf_ : nullptr; }

 private:
  char *buf_;
  size_t size_;
  size_t used_ = 0;
  bool ok_ = true;
};

// For status 2 and fail_info 5 without texts, the line reads "PKIStatus: rejection;
// PKIFailureInfo: badAlg, badRequest". The return value is buf itself, or null when a part does
// not fit.
char *snprint_PKIStatusInfo_parts(int status, int fail_info, const KRVN_CMP_PKIFREETEXT *texts, char *buf,
                                  size_t bufsize) {
  // A negative status ends here without an error raised, while one above the table raises its
  // error in the lookup below.
  if (buf == nullptr || status < 0) return nullptr;
  const char *status_text = krvn_cmp_PKIStatus_to_string(status);
  if (status_text == nullptr) return nullptr;
  Line line(buf, bufsize);
  line.add("%s", status_text);
  bool named = false;
  // -1 is what the getter below gives for a missing structure. Taken as bits it would have all of
  // them set and name every failure.
  if (fail_info != 0 && fail_info != -1) {
    line.add("; PKIFailureInfo: ");
    for (int n = 0; n <= KRVN_CMP_PKIFAILUREINFO_MAX; n++) {
      if (!has_bit(fail_info, n)) continue;
      line.add(named ? ", %s" : "%s", kFailureNames[n]);
      named = true;
    }
  }
  // Only the two positive statuses may go without failure bits unremarked; a waiting status, for
  // one, gets this note too.
  if (!named && !is_positive(status)) line.add("; <no failure info>");
  const int count = sk_ASN1_UTF8STRING_num(texts);
  if (count > 0) {
    line.add("; StatusString%s: ", count > 1 ? "s" : "");
    for (int i = 0; i < count; i++) {
      const ASN1_UTF8STRING *text = sk_ASN1_UTF8STRING_value(texts, i);
      // The precision bounds the read by the stored length, so the text need not end in a zero.
      line.add("\"%.*s\"%s", ASN1_STRING_length(text),
               reinterpret_cast<const char *>(ASN1_STRING_get0_data(text)), i < count - 1 ? ", " : "");
    }
  }
  return line.result();
}

}  // namespace

extern "C" {

int krvn_cmp_pkisi_get_status(const KRVN_CMP_PKISI *si) {
  // A missing structure and a missing status give the same -1, with no error raised here.
  if (si == nullptr || si->status == nullptr) return -1;
  const int status = krvn_cmp_asn1_get_int(si->status);
  // Folds the reader's own failure value into -1. A number outside the table, such as 9, passes
  // through and is turned down only when its text is looked up.
  return status == kUnreadableInt ? -1 : status;
}

const char *krvn_cmp_PKIStatus_to_string(int status) {
  if (status >= 0 && status < kStatusCount) return kStatusTexts[status];
  ERR_raise_data(ERR_LIB_CMP, CMP_R_ERROR_PARSING_PKISTATUS, "PKIStatus: invalid=%d", status);
  return nullptr;
}

// The stack still belongs to si, so the caller must neither free it nor use it after si is gone.
KRVN_CMP_PKIFREETEXT *krvn_cmp_pkisi_get0_statusString(const KRVN_CMP_PKISI *si) {
  return si != nullptr ? si->statusString : nullptr;
}

int krvn_cmp_pkisi_get_pkifailureinfo(const KRVN_CMP_PKISI *si) {
  // 0 means a structure without failure bits, -1 no structure at all.
  return si != nullptr ? bits_of(si->failInfo) : -1;
}

int krvn_cmp_pkisi_check_pkifailureinfo(const KRVN_CMP_PKISI *si, int bit_index) {
  // Unlike the getter above, absent failure info is -1 here, not 0. This test comes before the
  // index check, so a bad index raises an error only when there is failure info to look into.
  if (si == nullptr || si->failInfo == nullptr) return -1;
  KRVN_RAISE_RETURN_IF(bit_index < 0 || bit_index > KRVN_CMP_PKIFAILUREINFO_MAX, ERR_LIB_CMP, CMP_R_INVALID_ARGS, -1);
  return ASN1_BIT_STRING_get_bit(si->failInfo, bit_index) != 0 ? 1 : 0;
}

KRVN_CMP_PKISI *KRVN_CMP_STATUSINFO_new(int status, int fail_info, const char *text) {
  // The owner frees the half-built structure on each early return; release() at the end hands it
  // to the caller.
  Pkisi si(KRVN_CMP_PKISI_new());
  if (!si || ASN1_INTEGER_set(si->status, status) == 0) return nullptr;
  if (text != nullptr) {
    // The stack is stored in si before the push, so a failed push frees it along with si.
    if ((si->statusString = sk_ASN1_UTF8STRING_new_null()) == nullptr ||
        krvn_cmp_sk_ASN1_UTF8STRING_push_str(si->statusString, text, -1) == 0)
      return nullptr;
  }
  for (int n = 0; n <= KRVN_CMP_PKIFAILUREINFO_MAX; n++) {
    if (!has_bit(fail_info, n)) continue;
    // The bit string is made at the first set bit, so a fail_info of 0 adds none. Bits above the
    // maximum are never looked at.
    if (si->failInfo == nullptr && (si->failInfo = ASN1_BIT_STRING_new()) == nullptr) return nullptr;
    if (ASN1_BIT_STRING_set_bit(si->failInfo, n, 1) == 0) return nullptr;
  }
  return si.release();
}

char *KRVN_CMP_snprint_PKIStatusInfo(const KRVN_CMP_PKISI *statusInfo, char *buf, size_t bufsize) {
  KRVN_RAISE_RETURN_IF(statusInfo == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  const long status = ASN1_INTEGER_get(statusInfo->status);
  const int fail_info = bits_of(statusInfo->failInfo);
  // A plain cast could turn a huge value into a valid status: with a 64-bit long, 4294967296 would
  // become 0, accepted. As -1 it makes the rendering return null.
  const int narrow = status < 0 || status > INT_MAX ? -1 : static_cast<int>(status);
  return snprint_PKIStatusInfo_parts(narrow, fail_info, statusInfo->statusString, buf, bufsize);
}

char *KRVN_CMP_CTX_snprint_PKIStatus(const KRVN_CMP_CTX *ctx, char *buf, size_t bufsize) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  // Renders the values kept in the context, where the failure code is a plain int and not a BIT
  // STRING.
  return snprint_PKIStatusInfo_parts(KRVN_CMP_CTX_get_status(ctx), KRVN_CMP_CTX_get_failInfoCode(ctx),
                                     KRVN_CMP_CTX_get0_statusString(ctx), buf, bufsize);
}

}  // extern "C"
