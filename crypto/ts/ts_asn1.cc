// The time-stamp templates: request, imprint, accuracy, token information,
// status and response, their codec operations, and the response's hook that
// keeps the token information decoded beside the token.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/ts/ts_local.h"
#include "include/internal/err.h"
#include "include/internal/ts.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

// Maps the time-stamp messages to ASN.1 through field tables, from which the generic codec
// allocates, decodes, encodes and frees them. A decoded response passes through ts_resp_cb to
// ts_resp_set_tst_info, which checks the token against the status and opens it with
// PKCS7_to_TS_TST_INFO. The result is kept in tst_info, which has no row in kRespFields, so the
// hook alone has to clear, fill and release it. Rows stand in the order of the fields on the wire
// and cannot be rearranged freely.
constexpr uint32_t kImplicitOpt = ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL;
constexpr uint32_t kImplicitSeqOpt = kImplicitOpt | ASN1_TFLG_SEQUENCE_OF;
// PKCS7_to_TS_TST_INFO accepts a token only when its inner content type has this number, so it has
// to agree with the object table.
constexpr int kTstInfoNid = 207;

const ASN1_TEMPLATE kImprintFields[] = {
    KRVN_ASN1_TT(0, 0, TS_msg_imprint_st, hash_algo, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, TS_msg_imprint_st, hashed_msg, ASN1_OCTET_STRING),
};

// The optional policy, nonce and cert_req need no context tags: OBJECT IDENTIFIER, INTEGER and
// BOOLEAN have different universal tags, so the decoder can tell which one is missing.
const ASN1_TEMPLATE kReqFields[] = {
    KRVN_ASN1_TT(0, 0, TS_req_st, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, TS_req_st, msg_imprint, TS_MSG_IMPRINT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_req_st, policy_id, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_req_st, nonce, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_req_st, cert_req, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(kImplicitSeqOpt, 0, TS_req_st, extensions, X509_EXTENSION),
};

// Three INTEGERs in a row could not be told apart if one were left out, so millis carries tag [0]
// and micros [1]. An encoding that holds only tag [1] sets micros and leaves the other two null.
const ASN1_TEMPLATE kAccuracyFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_accuracy_st, seconds, ASN1_INTEGER),
    KRVN_ASN1_TT(kImplicitOpt, 0, TS_accuracy_st, millis, ASN1_INTEGER),
    KRVN_ASN1_TT(kImplicitOpt, 1, TS_accuracy_st, micros, ASN1_INTEGER),
};

// tsa is tagged explicitly because GENERAL_NAME is a CHOICE, whose own tag names the alternative
// and would be lost under an implicit one.
const ASN1_TEMPLATE kTstInfoFields[] = {
    KRVN_ASN1_TT(0, 0, TS_tst_info_st, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, TS_tst_info_st, policy_id, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, TS_tst_info_st, msg_imprint, TS_MSG_IMPRINT),
    KRVN_ASN1_TT(0, 0, TS_tst_info_st, serial, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, TS_tst_info_st, time, ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_tst_info_st, accuracy, TS_ACCURACY),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_tst_info_st, ordering, ASN1_FBOOLEAN),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_tst_info_st, nonce, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, TS_tst_info_st, tsa, GENERAL_NAME),
    KRVN_ASN1_TT(kImplicitSeqOpt, 1, TS_tst_info_st, extensions, X509_EXTENSION),
};

const ASN1_TEMPLATE kStatusFields[] = {
    KRVN_ASN1_TT(0, 0, TS_status_info_st, status, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, TS_status_info_st, text, ASN1_UTF8STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_status_info_st, failure_info, ASN1_BIT_STRING),
};

const ASN1_TEMPLATE kRespFields[] = {
    KRVN_ASN1_TT(0, 0, TS_resp_st, status_info, TS_STATUS_INFO),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, TS_resp_st, token, PKCS7),
};

// A token may only come with a granting status, and a granting status only
// with a token; a kept token has its information decoded once, here.
int ts_resp_set_tst_info(TS_RESP *a) {
  // A missing status becomes -1, which matches neither granting value, so such a response may not
  // carry a token.
  const long status = a->status_info->status != nullptr ? ASN1_INTEGER_get(a->status_info->status) : -1;
  const bool grants = status == TS_STATUS_GRANTED || status == TS_STATUS_GRANTED_WITH_MODS;
  if (a->token != nullptr) {
    KRVN_RAISE_RETURN_IF(!grants, ERR_LIB_TS, TS_R_TOKEN_PRESENT, 0);
    // An earlier result is released before the pointer is overwritten. If decoding then fails,
    // tst_info is left null and FREE_POST finds nothing stale.
    TS_TST_INFO_free(a->tst_info);
    a->tst_info = PKCS7_to_TS_TST_INFO(a->token);
    KRVN_RAISE_RETURN_IF(a->tst_info == nullptr, ERR_LIB_TS, TS_R_PKCS7_TO_TS_TST_INFO_FAILED, 0);
    return 1;
  }
  KRVN_RAISE_RETURN_IF(grants, ERR_LIB_TS, TS_R_TOKEN_NOT_PRESENT, 0);
  return 1;
}

