// The configuration file parser and the two built-in methods that share it:
// the default one and "WIN32", which differ only in their character classes.
// A file is read line by line into the object's value store; includes push
// the including input on a stack and read the included one first.
#include <cstdint>
#include <cstring>

#include "crypto/conf/conf_scan.h"
#include "include/internal/conf.h"
#include "include/internal/owned.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

using namespace krvn::conf;

// One read takes at most a line of this size, its end included.
constexpr uint32_t kReadSize = 512;
// Included files nest at most this deep, so a file that includes itself
// fails instead of opening files until none are left.
constexpr int kMaxIncludeDepth = 32;

// ---- includes ----

// A volume name ("Name:rest") makes a path absolute, as a leading "/" does.
bool is_absolute(const char *path) {
  if (path[0] == '/') return true;
  const char *colon = std::strchr(path, ':');
  return colon != nullptr && std::memchr(path, '/', static_cast<size_t>(colon - path)) == nullptr;
}

// dir and path as one name; a directory ending in ":" or "/" needs no
// separator. Null when memory runs out.
char *join_path(const char *dir, const char *path) {
  const size_t dlen = std::strlen(dir);
  const bool sep = dlen > 0 && dir[dlen - 1] != '/' && dir[dlen - 1] != ':';
  const size_t plen = std::strlen(path);
  auto *out = static_cast<char *>(KRVN_malloc(dlen + (sep ? 1 : 0) + plen + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, dir, dlen);
  if (sep) out[dlen] = '/';
  std::memcpy(out + dlen + (sep ? 1 : 0), path, plen + 1);
  return out;
}

bool has_conf_suffix(const char *name) {
  const size_t n = std::strlen(name);
  return (n > 5 && KORVANE_strcasecmp(name + n - 5, ".conf") == 0) ||
         (n > 4 && KORVANE_strcasecmp(name + n - 4, ".cnf") == 0);
}

// The directory being included and its listing.
struct DirInclude {
  KORVANE_DIR_CTX *ctx = nullptr;
  char *path = nullptr;

  void end() {
    if (ctx != nullptr) KORVANE_DIR_end(&ctx);
    ctx = nullptr;
    KRVN_free(path);
    path = nullptr;
  }
};

// The next configuration file of the directory, opened; null (and the
// listing ended) when there is none.
BIO *get_next_file(DirInclude *dir) {
  while (const char *name = KORVANE_DIR_read(&dir->ctx)) {
    if (!has_conf_suffix(name)) continue;
    char *file = join_path(dir->path, name);
    if (file == nullptr) break;
    BIO *bio = BIO_new_file(file, "r");
    KRVN_free(file);
    if (bio != nullptr) return bio;
  }
  dir->end();
  return nullptr;
}

// The input an include names, or null when it yields none (a missing file
// leaves its error on the queue). Takes `path`.
BIO *process_include(char *path, DirInclude *dir) {
  struct rt_stat st;
  if (rt_stat(path, &st) < 0) {
    ERR_raise_data(ERR_LIB_SYS, rt_get_errno(), "calling stat(%s)", path);
    KRVN_free(path);
    return nullptr;
  }
  if ((st.mode & RT_S_IFMT) == RT_S_IFDIR) {
    if (dir->path != nullptr) {
      ERR_raise_data(ERR_LIB_CONF, CONF_R_RECURSIVE_DIRECTORY_INCLUDE, "%s", path);
      KRVN_free(path);
      return nullptr;
    }
    dir->path = path;
    return get_next_file(dir);
  }
  BIO *next = BIO_new_file(path, "r");
  KRVN_free(path);
  return next;
}

// ---- pragmas ----

int parsebool(const char *pval, int32_t *flag) {
  if (KORVANE_strcasecmp(pval, "on") == 0 || KORVANE_strcasecmp(pval, "true") == 0) {
    *flag = 1;
  } else if (KORVANE_strcasecmp(pval, "off") == 0 || KORVANE_strcasecmp(pval, "false") == 0) {
    *flag = 0;
  } else {
    ERR_raise(ERR_LIB_CONF, CONF_R_INVALID_PRAGMA);
    return 0;
  }
  return 1;
}

// "keyword:argument" after ".pragma"; 0 after recording why.
int apply_pragma(CONF *conf, char *p) {
  char *colon = std::strchr(p, ':');
  if (colon == nullptr || colon == p || colon[1] == '\0') {
    ERR_raise(ERR_LIB_CONF, CONF_R_INVALID_PRAGMA);
    return 0;
  }
  *colon = '\0';
  trim_ws(conf, p);
  char *arg = colon + 1;
  while (is(conf, *arg, kWs)) arg++;
  if (std::strcmp(p, "dollarid") == 0) return parsebool(arg, &conf->flag_dollarid);
  if (std::strcmp(p, "abspath") == 0) return parsebool(arg, &conf->flag_abspath);
  if (std::strcmp(p, "includedir") == 0) {
    char *copy = KRVN_strdup(arg);
    if (copy == nullptr) return 0;
    KRVN_free(conf->includedir);
    conf->includedir = copy;
  }
  return 1;
}

// Whether the name at `name` (scanned up to `after`, blanks skipped to `p`)
// is the directive `word` rather than an assignment.
bool is_directive(const char *name, const char *p, const char *word) {
  const size_t n = std::strlen(word);
  return std::strncmp(name, word, n) == 0 && (p != name + n || *p == '=');
}

// ---- loading ----

KRVN_DEFINE_STACK_OF(BIO)

// What one load keeps while it reads.
struct Loader {
  CONF *conf;
  BIO *in;  // the current input; the caller's own is never closed here
  BIO *caller;
  KORVANE_STACK_OF(BIO) *outer = nullptr;  // the inputs that included the current one
  DirInclude dir;
  char *section = nullptr;
  CONF_VALUE *sv = nullptr;  // the current section's entry

  ~Loader() {
    while (sk_BIO_num(outer) > 0) {
      BIO_vfree(in);
      in = sk_BIO_pop(outer);
    }
    sk_BIO_free(outer);
    if (in != caller) BIO_vfree(in);
    dir.end();
    KRVN_free(section);
  }

  // The entry of `name`, made when absent; null after recording why.
  CONF_VALUE *section_entry(const char *name) {
    CONF_VALUE *v = _CONF_get_section(conf, name);
    if (v == nullptr) v = _CONF_new_section(conf, name);
    if (v == nullptr) ERR_raise(ERR_LIB_CONF, CONF_R_UNABLE_TO_CREATE_NEW_SECTION);
    return v;
  }

  // At the end of the current input: the next one to read, or false when
  // the caller's input has ended.
  bool next_input() {
    if (dir.path != nullptr) {
      if (BIO *next = get_next_file(&dir)) {
        BIO_vfree(in);
        in = next;
        return true;
      }
    }
    if (sk_BIO_num(outer) <= 0) return false;
    BIO_vfree(in);
    in = sk_BIO_pop(outer);
    return true;
  }

  int section_header(char *s);
  int include(char *p, const char *psection);
  int line(char *buf);
};

int Loader::section_header(char *s) {
  char *start = eat_ws(conf, s + 1);
  char *ss = start;
  char *end;
  for (;;) {
    end = eat_name(conf, ss);
    char *p = eat_ws(conf, end);
    if (*p == ']') break;
    if (*p == '\0' || p == ss) {
      ERR_raise(ERR_LIB_CONF, CONF_R_MISSING_CLOSE_SQUARE_BRACKET);
      return 0;
    }
    ss = p;
  }
  *end = '\0';
  if (str_copy(conf, nullptr, &section, start) == 0) return 0;
  sv = section_entry(section);
  return sv != nullptr;
}

int Loader::include(char *p, const char *psection) {
  const char *include_dir = krvn_safe_getenv("KORVANE_CONF_INCLUDE");
  if (include_dir == nullptr) include_dir = conf->includedir;
  char *path = nullptr;
  if (str_copy(conf, psection, &path, p) == 0) return 0;
  if (include_dir != nullptr && !is_absolute(path)) {
    char *joined = join_path(include_dir, path);
    KRVN_free(path);
    if (joined == nullptr) return 0;
    path = joined;
  }
  if (conf->flag_abspath != 0 && !is_absolute(path)) {
    ERR_raise(ERR_LIB_CONF, CONF_R_RELATIVE_PATH);
    KRVN_free(path);
    return 0;
  }
  if (sk_BIO_num(outer) >= kMaxIncludeDepth) {
    ERR_raise_data(ERR_LIB_CONF, CONF_R_RECURSIVE_DIRECTORY_INCLUDE, "%s", path);
    KRVN_free(path);
    return 0;
  }
  BIO *next = process_include(path, &dir);
  if (next == nullptr) return 1;
  if (outer == nullptr) outer = sk_BIO_new_null();
  if (outer == nullptr || sk_BIO_push(outer, in) == 0) {
    BIO_vfree(next);
    ERR_raise(ERR_LIB_CONF, ERR_R_CRYPTO_LIB);
    return 0;
  }
  in = next;
  return 1;
}

// One complete logical line; 0 after recording why the load fails.
int Loader::line(char *buf) {
  clear_comments(conf, buf);
  char *s = eat_ws(conf, buf);
  if (is(conf, *s, kEof)) return 1;
  if (*s == '[') return section_header(s);

  char *pname = s;
  const char *psection = section;
  char *end = eat_name(conf, s);
  if (end[0] == ':' && end[1] == ':') {
    *end = '\0';
    psection = pname;
    pname = end + 2;
    end = eat_name(conf, pname);
  }
  char *p = eat_ws(conf, end);

  const bool pragma = is_directive(pname, p, ".pragma");
  if (pragma || is_directive(pname, p, ".include")) {
    if (*p == '=') p = eat_ws(conf, p + 1);
    trim_ws(conf, p);
    return pragma ? apply_pragma(conf, p) : include(p, psection);
  }
  if (*p != '=') {
    ERR_raise_data(ERR_LIB_CONF, CONF_R_MISSING_EQUAL_SIGN, "HERE-->%s", p);
    return 0;
  }
  *end = '\0';
  char *start = eat_ws(conf, p + 1);
  trim_ws(conf, start);

  auto *v = static_cast<CONF_VALUE *>(KRVN_zalloc(sizeof(CONF_VALUE)));
  if (v == nullptr) return 0;
  v->name = KRVN_strdup(pname);
  CONF_VALUE *tv = nullptr;
  bool ok = v->name != nullptr && str_copy(conf, psection, &v->value, start) != 0;
  if (ok) {
    tv = std::strcmp(psection, section) == 0 ? sv : section_entry(psection);
    ok = tv != nullptr;
  }
  if (ok && _CONF_add_string(conf, tv, v) == 0) {
    ERR_raise(ERR_LIB_CONF, ERR_R_CONF_LIB);
    ok = false;
  }
  if (!ok) {
    KRVN_free(v->name);
    KRVN_free(v->value);
    KRVN_free(v);
    return 0;
  }
  return 1;
}

int def_load_bio(CONF *conf, BIO *in, long *line) {
  const bool made_store = conf->data == nullptr;
  long eline = 0;
  int ok = 0;
  {
    Loader ld{conf, in, in, nullptr, {}, nullptr, nullptr};
    krvn::Owned<BUF_MEM, BUF_MEM_free> buff(BUF_MEM_new());
    ld.section = KRVN_strdup("default");
    if (buff.get() == nullptr) {
      ERR_raise(ERR_LIB_CONF, ERR_R_BUF_LIB);
    } else if (ld.section != nullptr && _CONF_new_data(conf) == 0) {
      ERR_raise(ERR_LIB_CONF, ERR_R_CONF_LIB);
    } else if (ld.section != nullptr && (ld.sv = ld.section_entry(ld.section)) != nullptr) {
      ok = 1;
    }

    size_t bufnum = 0;
    bool again = false;
    bool first = true;
    while (ok) {
      if (BUF_MEM_grow(buff.get(), static_cast<uint32_t>(bufnum + kReadSize)) == 0) {
        ERR_raise(ERR_LIB_CONF, ERR_R_BUF_LIB);
        ok = 0;
        break;
      }
      char *p = buff.get()->data + bufnum;
      size_t i;
      for (;;) {
        *p = '\0';
        if (BIO_gets(ld.in, p, static_cast<int>(kReadSize - 1)) < 0) {
          ok = 0;
          break;
        }
        p[kReadSize - 1] = '\0';
        i = std::strlen(p);
        if (first) {
          first = false;
          if (i >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(p, p + 3, i - 2);
            i -= 3;
          }
        }
        if (i != 0 || again) break;
        if (!ld.next_input()) goto done;
      }
      if (!ok) break;

      const size_t got = i;
      again = false;
      while (i > 0 && (p[i - 1] == '\r' || p[i - 1] == '\n')) i--;
      if (got != 0 && i == got) {
        again = true;  // a longer line, or the input's last one
      } else {
        p[i] = '\0';
        eline++;
      }
      bufnum += i;
      char *data = buff.get()->data;
      if (!again && bufnum >= 1 && is(conf, data[bufnum - 1], kEsc) &&
          (bufnum == 1 || !is(conf, data[bufnum - 2], kEsc))) {
        bufnum--;
        again = true;
      }
      if (again) continue;
      data[bufnum] = '\0';
      bufnum = 0;
      if (ld.line(data) == 0) ok = 0;
    }
  done:;
  }
  if (ok) return 1;

  if (line != nullptr) *line = eline;
  char btmp[24];
  BIO_snprintf(btmp, sizeof(btmp), "%ld", eline);
  ERR_add_error_data(2, "line ", btmp);
  if (made_store) _CONF_free_data(conf);
  return 0;
}

int def_load(CONF *conf, const char *name, long *line) {
  BIO *in = BIO_new_file(name, "rb");
  if (in == nullptr) {
    if (ERR_GET_REASON(ERR_peek_last_error()) == BIO_R_NO_SUCH_FILE)
      ERR_raise(ERR_LIB_CONF, CONF_R_NO_SUCH_FILE);
    else
      ERR_raise(ERR_LIB_CONF, ERR_R_SYS_LIB);
    return 0;
  }
  const int ret = def_load_bio(conf, in, line);
  BIO_free(in);
  return ret;
}

// ---- the method tables ----

int def_init(CONF *conf, CONF_METHOD *meth, const ClassTable &classes) {
  if (conf == nullptr) return 0;
  conf->meth = meth;
  conf->meth_data = classes.c;
  conf->data = nullptr;
  conf->flag_dollarid = 0;
  conf->flag_abspath = 0;
  conf->includedir = nullptr;
  conf->libctx = nullptr;
  return 1;
}

int def_init_default(CONF *conf);
int def_init_win32(CONF *conf);

CONF *def_create(CONF_METHOD *meth) {
  auto *conf = static_cast<CONF *>(KRVN_malloc(sizeof(CONF)));
  if (conf != nullptr && krvn_call(meth->init, conf) == 0) {
    KRVN_free(conf);
    conf = nullptr;
  }
  return conf;
}

int def_destroy_data(CONF *conf) {
  if (conf == nullptr) return 0;
  _CONF_free_data(conf);
  return 1;
}

int def_destroy(CONF *conf) {
  if (def_destroy_data(conf) == 0) return 0;
  KRVN_free(conf);
  return 1;
}

int def_dump(const CONF *conf, BIO *out) {
  KORVANE_LH_doall_arg(
      reinterpret_cast<KORVANE_LHASH *>(conf->data),
      [](void *item, void *bio) {
        auto *v = static_cast<CONF_VALUE *>(item);
        if (v->name != nullptr)
          BIO_printf(static_cast<BIO *>(bio), "[%s] %s=%s\n", v->section, v->name, v->value);
        else
          BIO_printf(static_cast<BIO *>(bio), "[[%s]]\n", v->section);
      },
      out);
  return 1;
}

int def_is_number(const CONF *conf, char c) { return is(conf, c, kNumber) ? 1 : 0; }
int def_to_int(const CONF *, char c) { return static_cast<int>(c) - '0'; }

// The application may read these tables but never writes them.
constexpr CONF_METHOD kDefaultMethod = {
    "Korvane default", def_create,   def_init_default, def_destroy, def_destroy_data,
    def_load_bio,      def_dump,     def_is_number,    def_to_int,  def_load,
};
constexpr CONF_METHOD kWin32Method = {
    "WIN32",      def_create, def_init_win32, def_destroy, def_destroy_data,
    def_load_bio, def_dump,   def_is_number,  def_to_int,  def_load,
};

int def_init_default(CONF *conf) {
  return def_init(conf, const_cast<CONF_METHOD *>(&kDefaultMethod), kDefaultClasses);
}
int def_init_win32(CONF *conf) {
  return def_init(conf, const_cast<CONF_METHOD *>(&kWin32Method), kWin32Classes);
}

}  // namespace

extern "C" {

CONF_METHOD *NCONF_default(void) { return const_cast<CONF_METHOD *>(&kDefaultMethod); }
CONF_METHOD *NCONF_WIN32(void) { return const_cast<CONF_METHOD *>(&kWin32Method); }

}  // extern "C"
