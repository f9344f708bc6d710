// The message templates: the message with its header and 27-alternative
// body, every content a body or a general-information value carries, the
// general-information value chosen by its type, the record families, the
// message's library context through copies and decoding, and the reading
// of an INTEGER field as an int.
#include <cstddef>
#include <cstdint>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/x509_libctx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// A member under this flag may be null, and the encoder then writes nothing for it. Code that
// reads a decoded record has to test such a member before using it, as add_error_msg_data does
// with errorCode and errorDetails.
constexpr uint32_t kOpt = ASN1_TFLG_OPTIONAL;
// Explicit tagging wraps the complete inner encoding in a context tag, so the inner type keeps its
// own tag. A CHOICE needs this form, since it has no single tag of its own that could be replaced.
constexpr uint32_t kExp = ASN1_TFLG_EXPLICIT;
// The member under this flag is a stack of the named item rather than one value. Combined with
// kOpt, a null stack means the list is absent, while an empty stack encodes as an empty SEQUENCE.
constexpr uint32_t kSeqOf = ASN1_TFLG_SEQUENCE_OF;

// The general-information types by their object-table numbers.
constexpr int kNidCaProtEncCert = 298;
constexpr int kNidSignKeyPairTypes = 299;
constexpr int kNidEncKeyPairTypes = 300;
constexpr int kNidPreferredSymmAlg = 301;
constexpr int kNidCaKeyUpdateInfo = 302;
constexpr int kNidCurrentCrl = 303;
constexpr int kNidUnsupportedOids = 304;
// The numbers are not contiguous: 304 is followed by 307, 312 by 784 and 1225 by 1254. The rows of
// kItavRows therefore pair each number with its template, and a new type needs both a constant
// here and a row there.
constexpr int kNidKeyPairParamReq = 307;
constexpr int kNidKeyPairParamRep = 308;
constexpr int kNidRevPassphrase = 309;
constexpr int kNidImplicitConfirm = 310;
constexpr int kNidConfirmWaitTime = 311;
constexpr int kNidOrigPkiMessage = 312;
constexpr int kNidSuppLangTags = 784;
constexpr int kNidCaCerts = 1223;
constexpr int kNidRootCaKeyUpdate = 1224;
constexpr int kNidCertReqTemplate = 1225;
constexpr int kNidRootCaCert = 1254;
constexpr int kNidCertProfile = 1255;
constexpr int kNidCrlStatusList = 1256;
constexpr int kNidCrls = 1257;

using Itav = KRVN_CMP_ITAV;

// Every value may be left out, known or not: an ITAV may name a type alone.
const ASN1_ADB_TABLE kItavRows[] = {
    {kNidCaProtEncCert, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.caProtEncCert, X509)},
    {kNidSignKeyPairTypes, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.signKeyPairTypes, X509_ALGOR)},
    {kNidEncKeyPairTypes, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.encKeyPairTypes, X509_ALGOR)},
    {kNidPreferredSymmAlg, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.preferredSymmAlg, X509_ALGOR)},
    {kNidCaKeyUpdateInfo, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.caKeyUpdateInfo, KRVN_CMP_CAKEYUPDANNCONTENT)},
    {kNidCurrentCrl, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.currentCRL, X509_CRL)},
    {kNidUnsupportedOids, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.unsupportedOIDs, ASN1_OBJECT)},
    {kNidKeyPairParamReq, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.keyPairParamReq, ASN1_OBJECT)},
    {kNidKeyPairParamRep, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.keyPairParamRep, X509_ALGOR)},
    {kNidRevPassphrase, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.revPassphrase, KRVN_CRMF_ENCRYPTEDVALUE)},
    {kNidImplicitConfirm, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.implicitConfirm, ASN1_NULL)},
    {kNidConfirmWaitTime, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.confirmWaitTime, ASN1_GENERALIZEDTIME)},
    {kNidOrigPkiMessage, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.origPKIMessage, KRVN_CMP_MSGS)},
    {kNidSuppLangTags, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.suppLangTagsValue, ASN1_UTF8STRING)},
    {kNidCaCerts, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.caCerts, X509)},
    {kNidRootCaKeyUpdate, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.rootCaKeyUpdate, KRVN_CMP_ROOTCAKEYUPDATE)},
    {kNidCertReqTemplate, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.certReqTemplate, KRVN_CMP_CERTREQTEMPLATE)},
    {kNidRootCaCert, KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.rootCaCert, X509)},
    {kNidCertProfile, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.certProfile, ASN1_UTF8STRING)},
    {kNidCrlStatusList, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.crlStatusList, KRVN_CMP_CRLSTATUS)},
    {kNidCrls, KRVN_ASN1_TT(kSeqOf | kOpt, 0, Itav, infoValue.crls, X509_CRL)},
};
// Takes the value of a type that has no row. A type numbered 305, for example, matches none of the
// rows, so its value is kept undecoded as an ANY in infoValue.other instead of making the whole
// message fail to decode.
const ASN1_TEMPLATE kItavOther = KRVN_ASN1_TT(kOpt, 0, Itav, infoValue.other, ASN1_ANY);
// The selector is the OBJECT IDENTIFIER found at the offset of infoType, turned into its object
// number and looked up in the rows. Number 310 picks the implicitConfirm row and reads a NULL;
// number 1223 picks caCerts and reads a list of certificates.
const ASN1_ADB kItavAdb = {
    0, static_cast<uint32_t>(offsetof(Itav, infoType)), nullptr, kItavRows, KRVN_ASN1_COUNT(kItavRows), &kItavOther,
    nullptr,
};
// An ANY DEFINED BY template names its ADB record through the item getter.
const ASN1_ITEM *itav_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kItavAdb); }