int ts_resp_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  TS_RESP *a = reinterpret_cast<TS_RESP *>(*pval);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      // Both FREE_POST and ts_resp_set_tst_info free what tst_info holds, so it must be null from
      // the start.
      a->tst_info = nullptr;
      return 1;
    case ASN1_OP_FREE_POST:
      TS_TST_INFO_free(a->tst_info);
      return 1;
    case ASN1_OP_D2I_POST:
      // A 0 from here fails the whole decode. TS_RESP_dup copies by encoding and decoding, so it
      // comes this way too and the copy gets a tst_info of its own.
      return ts_resp_set_tst_info(a);
    default:
      return 1;
  }
}

const ASN1_AUX kRespAux = {nullptr, 0, 0, 0, ts_resp_cb, 0, nullptr};
}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(TS_MSG_IMPRINT, TS_msg_imprint_st, kImprintFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TS_REQ, TS_req_st, kReqFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TS_ACCURACY, TS_accuracy_st, kAccuracyFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TS_TST_INFO, TS_tst_info_st, kTstInfoFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TS_STATUS_INFO, TS_status_info_st, kStatusFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(TS_RESP, TS_resp_st, kRespFields, &kRespAux)

// The codec operations of each type and its copy by encoding and decoding.
#define KRVN_TS_FUNCS(type) \
  KRVN_ITEM_FUNCS(type)     \
  extern "C" type *type##_dup(const type *a) { return static_cast<type *>(ASN1_item_dup(type##_it(), a)); }

// One DER object read from or written to a stream, through the item so no
// function is called through a pointer of another type.
#define KRVN_TS_BIO_FUNCS(type)                                                   \
  extern "C" type *d2i_##type##_bio(BIO *bp, type **a) {                          \
    ASN1_VALUE *slot = a != nullptr ? reinterpret_cast<ASN1_VALUE *>(*a) : nullptr; \
    void *got = ASN1_item_d2i_bio(type##_it(), bp, a != nullptr ? &slot : nullptr); \
    if (a != nullptr) *a = reinterpret_cast<type *>(slot);                        \
    return static_cast<type *>(got);                                              \
  }                                                                               \
  extern "C" int i2d_##type##_bio(BIO *bp, const type *a) { return ASN1_item_i2d_bio(type##_it(), bp, a); }

KRVN_TS_FUNCS(TS_MSG_IMPRINT)
KRVN_TS_BIO_FUNCS(TS_MSG_IMPRINT)
KRVN_TS_FUNCS(TS_REQ)
KRVN_TS_BIO_FUNCS(TS_REQ)
KRVN_TS_FUNCS(TS_ACCURACY)
KRVN_TS_FUNCS(TS_TST_INFO)
KRVN_TS_BIO_FUNCS(TS_TST_INFO)
KRVN_TS_FUNCS(TS_STATUS_INFO)
KRVN_TS_FUNCS(TS_RESP)
KRVN_TS_BIO_FUNCS(TS_RESP)

extern "C" TS_TST_INFO *PKCS7_to_TS_TST_INFO(PKCS7 *token) {
  KRVN_RAISE_RETURN_IF(!PKCS7_type_is_signed(token), ERR_LIB_TS, TS_R_BAD_PKCS7_TYPE, nullptr);
  // A detached signature carries no content, so it is refused before the contents are looked at.
  KRVN_RAISE_RETURN_IF(PKCS7_get_detached(token), ERR_LIB_TS, TS_R_DETACHED_CONTENT, nullptr);
  const PKCS7 *content = token->d.sign->contents;
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(content->type) != kTstInfoNid, ERR_LIB_TS, TS_R_BAD_PKCS7_TYPE, nullptr);
  const ASN1_TYPE *value = content->d.other;
  KRVN_RAISE_RETURN_IF(value == nullptr || value->type != V_ASN1_OCTET_STRING, ERR_LIB_TS, TS_R_BAD_TYPE, nullptr);
  const ASN1_OCTET_STRING *der = value->value.octet_string;
  // The decoder advances the pointer it is given, so it works on a local one and der->data keeps
  // pointing at the start of the buffer. The null first argument asks for a new object, which the
  // caller owns.
  const unsigned char *p = der->data;
  return d2i_TS_TST_INFO(nullptr, &p, der->length);
}
