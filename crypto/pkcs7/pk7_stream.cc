// Streamed output: the content string the encoder fills from the stream.
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"

using namespace krvn::pkcs7;

// Finds the octet string that holds the content for the message's type, marks it for
// indefinite-length encoding and hands back the address of its data pointer, through which the
// encoder tells where the streamed content belongs.
extern "C" int PKCS7_stream(unsigned char ***boundary, PKCS7 *p7) {
  KRVN_RAISE_RETURN_IF(p7->d.ptr == nullptr, ERR_LIB_PKCS7, PKCS7_R_NO_CONTENT, 0);
  ASN1_OCTET_STRING *os = nullptr;
  switch (type_of(p7)) {
    case kNidData:
      os = p7->d.data;
      break;
    case kNidSigned:
      os = inner_octets(p7->d.sign->contents);
      break;
    case kNidEnveloped:
    case kNidSignedAndEnveloped: {
      PKCS7_ENC_CONTENT *ec =
          type_of(p7) == kNidEnveloped ? p7->d.enveloped->enc_data : p7->d.signed_and_enveloped->enc_data;
      // Encrypted content may not exist yet, so an empty string is created to carry the mark.
      if (ec->enc_data == nullptr) ec->enc_data = ASN1_OCTET_STRING_new();
      os = ec->enc_data;
      break;
    }
    default:
      return 0;
  }
  if (os == nullptr) return 0;
  os->flags |= ASN1_STRING_FLAG_NDEF;
  *boundary = &os->data;
  return 1;
}