// The order matters: infoType has to be decoded before the value, because the second entry chooses
// its template from the infoType already stored. That entry carries no offset or type of its own,
// as the chosen row supplies both.
const ASN1_TEMPLATE kItavFields[] = {
    KRVN_ASN1_TT(0, 0, Itav, infoType, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "KRVN_CMP_ITAV", itav_adb_it},
};

using Body = KRVN_CMP_PKIBODY;

// Alternative n is tagged [n], so its index, its tag and the body type agree.
const ASN1_TEMPLATE kBodyFields[] = {
    KRVN_ASN1_TT(kExp, 0, Body, value.ir, KRVN_CRMF_MSGS),
    KRVN_ASN1_TT(kExp, 1, Body, value.ip, KRVN_CMP_CERTREPMESSAGE),
    KRVN_ASN1_TT(kExp, 2, Body, value.cr, KRVN_CRMF_MSGS),
    KRVN_ASN1_TT(kExp, 3, Body, value.cp, KRVN_CMP_CERTREPMESSAGE),
    KRVN_ASN1_TT(kExp, 4, Body, value.p10cr, X509_REQ),
    KRVN_ASN1_TT(kExp, 5, Body, value.popdecc, KRVN_CMP_POPODECKEYCHALLCONTENT),
    KRVN_ASN1_TT(kExp, 6, Body, value.popdecr, KRVN_CMP_POPODECKEYRESPCONTENT),
    KRVN_ASN1_TT(kExp, 7, Body, value.kur, KRVN_CRMF_MSGS),
    KRVN_ASN1_TT(kExp, 8, Body, value.kup, KRVN_CMP_CERTREPMESSAGE),
    KRVN_ASN1_TT(kExp, 9, Body, value.krr, KRVN_CRMF_MSGS),
    KRVN_ASN1_TT(kExp, 10, Body, value.krp, KRVN_CMP_KEYRECREPCONTENT),
    KRVN_ASN1_TT(kExp, 11, Body, value.rr, KRVN_CMP_REVREQCONTENT),
    KRVN_ASN1_TT(kExp, 12, Body, value.rp, KRVN_CMP_REVREPCONTENT),
    KRVN_ASN1_TT(kExp, 13, Body, value.ccr, KRVN_CRMF_MSGS),
    KRVN_ASN1_TT(kExp, 14, Body, value.ccp, KRVN_CMP_CERTREPMESSAGE),
    KRVN_ASN1_TT(kExp, 15, Body, value.ckuann, KRVN_CMP_CAKEYUPDANNCONTENT),
    KRVN_ASN1_TT(kExp, 16, Body, value.cann, X509),
    KRVN_ASN1_TT(kExp, 17, Body, value.rann, KRVN_CMP_REVANNCONTENT),
    KRVN_ASN1_TT(kExp, 18, Body, value.crlann, KRVN_CMP_CRLANNCONTENT),
    KRVN_ASN1_TT(kExp, 19, Body, value.pkiconf, ASN1_ANY),
    KRVN_ASN1_TT(kExp, 20, Body, value.nested, KRVN_CMP_MSGS),
    KRVN_ASN1_TT(kExp, 21, Body, value.genm, KRVN_CMP_GENMSGCONTENT),
    KRVN_ASN1_TT(kExp, 22, Body, value.genp, KRVN_CMP_GENREPCONTENT),
    KRVN_ASN1_TT(kExp, 23, Body, value.error, KRVN_CMP_ERRORMSGCONTENT),
    KRVN_ASN1_TT(kExp, 24, Body, value.certConf, KRVN_CMP_CERTCONFIRMCONTENT),
    KRVN_ASN1_TT(kExp, 25, Body, value.pollReq, KRVN_CMP_POLLREQCONTENT),
    KRVN_ASN1_TT(kExp, 26, Body, value.pollRep, KRVN_CMP_POLLREPCONTENT),
};

