// The request-message templates: requests, templates, the attribute value
// chosen by its type, proof of possession, publication information,
// certificate identifiers, encrypted values and the MAC parameters; and
// their record families.
#include <cstddef>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crmf.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// These flags combine with | in the template rows below. The number after the flags is a context
// tag and counts only when kImp or kExp is set: in an untagged row its 0 is a filler, while in a
// kImp or kExp row 0 means tag [0].
constexpr uint32_t kOpt = ASN1_TFLG_OPTIONAL;
constexpr uint32_t kImp = ASN1_TFLG_IMPLICIT;
// An explicit tag wraps the complete inner encoding, whereas an implicit one replaces the inner
// type's own tag. A CHOICE is recognised by that inner tag, so a tagged field of a CHOICE type has
// to use this flag.
constexpr uint32_t kExp = ASN1_TFLG_EXPLICIT;
// The member behind such a row is a stack of the named type, not a single record.
constexpr uint32_t kSeqOf = ASN1_TFLG_SEQUENCE_OF;

// The attribute types by their object-table numbers.
constexpr int kNidRegToken = 315;
constexpr int kNidAuthenticator = 316;
constexpr int kNidPkiPublicationInfo = 317;
// The numbers jump from 317 to 319. An attribute numbered 318 has no row in kAtavRows, so it is
// handled by kAtavOther like any other unlisted type.
constexpr int kNidOldCertId = 319;
constexpr int kNidProtocolEncrKey = 320;
constexpr int kNidUtf8Pairs = 321;
constexpr int kNidCertReq = 322;
// This number and the next lie far from the 315 to 322 run, and their rows stand before those of
// 321 and 322. The table is therefore not in ascending order, and a row has to be found by
// comparing numbers, not by bisection.
constexpr int kNidAlgId = 1259;
constexpr int kNidRsaKeyLen = 1260;

using Atav = KRVN_CRMF_ATTRIBUTETYPEANDVALUE;

// A known type's value must be there and of its type; only an unknown
// type's value may be missing.
const ASN1_ADB_TABLE kAtavRows[] = {
    {kNidRegToken, KRVN_ASN1_TT(0, 0, Atav, value.regToken, ASN1_UTF8STRING)},
    {kNidAuthenticator, KRVN_ASN1_TT(0, 0, Atav, value.authenticator, ASN1_UTF8STRING)},
    {kNidPkiPublicationInfo, KRVN_ASN1_TT(0, 0, Atav, value.pkiPublicationInfo, KRVN_CRMF_PKIPUBLICATIONINFO)},
    {kNidOldCertId, KRVN_ASN1_TT(0, 0, Atav, value.oldCertID, KRVN_CRMF_CERTID)},
    {kNidProtocolEncrKey, KRVN_ASN1_TT(0, 0, Atav, value.protocolEncrKey, X509_PUBKEY)},
    {kNidAlgId, KRVN_ASN1_TT(0, 0, Atav, value.algId, X509_ALGOR)},
    {kNidRsaKeyLen, KRVN_ASN1_TT(0, 0, Atav, value.rsaKeyLen, ASN1_INTEGER)},
    {kNidUtf8Pairs, KRVN_ASN1_TT(0, 0, Atav, value.utf8Pairs, ASN1_UTF8STRING)},
    {kNidCertReq, KRVN_ASN1_TT(0, 0, Atav, value.certReq, KRVN_CRMF_CERTREQUEST)},
};
// The fallback for a type without a row. ANY keeps whatever value was sent, with its own tag, so
// an unrecognised attribute can still be held and written out again.
const ASN1_TEMPLATE kAtavOther = KRVN_ASN1_TT(kOpt, 0, Atav, value.other, ASN1_ANY);
// Ties the selector to the rows: the offset locates the type member, whose object number picks the
// template for value. With 319 the value is a KRVN_CRMF_CERTID in value.oldCertID; with 318 no row
// matches and value.other is used. The last entry, the template for a missing type, is null, so an
// attribute whose type is unset has no template at all.
const ASN1_ADB kAtavAdb = {
    0, static_cast<uint32_t>(offsetof(Atav, type)), nullptr, kAtavRows, KRVN_ASN1_COUNT(kAtavRows), &kAtavOther,
    nullptr,
};
// An ANY DEFINED BY template names its ADB record through the item getter.
const ASN1_ITEM *atav_adb_it() { return reinterpret_cast<const ASN1_ITEM *>(&kAtavAdb); }

