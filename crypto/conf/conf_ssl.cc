// The configuration module "ssl_conf": named lists of TLS configuration
// commands, kept for the TLS library to apply to its contexts by name.
#include <cstring>

#include "include/internal/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

// Keeps a table of named command lists built from a configuration. ssl_module_init reads a section
// whose entries each pair a list name with the section holding its commands, and load_list copies
// that section's lines. The table owns its strings, so it does not lean on the CONF afterwards.
// Readers find an index by name, then fetch the list and its commands; what they get stays valid
// until the module is freed or initialised again.
struct ssl_conf_cmd_st {
  char *cmd;
  char *arg;
};

namespace {

struct ssl_conf_name {
  char *name;
  ssl_conf_cmd_st *cmds;
  size_t cmd_count;
};

}  // namespace

KRVN_GLOBAL(static, ssl_conf_name *, ssl_names, nullptr);
KRVN_GLOBAL(static, size_t, ssl_names_count, 0);

namespace {

// Also undoes a half-built table: entries start zeroed, so a list that was never reached has null
// cmds and is passed over.
void ssl_module_free(CONF_IMODULE *) {
  ssl_conf_name *names = KRVN_G(ssl_names);
  for (size_t i = 0; names != nullptr && i < KRVN_G(ssl_names_count); i++) {
    KRVN_free(names[i].name);
    for (size_t j = 0; names[i].cmds != nullptr && j < names[i].cmd_count; j++) {
      KRVN_free(names[i].cmds[j].cmd);
      KRVN_free(names[i].cmds[j].arg);
    }
    KRVN_free(names[i].cmds);
  }
  KRVN_free(names);
  KRVN_G(ssl_names) = nullptr;
  KRVN_G(ssl_names_count) = 0;
}

// One named list from its command section; 0 after recording why.
int load_list(const CONF *cnf, const CONF_VALUE *sect, ssl_conf_name *out) {
  KORVANE_STACK_OF(CONF_VALUE) *cmds = NCONF_get_section(cnf, sect->value);
  if (sk_CONF_VALUE_num(cmds) <= 0) {
    // A missing section and an empty one both end here; only the reason code tells them apart.
    ERR_raise_data(ERR_LIB_CONF,
                   cmds == nullptr ? CONF_R_SSL_COMMAND_SECTION_NOT_FOUND : CONF_R_SSL_COMMAND_SECTION_EMPTY,
                   "name=%s, value=%s", sect->name, sect->value);
    return 0;
  }
  out->name = KRVN_strdup(sect->name);
  if (out->name == nullptr) return 0;
  const size_t cnt = static_cast<size_t>(sk_CONF_VALUE_num(cmds));
  out->cmds = static_cast<ssl_conf_cmd_st *>(KRVN_zalloc(cnt * sizeof(ssl_conf_cmd_st)));
  if (out->cmds == nullptr) return 0;
  // Set before the strings are copied, so that ssl_module_free reaches those already made if a
  // later copy fails.
  out->cmd_count = cnt;
  for (size_t j = 0; j < cnt; j++) {
    const CONF_VALUE *line = sk_CONF_VALUE_value(cmds, static_cast<int>(j));
    // A prefix before the first "." keeps lines of one command apart.
    const char *dot = std::strchr(line->name, '.');
    // Only the first dot counts: "1.Options" gives Options, and "a.b.c" gives b.c.
    out->cmds[j].cmd = KRVN_strdup(dot != nullptr ? dot + 1 : line->name);
    out->cmds[j].arg = KRVN_strdup(line->value);
    if (out->cmds[j].cmd == nullptr || out->cmds[j].arg == nullptr) return 0;
  }
  return 1;
}

int ssl_module_init(CONF_IMODULE *md, const CONF *cnf) {
  const char *section = CONF_imodule_get_value(md);
  KORVANE_STACK_OF(CONF_VALUE) *lists = NCONF_get_section(cnf, section);
  if (sk_CONF_VALUE_num(lists) <= 0) {
    ERR_raise_data(ERR_LIB_CONF, lists == nullptr ? CONF_R_SSL_SECTION_NOT_FOUND : CONF_R_SSL_SECTION_EMPTY,
                   "section=%s", section);
    return 0;
  }
  // The previous lists go only after the new section is known to have entries. A failure before
  // this point keeps them, a later one leaves no lists at all.
  ssl_module_free(md);
  const size_t cnt = static_cast<size_t>(sk_CONF_VALUE_num(lists));
  KRVN_G(ssl_names) = static_cast<ssl_conf_name *>(KRVN_zalloc(cnt * sizeof(ssl_conf_name)));
  if (KRVN_G(ssl_names) == nullptr) return 0;
  KRVN_G(ssl_names_count) = cnt;
  for (size_t i = 0; i < cnt; i++) {
    if (load_list(cnf, sk_CONF_VALUE_value(lists, static_cast<int>(i)), &KRVN_G(ssl_names)[i]) == 0) {
      ssl_module_free(md);
      return 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" {

void krvn_config_add_ssl_module(void) { CONF_module_add("ssl_conf", ssl_module_init, ssl_module_free); }

int conf_ssl_name_find(const char *name, size_t *idx) {
  if (name == nullptr) return 0;
  for (size_t i = 0; i < KRVN_G(ssl_names_count); i++) {
    // Where two lists share a name the first wins. *idx is written only on a match.
    if (std::strcmp(KRVN_G(ssl_names)[i].name, name) == 0) {
      *idx = i;
      return 1;
    }
  }
  return 0;
}

// idx must come from a successful conf_ssl_name_find on the present table. The array returned
// still belongs to the table.
const ssl_conf_cmd_st *conf_ssl_get(size_t idx, const char **name, size_t *cnt) {
  const ssl_conf_name &n = KRVN_G(ssl_names)[idx];
  *name = n.name;
  *cnt = n.cmd_count;
  return n.cmds;
}

// idx must be below the count conf_ssl_get gave. The strings are lent, not copied, so the caller
// must not free them.
void conf_ssl_get_cmd(const ssl_conf_cmd_st *cmd, size_t idx, char **cmdstr, char **arg) {
  *cmdstr = cmd[idx].cmd;
  *arg = cmd[idx].arg;
}

}  // extern "C"
