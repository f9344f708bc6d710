// IP address text forms shared by general names and name constraints.
#ifndef QUORIX_CRYPTO_X509V3_V3_IPADDR_H
#define QUORIX_CRYPTO_X509V3_V3_IPADDR_H

// 4 for IPv4 text, 16 for IPv6 text (any text with a colon), 0 when the
// text is no address; ipout holds 16 bytes.
int krvn_a2i_ipadd(unsigned char *ipout, const char *ipasc);

// A new text of the address bytes: dotted for 4, eight upper-case groups
// for 16, a note of the length otherwise; null when it cannot be copied.
char *krvn_ipaddr_to_asc(const unsigned char *p, int len);

#endif
