// Where the default password callback meets the prompting framework.
//
// The framework's password reader (EVP_read_pw_string_min, which builds a
// prompting object with an input and, for encryption, a verifying prompt)
// is not in the toolkit yet. Until it is, there is no one to ask: the
// answer is "UI lib" and no passphrase, so every caller takes its failure
// path. Connecting it is this one body.
#include "crypto/pem/pem_local.h"
#include "include/korvane/err.h"

namespace krvn::pem {

int ask_passphrase(char *buf, int min_len, int size, const char *prompt, int verify) {
  (void)buf;
  (void)min_len;
  (void)size;
  (void)prompt;
  (void)verify;
  ERR_raise(ERR_LIB_PEM, ERR_R_UI_LIB);
  return -1;
}

}  // namespace krvn::pem
