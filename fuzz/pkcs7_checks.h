// What the PKCS#7 and S/MIME fuzz targets do with a message that reads:
// print it, re-encode it, list its signers and verify it against a fixed
// store (the fixture signers, at a fixed time) with the content given.
#ifndef QUORIX_FUZZ_PKCS7_CHECKS_H
#define QUORIX_FUZZ_PKCS7_CHECKS_H

#include "include/korvane/bio.h"
#include "include/korvane/pkcs7.h"

namespace qfuzz {

// content: the detached content, or null to use the fixtures' content for
// a detached signature.
void pkcs7_checks(PKCS7 *p7, BIO *content);

}  // namespace qfuzz

#endif
