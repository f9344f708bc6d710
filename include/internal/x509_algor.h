// Algorithm-identifier helpers that the key, CMS and password-based
// encryption code build their parameters with.
#ifndef QUORIX_INTERNAL_X509_ALGOR_H
#define QUORIX_INTERNAL_X509_ALGOR_H

#include "include/korvane/x509.h"

extern "C" {
// A new identifier {OBJ_nid2obj(nid), ptype, pval} (as X509_ALGOR_set0), or
// null when the NID has no object or memory is short.
X509_ALGOR *krvn_X509_ALGOR_from_nid(int nid, int ptype, void *pval);
// The hash identifier inside an MGF1 identifier, or null.
X509_ALGOR *krvn_x509_algor_mgf1_decode(X509_ALGOR *alg);
}

#endif
