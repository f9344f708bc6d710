// The null stream: a sink that accepts everything and a source that is
// always empty.

#include <cstring>

#include "include/internal/bio.h"

namespace {

// Returns inl unchanged, so this method itself never reports a short write or a retry.
int null_write(BIO *, const char *, int inl) { return inl; }
int null_read(BIO *, char *, int) { return 0; }
// Reports the full length, as a complete write would; a null string counts as zero bytes and never
// reaches strlen.
int null_puts(BIO *, const char *str) { return str != nullptr ? static_cast<int>(std::strlen(str)) : 0; }
int null_gets(BIO *, char *, int) { return 0; }

// End of file answers 1 because a read has nothing to give. Pending counts fall to the default and
// answer 0.
long null_ctrl(BIO *, int cmd, long, void *) {
  switch (cmd) {
    case BIO_CTRL_RESET:
    case BIO_CTRL_EOF:
    case BIO_CTRL_SET:
    case BIO_CTRL_SET_CLOSE:
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    default:
      return 0;
  }
}

constexpr BIO_METHOD kNullMethod = {
    BIO_TYPE_NULL, "NULL",    bwrite_conv, null_write, bread_conv, null_read, null_puts,
    null_gets,     null_ctrl, nullptr,     nullptr,    nullptr,    nullptr,   nullptr,
};

}  // namespace

extern "C" const BIO_METHOD *BIO_s_null(void) { return &kNullMethod; }