// The type must stay first, since the second row can be resolved only once the type is known. That
// second row is a placeholder: its offset and tag are zero because the real ones come from the
// chosen kAtavRows entry, and ASN1_TFLG_ADB_OID says that the selector is an object identifier to
// be turned into its number.
const ASN1_TEMPLATE kAtavFields[] = {
    KRVN_ASN1_TT(0, 0, Atav, type, ASN1_OBJECT),
    {ASN1_TFLG_ADB_OID, 0, 0, "KRVN_CRMF_ATTRIBUTETYPEANDVALUE", atav_adb_it},
};

// Both trailing fields may be absent and are told apart by their tags: each alternative of popo
// carries a context tag of its own, 0 to 3, while regInfo starts with a plain SEQUENCE tag. That
// is why popo needs no tag in its row here.
const ASN1_TEMPLATE kMsgFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_MSG, certReq, KRVN_CRMF_CERTREQUEST),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CRMF_MSG, popo, KRVN_CRMF_POPO),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CRMF_MSG, regInfo, KRVN_CRMF_ATTRIBUTETYPEANDVALUE),
};

// The controls use the same attribute type as regInfo in the message, so a row added to kAtavRows
// takes effect in both places. The types are also recursive: a control may hold a certReq value,
// which is again one of these requests.
const ASN1_TEMPLATE kCertRequestFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_CERTREQUEST, certReqId, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_CERTREQUEST, certTemplate, KRVN_CRMF_CERTTEMPLATE),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CRMF_CERTREQUEST, controls, KRVN_CRMF_ATTRIBUTETYPEANDVALUE),
};

// A Name is a CHOICE, so issuer and subject cannot be implicitly tagged.
const ASN1_TEMPLATE kCertTemplateFields[] = {
    KRVN_ASN1_TT(kImp | kOpt, 0, KRVN_CRMF_CERTTEMPLATE, version, ASN1_INTEGER),
    KRVN_ASN1_TT(kImp | kOpt, 1, KRVN_CRMF_CERTTEMPLATE, serialNumber, ASN1_INTEGER),
    KRVN_ASN1_TT(kImp | kOpt, 2, KRVN_CRMF_CERTTEMPLATE, signingAlg, X509_ALGOR),
    KRVN_ASN1_TT(kExp | kOpt, 3, KRVN_CRMF_CERTTEMPLATE, issuer, X509_NAME),
    KRVN_ASN1_TT(kImp | kOpt, 4, KRVN_CRMF_CERTTEMPLATE, validity, KRVN_CRMF_OPTIONALVALIDITY),
    KRVN_ASN1_TT(kExp | kOpt, 5, KRVN_CRMF_CERTTEMPLATE, subject, X509_NAME),
    KRVN_ASN1_TT(kImp | kOpt, 6, KRVN_CRMF_CERTTEMPLATE, publicKey, X509_PUBKEY),
    KRVN_ASN1_TT(kImp | kOpt, 7, KRVN_CRMF_CERTTEMPLATE, issuerUID, ASN1_BIT_STRING),
    KRVN_ASN1_TT(kImp | kOpt, 8, KRVN_CRMF_CERTTEMPLATE, subjectUID, ASN1_BIT_STRING),
    KRVN_ASN1_TT(kImp | kSeqOf | kOpt, 9, KRVN_CRMF_CERTTEMPLATE, extensions, X509_EXTENSION),
};

// A Time is a CHOICE too.
const ASN1_TEMPLATE kOptionalValidityFields[] = {
    KRVN_ASN1_TT(kExp | kOpt, 0, KRVN_CRMF_OPTIONALVALIDITY, notBefore, ASN1_TIME),
    KRVN_ASN1_TT(kExp | kOpt, 1, KRVN_CRMF_OPTIONALVALIDITY, notAfter, ASN1_TIME),
};

// Neither field is optional. The issuer is a CHOICE whose alternatives bring their own tags, so it
// stands here untagged.
const ASN1_TEMPLATE kCertIdFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_CERTID, issuer, GENERAL_NAME),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_CERTID, serialNumber, ASN1_INTEGER),
};

const ASN1_TEMPLATE kSinglePubInfoFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_SINGLEPUBINFO, pubMethod, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_SINGLEPUBINFO, pubLocation, GENERAL_NAME),
};

// A null pubInfos is left out of the encoding, while a stack that exists but is empty is still
// written, as an empty SEQUENCE.
const ASN1_TEMPLATE kPkiPublicationInfoFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PKIPUBLICATIONINFO, action, ASN1_INTEGER),
    KRVN_ASN1_TT(kSeqOf | kOpt, 0, KRVN_CRMF_PKIPUBLICATIONINFO, pubInfos, KRVN_CRMF_SINGLEPUBINFO),
};

