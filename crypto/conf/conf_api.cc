// The value store of a configuration object: one hash of section entries
// and values, keyed by (section, name). A section entry (name null) keeps
// its values in definition order; they share its section text.
#include <cstring>

#include "include/internal/conf.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

uint32_t conf_value_hash(const CONF_VALUE *v) {
  const uint32_t name_hash = v->name != nullptr ? KORVANE_LH_strhash(v->name) : 0;
  return (KORVANE_LH_strhash(v->section) << 2) ^ name_hash;
}

int conf_value_cmp(const CONF_VALUE *a, const CONF_VALUE *b) {
  if (a->section != b->section) {
    const int i = std::strcmp(a->section, b->section);
    if (i != 0) return i;
  }
  if (a->name != nullptr && b->name != nullptr) return std::strcmp(a->name, b->name);
  if (a->name == b->name) return 0;
  return a->name == nullptr ? -1 : 1;
}

CONF_VALUE *lookup(const CONF *conf, const char *section, const char *name) {
  CONF_VALUE key;
  key.section = const_cast<char *>(section);
  key.name = const_cast<char *>(name);
  key.value = nullptr;
  return lh_CONF_VALUE_retrieve(conf->data, &key);
}

void free_value(CONF_VALUE *v) {
  KRVN_free(v->value);
  KRVN_free(v->name);
  KRVN_free(v);
}

KORVANE_STACK_OF(CONF_VALUE) *values_of(CONF_VALUE *section) {
  return reinterpret_cast<KORVANE_STACK_OF(CONF_VALUE) *>(section->value);
}

}  // namespace

extern "C" {

int _CONF_new_data(CONF *conf) {
  if (conf == nullptr) return 0;
  if (conf->data == nullptr) {
    conf->data = lh_CONF_VALUE_new(conf_value_hash, conf_value_cmp);
    if (conf->data == nullptr) return 0;
  }
  return 1;
}

void _CONF_free_data(CONF *conf) {
  if (conf == nullptr) return;
  KRVN_free(conf->includedir);
  conf->includedir = nullptr;
  if (conf->data == nullptr) return;

  // Deleting while walking must not shrink the table under the walk.
  lh_CONF_VALUE_set_down_load(conf->data, 0);
  KORVANE_LH_doall_arg(
      reinterpret_cast<KORVANE_LHASH *>(conf->data),
      [](void *item, void *hash) {
        auto *v = static_cast<CONF_VALUE *>(item);
        if (v->name != nullptr) KORVANE_LH_delete(static_cast<KORVANE_LHASH *>(hash), v);
      },
      conf->data);
  // Only section entries are left: each frees its values, last first.
  lh_CONF_VALUE_doall(conf->data, [](CONF_VALUE *section) {
    if (section->name != nullptr) return;
    KORVANE_STACK_OF(CONF_VALUE) *sk = values_of(section);
    for (int i = sk_CONF_VALUE_num(sk) - 1; i >= 0; i--) free_value(sk_CONF_VALUE_value(sk, i));
    sk_CONF_VALUE_free(sk);
    KRVN_free(section->section);
    KRVN_free(section);
  });
  lh_CONF_VALUE_free(conf->data);
  conf->data = nullptr;
}

CONF_VALUE *_CONF_new_section(CONF *conf, const char *section) {
  KORVANE_STACK_OF(CONF_VALUE) *sk = sk_CONF_VALUE_new_null();
  auto *v = static_cast<CONF_VALUE *>(KRVN_malloc(sizeof(CONF_VALUE)));
  char *name = KRVN_strdup(section);
  if (sk == nullptr || v == nullptr || name == nullptr) {
    sk_CONF_VALUE_free(sk);
    KRVN_free(v);
    KRVN_free(name);
    return nullptr;
  }
  v->section = name;
  v->name = nullptr;
  v->value = reinterpret_cast<char *>(sk);
  lh_CONF_VALUE_insert(conf->data, v);
  if (lh_CONF_VALUE_error(conf->data) > 0) {
    sk_CONF_VALUE_free(sk);
    KRVN_free(v);
    KRVN_free(name);
    return nullptr;
  }
  return v;
}

CONF_VALUE *_CONF_get_section(const CONF *conf, const char *section) {
  if (conf == nullptr || section == nullptr || conf->data == nullptr) return nullptr;
  return lookup(conf, section, nullptr);
}

KORVANE_STACK_OF(CONF_VALUE) *_CONF_get_section_values(const CONF *conf, const char *section) {
  CONF_VALUE *v = _CONF_get_section(conf, section);
  return v != nullptr ? values_of(v) : nullptr;
}

int _CONF_add_string(CONF *conf, CONF_VALUE *section, CONF_VALUE *value) {
  KORVANE_STACK_OF(CONF_VALUE) *sk = values_of(section);
  value->section = section->section;
  if (sk_CONF_VALUE_push(sk, value) == 0) return 0;
  CONF_VALUE *old = lh_CONF_VALUE_insert(conf->data, value);
  if (old != nullptr) {
    // The newest definition wins and stands last.
    sk_CONF_VALUE_delete_ptr(sk, old);
    free_value(old);
  } else if (lh_CONF_VALUE_error(conf->data) > 0) {
    sk_CONF_VALUE_pop(sk);
    return 0;
  }
  return 1;
}

char *_CONF_get_string(const CONF *conf, const char *section, const char *name) {
  if (name == nullptr) return nullptr;
  if (conf == nullptr) return krvn_safe_getenv(name);
  if (conf->data == nullptr) return nullptr;
  if (section != nullptr) {
    if (CONF_VALUE *v = lookup(conf, section, name)) return v->value;
    if (std::strcmp(section, "ENV") == 0)
      if (char *p = krvn_safe_getenv(name)) return p;
  }
  CONF_VALUE *v = lookup(conf, "default", name);
  return v != nullptr ? v->value : nullptr;
}

}  // extern "C"