// The first three fields are mandatory and recognised by position. The rest are optional and need
// their tags: senderKID, recipKID, transactionID and the two nonces are all OCTET STRINGs, so when
// some are left out only the numbers 2 to 6 tell which ones are present.
const ASN1_TEMPLATE kHeaderFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_PKIHEADER, pvno, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_PKIHEADER, sender, GENERAL_NAME),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_PKIHEADER, recipient, GENERAL_NAME),
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CMP_PKIHEADER, messageTime, ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(kExp | kOpt, 1, KRVN_CMP_PKIHEADER, protectionAlg, X509_ALGOR),
    KRVN_ASN1_TT(kExp | kOpt, 2, KRVN_CMP_PKIHEADER, senderKID, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExp | kOpt, 3, KRVN_CMP_PKIHEADER, recipKID, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExp | kOpt, 4, KRVN_CMP_PKIHEADER, transactionID, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExp | kOpt, 5, KRVN_CMP_PKIHEADER, senderNonce, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExp | kOpt, 6, KRVN_CMP_PKIHEADER, recipNonce, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 7, KRVN_CMP_PKIHEADER, freeText, ASN1_UTF8STRING),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 8, KRVN_CMP_PKIHEADER, generalInfo, KRVN_CMP_ITAV),
};

// The two trailing fields are independent of each other: a message may have protection without
// extraCerts or the reverse, and the tags 0 and 1 tell them apart. Either member is null when its
// field was absent.
const ASN1_TEMPLATE kMsgFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_MSG, header, KRVN_CMP_PKIHEADER),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_MSG, body, KRVN_CMP_PKIBODY),
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CMP_MSG, protection, ASN1_BIT_STRING),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 1, KRVN_CMP_MSG, extraCerts, X509),
};

// The message keeps its library context and property query through a
// copy, and hands them to the decoder.
int msg_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  // The item functions pass the address of the structure pointer, so one dereference gives the
  // message being freed, filled by a copy or decoded.
  auto *msg = reinterpret_cast<KRVN_CMP_MSG *>(*pval);
  // A result of 0 reports failure to the item code and 1 lets it go on, which is why operations
  // without special handling end in the default case with 1.
  switch (operation) {
    // The property query is a plain string that the field templates do not know, so freeing the
    // fields would leave it allocated. The library context is only referred to and is not freed
    // here.
    case ASN1_OP_FREE_POST:
      KRVN_free(msg->propq);
      msg->propq = nullptr;
      return 1;
    // For this operation exarg is the source message. The templates copy just the encoded fields,
    // so without this step the duplicate would lose the source's context and property query.
    case ASN1_OP_DUP_POST: {
      const auto *src = static_cast<const KRVN_CMP_MSG *>(exarg);
      return krvn::x509::bind_library_context(msg, src->libctx, src->propq);
    }
    // Both questions go to one helper, which uses the operation code to decide whether the context
    // or the property query is wanted and answers through exarg.
    case ASN1_OP_GET0_LIBCTX:
    case ASN1_OP_GET0_PROPQ:
      return krvn::x509::answer_context(operation, msg, exarg);
    default:
      return 1;
  }
}
// The flags are 0, so the message has neither a reference count nor a saved encoding; the record
// exists only to attach msg_cb.
const ASN1_AUX kMsgAux = {nullptr, 0, 0, 0, msg_cb, 0, nullptr};

// Uses the same two items in the same order as the start of kMsgFields, wrapped in a SEQUENCE of
// their own. Protection is computed over this encoding, so a change to one table that is not made
// in the other would make valid messages fail their check.
const ASN1_TEMPLATE kProtectedPartFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_PROTECTEDPART, header, KRVN_CMP_PKIHEADER),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_PROTECTEDPART, body, KRVN_CMP_PKIBODY),
};