// The type member of a CHOICE holds the index of the chosen row, so the row order has to agree
// with the constants callers compare it with. Here index and tag coincide: signature is row 1 and
// tag [1]. The last two rows share one C type and differ only in index and tag; they are explicit
// because KRVN_CRMF_POPOPRIVKEY is itself a CHOICE.
const ASN1_TEMPLATE kPopoFields[] = {
    KRVN_ASN1_TT(kImp, 0, KRVN_CRMF_POPO, value.raVerified, ASN1_NULL),
    KRVN_ASN1_TT(kImp, 1, KRVN_CRMF_POPO, value.signature, KRVN_CRMF_POPOSIGNINGKEY),
    KRVN_ASN1_TT(kExp, 2, KRVN_CRMF_POPO, value.keyEncipherment, KRVN_CRMF_POPOPRIVKEY),
    KRVN_ASN1_TT(kExp, 3, KRVN_CRMF_POPO, value.keyAgreement, KRVN_CRMF_POPOPRIVKEY),
};

// Without its tag the optional poposkInput could not be told from algorithmIdentifier, as both are
// SEQUENCEs starting with byte 0x30. Tagged [0], it starts with 0xA0.
const ASN1_TEMPLATE kPopoSigningKeyFields[] = {
    KRVN_ASN1_TT(kImp | kOpt, 0, KRVN_CRMF_POPOSIGNINGKEY, poposkInput, KRVN_CRMF_POPOSIGNINGKEYINPUT),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_POPOSIGNINGKEY, algorithmIdentifier, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_POPOSIGNINGKEY, signature, ASN1_BIT_STRING),
};

// The authInfo row carries no tag, so the decoder goes by the first byte of the alternative: 0xA0
// for the sender, 0x30 for the MAC value.
const ASN1_TEMPLATE kPopoSigningKeyInputFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_POPOSIGNINGKEYINPUT, authInfo, KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_POPOSIGNINGKEYINPUT, publicKey, X509_PUBKEY),
};

// The sender is explicit because a GENERAL_NAME is a CHOICE. The MAC value needs no tag, its
// SEQUENCE tag being distinct already; it is row 1, so type is 1 when it is chosen.
const ASN1_TEMPLATE kAuthInfoFields[] = {
    KRVN_ASN1_TT(kExp, 0, KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO, value.sender, GENERAL_NAME),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO, value.publicKeyMAC, KRVN_CRMF_PKMACVALUE),
};

// Used in two places, as the publicKeyMAC alternative above and as agreeMAC below, so a change of
// layout here alters both encodings.
const ASN1_TEMPLATE kPkMacValueFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PKMACVALUE, algId, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PKMACVALUE, value, ASN1_BIT_STRING),
};

// With implicit tags the value's own type is not on the wire: thisMessage and dhMAC are both bit
// strings, and only tag 0 against tag 2 separates them. For example, subsequentMessage is row 1
// with tag [1], so type is 1 and the encoding starts with 0x81.
const ASN1_TEMPLATE kPopoPrivKeyFields[] = {
    KRVN_ASN1_TT(kImp, 0, KRVN_CRMF_POPOPRIVKEY, value.thisMessage, ASN1_BIT_STRING),
    KRVN_ASN1_TT(kImp, 1, KRVN_CRMF_POPOPRIVKEY, value.subsequentMessage, ASN1_INTEGER),
    KRVN_ASN1_TT(kImp, 2, KRVN_CRMF_POPOPRIVKEY, value.dhMAC, ASN1_BIT_STRING),
    KRVN_ASN1_TT(kImp, 3, KRVN_CRMF_POPOPRIVKEY, value.agreeMAC, KRVN_CRMF_PKMACVALUE),
    KRVN_ASN1_TT(kImp, 4, KRVN_CRMF_POPOPRIVKEY, value.encryptedKey, ASN1_NULL),
};

// All four fields are required and untagged. The two algorithm fields, owf and mac, have the same
// type and are distinguished by position alone, so swapping rows would silently exchange their
// meaning.
const ASN1_TEMPLATE kPbmParameterFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PBMPARAMETER, salt, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PBMPARAMETER, owf, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PBMPARAMETER, iterationCount, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PBMPARAMETER, mac, X509_ALGOR),
};

