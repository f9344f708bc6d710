// The providers' digest holder: a digest named in a parameter array.
#include <gtest/gtest.h>

#include "evp_digest_support.h"
#include "providers/common/prov_digest.h"

namespace {

KRVN_PARAM text(const char *key, const char *value) {
  return KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

TEST(ProvDigest, LoadsFetchesCopiesAndResets) {
  // Both holders start zeroed, which means no digest and no engine.
  PROV_DIGEST pd{}, copy{};
  // A null parameter array is no error and leaves the holder empty.
  EXPECT_EQ(krvn_prov_digest_load_from_params(&pd, nullptr, nullptr), 1);
  EXPECT_EQ(krvn_prov_digest_md(&pd), nullptr);
  KRVN_PARAM params[3] = {text("digest", "SHA2-256"), text("properties", ""), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_prov_digest_load_from_params(&pd, params, nullptr), 1);
  ASSERT_NE(krvn_prov_digest_md(&pd), nullptr);
  // The name differs in spelling from the built-in record's, so the types are compared: both must
  // lead to the same digest.
  EXPECT_EQ(EVP_MD_get_type(krvn_prov_digest_md(&pd)), EVP_MD_get_type(EVP_sha256()));
  EXPECT_EQ(krvn_prov_digest_engine(&pd), nullptr);
  ASSERT_EQ(krvn_prov_digest_copy(&copy, &pd), 1);
  // The source is emptied before the copy is used, so a copy that only borrowed the digest would
  // show up below.
  krvn_prov_digest_reset(&pd);
  EXPECT_EQ(krvn_prov_digest_md(&pd), nullptr);
  // The copy holds its own reference.
  EXPECT_EQ(evptest::digest_hex(krvn_prov_digest_md(&copy), {'a', 'b', 'c'}, 32),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  krvn_prov_digest_reset(&copy);
}

TEST(ProvDigest, RefusedParameters) {
  PROV_DIGEST pd{};
  int not_text = 1;
  // An integer where text is expected fails the load.
  KRVN_PARAM wrong_type[2] = {KRVN_PARAM_construct_int("digest", &not_text), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_digest_load_from_params(&pd, wrong_type, nullptr), 0);
  // An engine no one has is refused.
  KRVN_PARAM engine[3] = {text("engine", "any"), text("digest", "SHA256"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_digest_load_from_params(&pd, engine, nullptr), 0);
  EXPECT_EQ(krvn_prov_digest_engine(&pd), nullptr);
  // A name no provider offers: the fetch's error stays.
  ERR_clear_error();
  KRVN_PARAM unknown[2] = {text("digest", "no such digest"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_digest_load_from_params(&pd, unknown, nullptr), 0);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  // The holder went through three failed loads, and it can still be reset.
  krvn_prov_digest_reset(&pd);
}

}  // namespace