// The optional list comes first and both fields are SEQUENCE OF, so an untagged caPubs could not
// be told from response. The tag makes the distinction, and its number starts at 1, not 0.
const ASN1_TEMPLATE kCertRepMessageFields[] = {
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 1, KRVN_CMP_CERTREPMESSAGE, caPubs, X509),
    KRVN_ASN1_TT(kSeqOf, 0, KRVN_CMP_CERTREPMESSAGE, response, KRVN_CMP_CERTRESPONSE),
};

// Both optional fields go untagged because their own types differ: a SEQUENCE after the status is
// the key pair and an OCTET STRING is rspInfo. A further optional field of either type would need
// a tag.
const ASN1_TEMPLATE kCertResponseFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CERTRESPONSE, certReqId, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CERTRESPONSE, status, KRVN_CMP_PKISI),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_CERTRESPONSE, certifiedKeyPair, KRVN_CMP_CERTIFIEDKEYPAIR),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_CERTRESPONSE, rspInfo, ASN1_OCTET_STRING),
};

// Both optional fields need tags here, so that a lone publicationInfo is not taken for privateKey.
const ASN1_TEMPLATE kCertifiedKeyPairFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CERTIFIEDKEYPAIR, certOrEncCert, KRVN_CMP_CERTORENCCERT),
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CMP_CERTIFIEDKEYPAIR, privateKey, KRVN_CRMF_ENCRYPTEDVALUE),
    KRVN_ASN1_TT(kExp | kOpt, 1, KRVN_CMP_CERTIFIEDKEYPAIR, publicationInfo, KRVN_CRMF_PKIPUBLICATIONINFO),
};

const ASN1_TEMPLATE kCertOrEncCertFields[] = {
    KRVN_ASN1_TT(kExp, 0, KRVN_CMP_CERTORENCCERT, value.certificate, X509),
    KRVN_ASN1_TT(kExp, 1, KRVN_CMP_CERTORENCCERT, value.encryptedCert, KRVN_CRMF_ENCRYPTEDVALUE),
};

// Gives a plain INTEGER an item name of its own. It adds no wrapping, so a status encodes exactly
// as an INTEGER does.
const ASN1_TEMPLATE kPkiStatusTemplate = KRVN_ASN1_TT_ITEM(0, 0, "KRVN_CMP_PKISTATUS", ASN1_INTEGER);

// The two optional fields are told apart by type, a SEQUENCE for the strings and a BIT STRING for
// the failure bits. A status with failure bits and no text therefore decodes correctly without
// tags.
const ASN1_TEMPLATE kPkiSiFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_PKISI, status, KRVN_CMP_PKISTATUS),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CMP_PKISI, statusString, ASN1_UTF8STRING),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_PKISI, failInfo, ASN1_BIT_STRING),
};

// The statusInfo and hashAlg fields are both SEQUENCEs and both optional. Without the tag on
// hashAlg, an entry that has a hash algorithm but no status would be read as having a status.
const ASN1_TEMPLATE kCertStatusFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CERTSTATUS, certHash, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CERTSTATUS, certReqId, ASN1_INTEGER),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_CERTSTATUS, statusInfo, KRVN_CMP_PKISI),
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CMP_CERTSTATUS, hashAlg, X509_ALGOR),
};

// Only the last field is optional, so no tag is needed. The certDetails template is also what
// check_revocation compares with the certificate identifier in the response.
const ASN1_TEMPLATE kRevDetailsFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_REVDETAILS, certDetails, KRVN_CRMF_CERTTEMPLATE),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CMP_REVDETAILS, crlEntryDetails, X509_EXTENSION),
};

// The three lists are separate stacks and the templates do not tie their lengths together. The
// client does that itself: check_revocation accepts exactly one status, and exactly one entry in
// each of the other two if present.
const ASN1_TEMPLATE kRevRepContentFields[] = {
    KRVN_ASN1_TT(kSeqOf, 0, KRVN_CMP_REVREPCONTENT, status, KRVN_CMP_PKISI),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 0, KRVN_CMP_REVREPCONTENT, revCerts, KRVN_CRMF_CERTID),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 1, KRVN_CMP_REVREPCONTENT, crls, X509_CRL),
};