// Three of the optional fields are X509_ALGOR and two are strings, so the tags alone show which
// were sent. The untagged encValue is the one field that must be present.
const ASN1_TEMPLATE kEncryptedValueFields[] = {
    KRVN_ASN1_TT(kImp | kOpt, 0, KRVN_CRMF_ENCRYPTEDVALUE, intendedAlg, X509_ALGOR),
    KRVN_ASN1_TT(kImp | kOpt, 1, KRVN_CRMF_ENCRYPTEDVALUE, symmAlg, X509_ALGOR),
    KRVN_ASN1_TT(kImp | kOpt, 2, KRVN_CRMF_ENCRYPTEDVALUE, encSymmKey, ASN1_BIT_STRING),
    KRVN_ASN1_TT(kImp | kOpt, 3, KRVN_CRMF_ENCRYPTEDVALUE, keyAlg, X509_ALGOR),
    KRVN_ASN1_TT(kImp | kOpt, 4, KRVN_CRMF_ENCRYPTEDVALUE, valueHint, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_ENCRYPTEDVALUE, encValue, ASN1_BIT_STRING),
};

// The attributes are a SET OF, whose elements DER writes in sorted order, so the order in the
// stack need not survive encoding.
const ASN1_TEMPLATE kPrivateKeyInfoFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PRIVATEKEYINFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PRIVATEKEYINFO, privateKeyAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_PRIVATEKEYINFO, privateKey, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(kImp | ASN1_TFLG_SET_OF | kOpt, 0, KRVN_CRMF_PRIVATEKEYINFO, attributes, X509_ATTRIBUTE),
};

// The private key's octets are wiped before the record lets them go.
int private_key_info_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  // The callback is run for other stages of the record's life too; returning 1 there lets them go
  // on as usual. Only before the free are the members still there to be wiped.
  if (operation != ASN1_OP_FREE_PRE) return 1;
  ASN1_OCTET_STRING *key = reinterpret_cast<KRVN_CRMF_PRIVATEKEYINFO *>(*pval)->privateKey;
  // The key may be missing in a partly built record, and a newly made octet string has no data
  // yet, so both pointers are tested.
  if (key != nullptr && key->data != nullptr) KORVANE_cleanse(key->data, static_cast<size_t>(key->length));
  // 1 lets the ordinary release of the fields follow; the callback itself frees nothing.
  return 1;
}
// Only the callback is set. The zero flags mean that the record has no reference count and keeps
// no saved copy of its encoding.
const ASN1_AUX kPrivateKeyInfoAux = {nullptr, 0, 0, 0, private_key_info_cb, 0, nullptr};

// The nested private key is freed through its own item, so its wiping callback also runs when this
// outer record is freed, although the outer item has no callback.
const ASN1_TEMPLATE kEncKeyWithIdFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_ENCKEYWITHID, privateKey, KRVN_CRMF_PRIVATEKEYINFO),
    KRVN_ASN1_TT(kOpt, 0, KRVN_CRMF_ENCKEYWITHID, identifier, KRVN_CRMF_ENCKEYWITHID_IDENTIFIER),
};

// Both alternatives can go untagged: the string has the universal UTF8String tag, while a
// GENERAL_NAME starts with a context tag.
const ASN1_TEMPLATE kIdentifierFields[] = {
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_ENCKEYWITHID_IDENTIFIER, value.string, ASN1_UTF8STRING),
    KRVN_ASN1_TT(0, 0, KRVN_CRMF_ENCKEYWITHID_IDENTIFIER, value.generalName, GENERAL_NAME),
};

// A template with no parent structure, hence the zero offset and the name given as text.
const ASN1_TEMPLATE kMsgsTemplate = KRVN_ASN1_TT_ITEM(kSeqOf, 0, "KRVN_CRMF_MSGS", KRVN_CRMF_MSG);

}  // namespace

// The value of this item is the stack of messages itself, with no record around it. In the items
// that follow, a CHOICE names its selector member, type, and the last argument is the auxiliary
// record, null except for KRVN_CRMF_PRIVATEKEYINFO; dropping that one would free private keys
// without wiping them. The function families at the end work through these items, so a changed
// template reaches them without further edits.
KRVN_ASN1_ITEM_TEMPLATE_ITEM(KRVN_CRMF_MSGS, kMsgsTemplate)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_MSG, KRVN_CRMF_MSG, kMsgFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_CERTREQUEST, KRVN_CRMF_CERTREQUEST, kCertRequestFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE, kCertTemplateFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_OPTIONALVALIDITY, KRVN_CRMF_OPTIONALVALIDITY, kOptionalValidityFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_CERTID, KRVN_CRMF_CERTID, kCertIdFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_ATTRIBUTETYPEANDVALUE, KRVN_CRMF_ATTRIBUTETYPEANDVALUE, kAtavFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_SINGLEPUBINFO, KRVN_CRMF_SINGLEPUBINFO, kSinglePubInfoFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_PKIPUBLICATIONINFO, KRVN_CRMF_PKIPUBLICATIONINFO, kPkiPublicationInfoFields,
                        nullptr)
