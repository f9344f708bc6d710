// Digest filters named by an algorithm identifier's object, as the message
// formats build them before content passes and search them afterwards.
#ifndef QUORIX_INTERNAL_MD_FILTER_H
#define QUORIX_INTERNAL_MD_FILTER_H

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"

extern "C" {

// Why krvn_md_filter_new gave no filter; the caller raises its own reason.
enum KrvnMdFilterFault {
  KRVN_MD_FILTER_UNKNOWN_DIGEST = 1,
  KRVN_MD_FILTER_BIO_ERROR = 2,
};

// The digest the object names: fetched by the object's text in libctx
// (then also in *fetched, which the caller frees), otherwise taken from the
// legacy table (by the text, or with legacy_by_short_name by the short name
// of the object's number). The fetch's own errors are taken back; null when
// neither knows it.
const EVP_MD *krvn_md_by_object(const ASN1_OBJECT *alg, KRVN_LIB_CTX *libctx, const char *propq,
                                int legacy_by_short_name, EVP_MD **fetched);

// A digest filter for the digest the object names: fetched by the object's
// text in libctx, otherwise taken from the legacy table (by the text, or
// with legacy_by_short_name by the short name of the object's number). The
// fetch's own errors are taken back. Null with *fault set on failure.
BIO *krvn_md_filter_new(const ASN1_OBJECT *alg, KRVN_LIB_CTX *libctx, const char *propq, int legacy_by_short_name,
                        int *fault);

// The first digest filter at or after bio whose digest has the number nid
// (with match_pkey also: whose digest is paired with that key algorithm),
// its context in *pmd; null when there is none.
BIO *krvn_md_filter_find(BIO *bio, int nid, int match_pkey, EVP_MD_CTX **pmd);

}

#endif
