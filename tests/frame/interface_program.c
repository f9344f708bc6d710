/* A program built against include/ and the system's SDK alone, calling the
 * library by the toolkit's names: direct slots, variable-argument forms, a
 * record returned by value and a macro form. It exits with 0 when every
 * call gave what the toolkit gives, and names the first that did not. */
#include <string.h>

#include "program_session.h"

static int calls(void *unused) {
  (void)unused;
  char buf[64];
  if (!check(BIO_snprintf(buf, sizeof buf, "%d-%s", 42, "x") == 4 && strcmp(buf, "42-x") == 0,
             "BIO_snprintf"))
    return 0;

  int value = 7;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("n", &value), KRVN_PARAM_construct_end()};
  const KRVN_PARAM *n = KRVN_PARAM_locate_const(params, "n");
  int got = 0;
  if (!check(n != NULL && KRVN_PARAM_get_int(n, &got) && got == 7, "a parameter record by value"))
    return 0;

  ERR_clear_error();
  ERR_new();
  ERR_set_debug("tests/frame/interface_program", __LINE__, "calls");
  ERR_set_error(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, "%s %d", "detail", 5);
  const char *data = NULL;
  int flags = 0;
  uint32_t code = ERR_peek_error_data(&data, &flags);
  if (!check(ERR_GET_REASON(code) == ERR_R_PASSED_NULL_PARAMETER && data != NULL &&
                 strcmp(data, "detail 5") == 0,
             "ERR_set_error with variable arguments"))
    return 0;
  ERR_clear_error();

  char *copy = IQuorix->CRYPTO_strdup_line2846(IQuorix, "copied");
  if (!check(copy != NULL && strcmp(copy, "copied") == 0, "the macro form of CRYPTO_strdup")) return 0;
  CRYPTO_free(copy, "tests/frame/interface_program", __LINE__);

  BIGNUM *a = BN_new();
  int ok = check(a != NULL && BN_set_word(a, 255) && BN_num_bits(a) == 8, "big numbers");
  BN_free(a);
  return ok;
}

int main(void) { return with_library(calls, NULL) ? 0 : 1; }