KRVN_ASN1_CHOICE_ITEM(KRVN_CRMF_POPO, KRVN_CRMF_POPO, type, kPopoFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_POPOSIGNINGKEY, KRVN_CRMF_POPOSIGNINGKEY, kPopoSigningKeyFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_POPOSIGNINGKEYINPUT, KRVN_CRMF_POPOSIGNINGKEYINPUT, kPopoSigningKeyInputFields,
                        nullptr)
KRVN_ASN1_CHOICE_ITEM(KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO, KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO, type,
                      kAuthInfoFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_PKMACVALUE, KRVN_CRMF_PKMACVALUE, kPkMacValueFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(KRVN_CRMF_POPOPRIVKEY, KRVN_CRMF_POPOPRIVKEY, type, kPopoPrivKeyFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_PBMPARAMETER, KRVN_CRMF_PBMPARAMETER, kPbmParameterFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_ENCRYPTEDVALUE, KRVN_CRMF_ENCRYPTEDVALUE, kEncryptedValueFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_PRIVATEKEYINFO, KRVN_CRMF_PRIVATEKEYINFO, kPrivateKeyInfoFields,
                        &kPrivateKeyInfoAux)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_CRMF_ENCKEYWITHID, KRVN_CRMF_ENCKEYWITHID, kEncKeyWithIdFields, nullptr)
KRVN_ASN1_CHOICE_ITEM(KRVN_CRMF_ENCKEYWITHID_IDENTIFIER, KRVN_CRMF_ENCKEYWITHID_IDENTIFIER, type, kIdentifierFields,
                      nullptr)

KRVN_ITEM_FUNCS(KRVN_CRMF_MSGS)
KRVN_ITEM_FUNCS(KRVN_CRMF_MSG)
KRVN_ITEM_FUNCS(KRVN_CRMF_CERTREQUEST)
KRVN_ITEM_FUNCS(KRVN_CRMF_CERTTEMPLATE)
KRVN_ITEM_FUNCS(KRVN_CRMF_OPTIONALVALIDITY)
KRVN_ITEM_FUNCS(KRVN_CRMF_CERTID)
KRVN_ITEM_FUNCS(KRVN_CRMF_ATTRIBUTETYPEANDVALUE)
KRVN_ITEM_FUNCS(KRVN_CRMF_SINGLEPUBINFO)
KRVN_ITEM_FUNCS(KRVN_CRMF_PKIPUBLICATIONINFO)
KRVN_ITEM_FUNCS(KRVN_CRMF_POPO)
KRVN_ITEM_FUNCS(KRVN_CRMF_POPOSIGNINGKEY)
KRVN_ITEM_FUNCS(KRVN_CRMF_POPOSIGNINGKEYINPUT)
KRVN_ITEM_FUNCS(KRVN_CRMF_POPOSIGNINGKEYINPUT_AUTHINFO)
KRVN_ITEM_FUNCS(KRVN_CRMF_PKMACVALUE)
KRVN_ITEM_FUNCS(KRVN_CRMF_POPOPRIVKEY)
KRVN_ITEM_FUNCS(KRVN_CRMF_PBMPARAMETER)
KRVN_ITEM_FUNCS(KRVN_CRMF_ENCRYPTEDVALUE)
KRVN_ITEM_FUNCS(KRVN_CRMF_PRIVATEKEYINFO)
KRVN_ITEM_FUNCS(KRVN_CRMF_ENCKEYWITHID)
KRVN_ITEM_FUNCS(KRVN_CRMF_ENCKEYWITHID_IDENTIFIER)

KRVN_MSG_ITEM_DUP(KRVN_CRMF_MSG)
KRVN_MSG_ITEM_DUP(KRVN_CRMF_CERTREQUEST)
KRVN_MSG_ITEM_DUP(KRVN_CRMF_CERTTEMPLATE)
KRVN_MSG_ITEM_DUP(KRVN_CRMF_CERTID)
KRVN_MSG_ITEM_DUP(KRVN_CRMF_ATTRIBUTETYPEANDVALUE)
KRVN_MSG_ITEM_DUP(KRVN_CRMF_PKIPUBLICATIONINFO)