// The two certificate fields and the key history are optional and independent, so each has its own
// tag. The status alone is a complete record, as when no key is returned.
const ASN1_TEMPLATE kKeyRecRepContentFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_KEYRECREPCONTENT, status, KRVN_CMP_PKISI),
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CMP_KEYRECREPCONTENT, newSigCert, X509),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 1, KRVN_CMP_KEYRECREPCONTENT, caCerts, X509),
    KRVN_ASN1_TT(kExp | kSeqOf | kOpt, 2, KRVN_CMP_KEYRECREPCONTENT, keyPairHist, KRVN_CMP_CERTIFIEDKEYPAIR),
};

// The two times have the same type and no tags, so their position alone gives them meaning.
// Swapping the rows would still decode without an error but exchange willBeRevokedAt and
// badSinceDate.
const ASN1_TEMPLATE kRevAnnContentFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_REVANNCONTENT, status, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_REVANNCONTENT, certId, KRVN_CRMF_CERTID),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_REVANNCONTENT, willBeRevokedAt, ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_REVANNCONTENT, badSinceDate, ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CMP_REVANNCONTENT, crlDetails, X509_EXTENSION),
};

// A leading SEQUENCE is owf, and an OCTET STRING in its place means that owf is absent and left
// null. The witness and challenge fields share a type and are told apart by order alone.
const ASN1_TEMPLATE kChallengeFields[] = {
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_CHALLENGE, owf, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CHALLENGE, witness, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CHALLENGE, challenge, ASN1_OCTET_STRING),
};

// Three certificates of one type, mandatory and untagged, so the order is the only thing that
// identifies them. It differs from kRootCaKeyUpdateFields, where newWithNew comes first.
const ASN1_TEMPLATE kCaKeyUpdAnnContentFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CAKEYUPDANNCONTENT, oldWithNew, X509),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CAKEYUPDANNCONTENT, newWithOld, X509),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CAKEYUPDANNCONTENT, newWithNew, X509),
};

// Only the status is mandatory. An INTEGER after it is errorCode and a SEQUENCE is errorDetails,
// so either may be given without the other.
const ASN1_TEMPLATE kErrorMsgContentFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_ERRORMSGCONTENT, pKIStatusInfo, KRVN_CMP_PKISI),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_ERRORMSGCONTENT, errorCode, ASN1_INTEGER),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CMP_ERRORMSGCONTENT, errorDetails, ASN1_UTF8STRING),
};

// Holds a single field but is still a SEQUENCE, so the identifier is wrapped once here and once
// more by the list in kPollReqContentTemplate.
const ASN1_TEMPLATE kPollReqFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_POLLREQ, certReqId, ASN1_INTEGER),
};

// The identifier and the waiting time are both INTEGERs and depend on their order. The client
// reads checkAfter as seconds and shows reason only in its log.
const ASN1_TEMPLATE kPollRepFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_POLLREP, certReqId, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CMP_POLLREP, checkAfter, ASN1_INTEGER),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CMP_POLLREP, reason, ASN1_UTF8STRING),
};

// Only newWithNew must be present. The other two are certificates as well, so their tags are
// needed to tell which one was sent when just one of them is there.
const ASN1_TEMPLATE kRootCaKeyUpdateFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_ROOTCAKEYUPDATE, newWithNew, X509),
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CMP_ROOTCAKEYUPDATE, newWithOld, X509),
    KRVN_ASN1_TT(kExp | kOpt, 1, KRVN_CMP_ROOTCAKEYUPDATE, oldWithNew, X509),
};

// A null keySpec means that the list was left out, which the encoding keeps distinct from an empty
// list.
const ASN1_TEMPLATE kCertReqTemplateFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CERTREQTEMPLATE, certTemplate, KRVN_CRMF_CERTTEMPLATE),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CMP_CERTREQTEMPLATE, keySpec, KRVN_CRMF_ATTRIBUTETYPEANDVALUE),
};

// Both alternatives are CHOICEs or lists and so explicitly tagged.
const ASN1_TEMPLATE kCrlSourceFields[] = {
    KRVN_ASN1_TT(kExp, 0, KRVN_CMP_CRLSOURCE, value.dpn, DIST_POINT_NAME),
    KRVN_ASN1_TT(kExp, 1, KRVN_CMP_CRLSOURCE, value.issuer, GENERAL_NAMES),
};

