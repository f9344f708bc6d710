// What the MIME writer and reader share: the option bits' line-end rule.
#ifndef QUORIX_CRYPTO_ASN1_ASN_MIME_LOCAL_H
#define QUORIX_CRYPTO_ASN1_ASN_MIME_LOCAL_H

namespace krvn::mime {

constexpr int kLineSize = 1024;

// Shortens the line of *len bytes by its line end; whether it had one.
bool strip_eol(const char *line, int *len, int flags);

}  // namespace krvn::mime

#endif
