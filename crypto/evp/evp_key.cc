// The iterated-hash key and IV derivation of encrypted PEM blocks, and the
// password entry through the prompting framework with its default prompt.
#include <cstring>

#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/fatal.h"
#include "include/korvane/ui.h"
#include "runtime/runtime.h"

namespace {

// Stretches a password into key and IV bytes by chained, repeated hashing, and reads passwords
// through a UI object. Entry calls fall back to a stored default prompt when given none, so that
// prompt is state shared between the setter and later reads. Derivation keeps only local state and
// writes straight into the caller's key and iv.
constexpr int kSaltLength = 8;
constexpr size_t kPromptSize = 80;
constexpr int kMaxPassword = 8191;

// The prompt default of password entry: a fixed buffer per opener.
struct PromptBuffer {
  char text[kPromptSize];
};
KRVN_GLOBAL(static, PromptBuffer, prompt_buffer, {});

}  // namespace

extern "C" {

void EVP_set_pw_prompt(const char *prompt) {
  char *buf = KRVN_G(prompt_buffer).text;
  if (prompt == nullptr) {
    buf[0] = '\0';
    return;
  }
  // strncpy leaves no terminator when the prompt has 79 or more characters, so the last byte is
  // set by hand; longer prompts are cut to 79.
  strncpy(buf, prompt, kPromptSize - 1);
  buf[kPromptSize - 1] = '\0';
}

char *EVP_get_pw_prompt(void) {
  char *buf = KRVN_G(prompt_buffer).text;
  // An empty buffer counts as no prompt. Otherwise the caller gets the live buffer, whose text
  // changes with the next EVP_set_pw_prompt.
  return buf[0] == '\0' ? nullptr : buf;
}

int EVP_read_pw_string(char *buf, int length, const char *prompt, int verify) {
  return EVP_read_pw_string_min(buf, 0, length, prompt, verify);
}

int EVP_read_pw_string_min(char *buf, int min, int len, const char *prompt, int verify) {
  // The answer and its NUL must fit the caller's buffer.
  if (len < 1) return -1;
  if (prompt == nullptr) prompt = EVP_get_pw_prompt();
  UI *ui = UI_new();
  if (ui == nullptr) return -1;
  // One byte is held back for the NUL and the result is capped so that verify_buf can hold it too:
  // len 80 gives 79, len 10000 gives 8191.
  const int max = len - 1 < kMaxPassword ? len - 1 : kMaxPassword;
  char verify_buf[kMaxPassword + 1];
  int ret = -1;
  if (UI_add_input_string(ui, prompt, 0, buf, min, max) >= 0 &&
      (!verify || UI_add_verify_string(ui, prompt, 0, verify_buf, min, max, buf) >= 0))
    ret = UI_process(ui);
  KORVANE_cleanse(verify_buf, sizeof(verify_buf));
  UI_free(ui);
  return ret;
}

int EVP_BytesToKey(const EVP_CIPHER *type, const EVP_MD *md, const unsigned char *salt,
                   const unsigned char *data, int datal, int count, unsigned char *key, unsigned char *iv) {
  const int nkey_total = EVP_CIPHER_get_key_length(type);
  const int niv_total = EVP_CIPHER_get_iv_length(type);
  if (nkey_total > EVP_MAX_KEY_LENGTH) KRVN_die("assertion failed: nkey <= EVP_MAX_KEY_LENGTH");
  // A negative length would turn into a huge size_t in the cast below.
  if (niv_total < 0 || niv_total > EVP_MAX_IV_LENGTH)
    KRVN_die("assertion failed: niv >= 0 && niv <= EVP_MAX_IV_LENGTH");
  // Without data this is just a query for the key length; key and iv stay untouched.
  if (data == nullptr) return nkey_total;
  EVP_MD_CTX *c = EVP_MD_CTX_new();
  if (c == nullptr) return 0;
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int dlen = 0;
  size_t nkey = static_cast<size_t>(nkey_total), niv = static_cast<size_t>(niv_total);
  const uint32_t rounds = static_cast<uint32_t>(count);
  int ret = 0;
  for (bool first = true;; first = false) {
    // Each block hashes the previous block, then data, then the salt if given, of which exactly 8
    // bytes are read. The first pass skips d, which holds nothing yet.
    if (!EVP_DigestInit_ex(c, md, nullptr) || (!first && !EVP_DigestUpdate(c, d, dlen)) ||
        !EVP_DigestUpdate(c, data, static_cast<size_t>(datal)) ||
        (salt != nullptr && !EVP_DigestUpdate(c, salt, kSaltLength)) || !EVP_DigestFinal_ex(c, d, &dlen))
      goto done;
    // The hash above was round one, so count 3 adds two more; 0 and 1 both add none.
    for (uint32_t i = 1; i < rounds; ++i) {
      if (!EVP_DigestInit_ex(c, md, nullptr) || !EVP_DigestUpdate(c, d, dlen) || !EVP_DigestFinal_ex(c, d, &dlen))
        goto done;
    }
    // An empty digest output would never finish the key.
    if (dlen == 0) goto done;
    size_t at = 0;
    // A null key still uses up its bytes, so the IV comes out the same whether or not the key is
    // wanted. With a 20-byte digest, a 32-byte key and a 16-byte IV, block one gives 20 key bytes,
    // block two 12 key and 8 IV bytes, block three the last 8.
    for (; nkey > 0 && at < dlen; --nkey, ++at) {
      if (key != nullptr) *key++ = d[at];
    }
    for (; niv > 0 && at < dlen; --niv, ++at) {
      if (iv != nullptr) *iv++ = d[at];
    }
    if (nkey == 0 && niv == 0) break;
  }
  ret = nkey_total;
done:
  // Success and failure both leave through here, since d still holds derived bytes that must be
  // wiped.
  EVP_MD_CTX_free(c);
  KORVANE_cleanse(d, sizeof(d));
  return ret;
}

}  // extern "C"
