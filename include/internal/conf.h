// What the configuration parser, its public calls, the configuration
// modules and the initialisation share: the value store of a CONF, the
// initialisation settings record, and the configuration stage.
#ifndef QUORIX_INTERNAL_CONF_H
#define QUORIX_INTERNAL_CONF_H

#include <cstddef>
#include <cstdint>

// The typed value hash forwards through the bridge inside the toolkit.
#include "include/internal/lhash.h"
#include "include/korvane/conf.h"

// Made with the C library's allocator, so a program can fill one before
// the toolkit's allocation wrappers are set up.
struct korvane_init_settings_st {
  char *filename;
  char *appname;
  uint32_t flags;
};

// The flags of configuration at initialisation: ignore return codes and a
// missing file, and fall back to the section "korvane_conf".
constexpr uint32_t kConfDefaultFlags =
    CONF_MFLAGS_IGNORE_RETURN_CODES | CONF_MFLAGS_IGNORE_MISSING_FILE | CONF_MFLAGS_DEFAULT_SECTION;

extern "C" {

// ---- the value store ----
int _CONF_new_data(CONF *conf);
void _CONF_free_data(CONF *conf);
// The section must not exist yet.
CONF_VALUE *_CONF_new_section(CONF *conf, const char *section);
CONF_VALUE *_CONF_get_section(const CONF *conf, const char *section);
KORVANE_STACK_OF(CONF_VALUE) *_CONF_get_section_values(const CONF *conf, const char *section);
// Takes the record; its section becomes the section entry's text.
int _CONF_add_string(CONF *conf, CONF_VALUE *section, CONF_VALUE *value);
// With fallbacks: the section "ENV" to the environment, then "default".
char *_CONF_get_string(const CONF *conf, const char *section, const char *name);
// NCONF_get_number_e with nothing left on the error queue; 0 on failure.
long _CONF_get_number(const CONF *conf, const char *section, const char *name);

// ---- the configuration stage of initialisation ----
// Loads the configuration once per opener (the default file when settings
// is null); the result of loading it.
int krvn_config_int(const KORVANE_INIT_SETTINGS *settings);
void krvn_no_config_int(void);
void krvn_config_modules_free(void);

// ---- the stored TLS command lists of "ssl_conf" ----
struct ssl_conf_cmd_st;
void krvn_config_add_ssl_module(void);
int conf_ssl_name_find(const char *name, size_t *idx);
const struct ssl_conf_cmd_st *conf_ssl_get(size_t idx, const char **name, size_t *cnt);
void conf_ssl_get_cmd(const struct ssl_conf_cmd_st *cmd, size_t idx, char **cmdstr, char **arg);
}

#endif
