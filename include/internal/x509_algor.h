// Algorithm-identifier helpers that the key, CMS and password-based
// encryption code build their parameters with.
#ifndef QUORIX_INTERNAL_X509_ALGOR_H
#define QUORIX_INTERNAL_X509_ALGOR_H

#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

extern "C" {
// A new identifier {OBJ_nid2obj(nid), ptype, pval} (as X509_ALGOR_set0), or
// null when the NID has no object or memory is short.
X509_ALGOR *krvn_X509_ALGOR_from_nid(int nid, int ptype, void *pval);
// The hash identifier inside an MGF1 identifier, or null.
X509_ALGOR *krvn_x509_algor_mgf1_decode(X509_ALGOR *alg);
// The digest an identifier names; SHA-1 for none.
const EVP_MD *krvn_x509_algor_get_md(X509_ALGOR *alg);
// The digest's identifier, or nothing for SHA-1, the default left out.
int krvn_x509_algor_new_from_md(X509_ALGOR **palg, const EVP_MD *md);
// MGF1 over the digest, or nothing for SHA-1.
int krvn_x509_algor_md_to_mgf1(X509_ALGOR **palg, const EVP_MD *mgf1md);
}

#endif