// An ASN1_TIME accepts either UTCTime or GeneralizedTime. It can be absent, so a status entry may
// name a source alone.
const ASN1_TEMPLATE kCrlStatusFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CMP_CRLSTATUS, source, KRVN_CMP_CRLSOURCE),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CMP_CRLSTATUS, thisUpdate, ASN1_TIME),
};

// Makes the definition recursive: a message body may be nested and a general-information value may
// be origPKIMessage, and both hold this list of messages. The records refer to each other by item,
// so the cycle needs no special order of definition.
const ASN1_TEMPLATE kMsgsTemplate = KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_MSGS", KRVN_CMP_MSG);
// The items from here on are bare lists without a structure around them. Their C type is the stack
// itself, and each element is encoded directly inside the outer SEQUENCE.
const ASN1_TEMPLATE kAtavsTemplate =
    KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_ATAVS", KRVN_CRMF_ATTRIBUTETYPEANDVALUE);
// A list even though the client confirms one certificate per transaction.
const ASN1_TEMPLATE kCertConfirmTemplate =
    KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_CERTCONFIRMCONTENT", KRVN_CMP_CERTSTATUS);
// The client reads entry 0 of this list in its own request when it checks which certificate a
// response refers to.
const ASN1_TEMPLATE kRevReqTemplate = KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_REVREQCONTENT", KRVN_CMP_REVDETAILS);
const ASN1_TEMPLATE kPopoDecKeyChallTemplate =
    KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_POPODECKEYCHALLCONTENT", KRVN_CMP_CHALLENGE);
// The responses are bare INTEGERs without a record around each, unlike the challenges in the list
// above.
const ASN1_TEMPLATE kPopoDecKeyRespTemplate =
    KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_POPODECKEYRESPCONTENT", ASN1_INTEGER);
const ASN1_TEMPLATE kPollReqContentTemplate =
    KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_POLLREQCONTENT", KRVN_CMP_POLLREQ);
const ASN1_TEMPLATE kPollRepContentTemplate =
    KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_POLLREPCONTENT", KRVN_CMP_POLLREP);
// Requests and responses share the element type but are separate items, matching the separate genm
// and genp members of the body.
const ASN1_TEMPLATE kGenMsgTemplate = KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_GENMSGCONTENT", KRVN_CMP_ITAV);
const ASN1_TEMPLATE kGenRepTemplate = KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_GENREPCONTENT", KRVN_CMP_ITAV);
const ASN1_TEMPLATE kCrlAnnTemplate = KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CMP_CRLANNCONTENT", X509_CRL);

}  // namespace

// Of the items below only this one has a callback record, so only the message itself carries a
// library context. In the CHOICE items the extra name, type, is the member that stores the index
// of the alternative in use.
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_MSG, KRVN_CMP_MSG, kMsgFields, &kMsgAux)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_MSGS, kMsgsTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_PKIHEADER, KRVN_CMP_PKIHEADER, kHeaderFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_PROTECTEDPART, KRVN_CMP_PROTECTEDPART, kProtectedPartFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(KRVN_CMP_PKIBODY, KRVN_CMP_PKIBODY, type, kBodyFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CERTREPMESSAGE, KRVN_CMP_CERTREPMESSAGE, kCertRepMessageFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CERTRESPONSE, KRVN_CMP_CERTRESPONSE, kCertResponseFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CERTIFIEDKEYPAIR, KRVN_CMP_CERTIFIEDKEYPAIR, kCertifiedKeyPairFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(KRVN_CMP_CERTORENCCERT, KRVN_CMP_CERTORENCCERT, type, kCertOrEncCertFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_PKISTATUS, kPkiStatusTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_PKISI, KRVN_CMP_PKISI, kPkiSiFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_CERTCONFIRMCONTENT, kCertConfirmTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CERTSTATUS, KRVN_CMP_CERTSTATUS, kCertStatusFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_REVREQCONTENT, kRevReqTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_REVDETAILS, KRVN_CMP_REVDETAILS, kRevDetailsFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_REVREPCONTENT, KRVN_CMP_REVREPCONTENT, kRevRepContentFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_KEYRECREPCONTENT, KRVN_CMP_KEYRECREPCONTENT, kKeyRecRepContentFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_REVANNCONTENT, KRVN_CMP_REVANNCONTENT, kRevAnnContentFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CHALLENGE, KRVN_CMP_CHALLENGE, kChallengeFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_POPODECKEYCHALLCONTENT, kPopoDecKeyChallTemplate)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_POPODECKEYRESPCONTENT, kPopoDecKeyRespTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CAKEYUPDANNCONTENT, KRVN_CMP_CAKEYUPDANNCONTENT, kCaKeyUpdAnnContentFields,
                        nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_ERRORMSGCONTENT, KRVN_CMP_ERRORMSGCONTENT, kErrorMsgContentFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_POLLREQCONTENT, kPollReqContentTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_POLLREQ, KRVN_CMP_POLLREQ, kPollReqFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_POLLREPCONTENT, kPollRepContentTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_POLLREP, KRVN_CMP_POLLREP, kPollRepFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_GENMSGCONTENT, kGenMsgTemplate)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_GENREPCONTENT, kGenRepTemplate)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_CRLANNCONTENT, kCrlAnnTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_ITAV, KRVN_CMP_ITAV, kItavFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_ROOTCAKEYUPDATE, KRVN_CMP_ROOTCAKEYUPDATE, kRootCaKeyUpdateFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CERTREQTEMPLATE, KRVN_CMP_CERTREQTEMPLATE, kCertReqTemplateFields, nullptr)
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CMP_ATAVS, kAtavsTemplate)
KRVN_ASN1_CHOICE_ITEM(KRVN_CMP_CRLSOURCE, KRVN_CMP_CRLSOURCE, type, kCrlSourceFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CMP_CRLSTATUS, KRVN_CMP_CRLSTATUS, kCrlStatusFields, nullptr)

