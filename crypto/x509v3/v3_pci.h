// The growing policy of the proxy certificate reader, apart so that its
// length limit can be held on its own.
#ifndef QUORIX_CRYPTO_X509V3_V3_PCI_H
#define QUORIX_CRYPTO_X509V3_V3_PCI_H

#include <stddef.h>
#include <stdint.h>

#include "include/korvane/asn1.h"

// 1 when add more bytes and the kept zero byte still fit an octet string
// already have bytes long.
int x509v3_pci_piece_fits(int32_t have, size_t add);

// Appends n bytes to policy, keeping a zero byte after the data. A piece
// that does not fit, or a failed enlargement, frees the data, sets the
// length to 0 and gives 0.
int x509v3_pci_append(ASN1_OCTET_STRING *policy, const unsigned char *bytes, size_t n);

#endif
