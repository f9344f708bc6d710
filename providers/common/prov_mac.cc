// The MAC holder of algorithm contexts.
#include "providers/common/prov_mac.h"

#include "include/korvane/core_names.h"

namespace {

// A name the array may give: absent leaves *name alone; a record that is
// not text fails.
bool take_name(const KRVN_PARAM params[], const char *key, const char **name) {
  // No text is copied: *name ends up pointing into the record's data, so the array must stay alive
  // until the name has been used.
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return true;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return false;
  *name = static_cast<const char *>(p->data);
  return true;
}

}  // namespace

extern "C" {

int krvn_prov_set_macctx(EVP_MAC_CTX *macctx, const KRVN_PARAM params[], const char *ciphername,
                         const char *mdname, const char *engine, const char *properties, const unsigned char *key,
                         size_t keylen) {
  // A name passed as an argument wins, and its record is then not looked at; a record of the wrong
  // type fails the call only where the argument is null.
  if (params != nullptr) {
    if ((mdname == nullptr && !take_name(params, KRVN_MAC_PARAM_DIGEST, &mdname)) ||
        (ciphername == nullptr && !take_name(params, KRVN_MAC_PARAM_CIPHER, &ciphername)) ||
        (engine == nullptr && !take_name(params, KRVN_MAC_PARAM_ENGINE, &engine)))
      return 0;
  }
  // Room for the most that can be written: digest, cipher, properties, engine, key and the end
  // record make 6. Another optional record needs a larger array.
  KRVN_PARAM mac_params[6];
  KRVN_PARAM *mp = mac_params;
  if (mdname != nullptr) *mp++ = KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, const_cast<char *>(mdname), 0);
  if (ciphername != nullptr)
    *mp++ = KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_CIPHER, const_cast<char *>(ciphername), 0);
  if (properties != nullptr)
    *mp++ = KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_PROPERTIES, const_cast<char *>(properties), 0);
  if (engine != nullptr) *mp++ = KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_ENGINE, const_cast<char *>(engine), 0);
  if (key != nullptr)
    *mp++ = KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_KEY, const_cast<unsigned char *>(key), keylen);
  *mp = KRVN_PARAM_construct_end();
  return EVP_MAC_CTX_set_params(macctx, mac_params);
}

int krvn_prov_macctx_load_from_params(EVP_MAC_CTX **macctx, const KRVN_PARAM params[], const char *macname,
                                      const char *ciphername, const char *mdname, KRVN_LIB_CTX *libctx) {
  const char *properties = nullptr;
  if ((macname == nullptr && !take_name(params, KRVN_ALG_PARAM_MAC, &macname)) ||
      !take_name(params, KRVN_MAC_PARAM_PROPERTIES, &properties))
    return 0;
  if (macname != nullptr) {
    EVP_MAC *mac = EVP_MAC_fetch(libctx, macname, properties);
    // The old context goes whether or not the fetch worked, so a MAC name that cannot be fetched
    // leaves *macctx null.
    EVP_MAC_CTX_free(*macctx);
    *macctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    EVP_MAC_free(mac);
    if (*macctx == nullptr) return 0;
  }
  // Success does not promise a context: callers must test *macctx before using it.
  if (*macctx == nullptr) return 1;
  if (krvn_prov_set_macctx(*macctx, params, ciphername, mdname, nullptr, properties, nullptr, 0) != 0) return 1;
  // Even a context the caller brought in is freed and nulled when its setup fails, so no
  // half-configured one stays behind.
  EVP_MAC_CTX_free(*macctx);
  *macctx = nullptr;
  return 0;
}

}  // extern "C"