KRVN_ITEM_FUNCS(KRVN_CMP_PKIHEADER)
KRVN_ITEM_FUNCS(KRVN_CMP_PROTECTEDPART)
KRVN_ITEM_FUNCS(KRVN_CMP_PKIBODY)
KRVN_ITEM_FUNCS(KRVN_CMP_CERTREPMESSAGE)
KRVN_ITEM_FUNCS(KRVN_CMP_CERTRESPONSE)
KRVN_ITEM_FUNCS(KRVN_CMP_CERTIFIEDKEYPAIR)
KRVN_ITEM_FUNCS(KRVN_CMP_CERTORENCCERT)
KRVN_ITEM_FUNCS(KRVN_CMP_PKISI)
KRVN_ITEM_FUNCS(KRVN_CMP_CERTSTATUS)
KRVN_ITEM_FUNCS(KRVN_CMP_REVDETAILS)
KRVN_ITEM_FUNCS(KRVN_CMP_REVREPCONTENT)
KRVN_ITEM_FUNCS(KRVN_CMP_KEYRECREPCONTENT)
KRVN_ITEM_FUNCS(KRVN_CMP_REVANNCONTENT)
KRVN_ITEM_FUNCS(KRVN_CMP_CHALLENGE)
KRVN_ITEM_FUNCS(KRVN_CMP_CAKEYUPDANNCONTENT)
KRVN_ITEM_FUNCS(KRVN_CMP_ERRORMSGCONTENT)
KRVN_ITEM_FUNCS(KRVN_CMP_POLLREQ)
KRVN_ITEM_FUNCS(KRVN_CMP_POLLREP)
KRVN_ITEM_FUNCS(KRVN_CMP_ITAV)
KRVN_ITEM_FUNCS(KRVN_CMP_ROOTCAKEYUPDATE)
KRVN_ITEM_FUNCS(KRVN_CMP_CERTREQTEMPLATE)
KRVN_ITEM_FUNCS(KRVN_CMP_ATAVS)
KRVN_ITEM_FUNCS(KRVN_CMP_CRLSOURCE)
KRVN_ITEM_FUNCS(KRVN_CMP_CRLSTATUS)

KRVN_MSG_ITEM_DUP(KRVN_CMP_MSG)
KRVN_MSG_ITEM_DUP(KRVN_CMP_PKISI)
KRVN_MSG_ITEM_DUP(KRVN_CMP_ITAV)

extern "C" {

// Failure is reported as -2 so that -1 stays usable as an ordinary value: the client uses -1 as
// its identifier for any request and treats anything below it as bad. An INTEGER of 0 gives 0, and
// one the helper cannot read gives -2.
int krvn_cmp_asn1_get_int(const ASN1_INTEGER *a) {
  int value = 0;
  return krvn::crmf::asn1_get_int(a, &value, KRVN_FILE, __LINE__, __func__) ? value : -2;
}

}  // extern "C"
