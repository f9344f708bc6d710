/* String, hexadecimal and calendar utilities of the toolkit core: copies
 * that record the caller's file and line, bounded copies that always
 * terminate, ASCII case-insensitive comparison, strict number parsing,
 * bytes to and from hexadecimal text, and UTC calendar arithmetic. */
#ifndef KORVANE_CRYPTO_STR_H
#define KORVANE_CRYPTO_STR_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- allocated copies ---- */
char *CRYPTO_strdup(const char *str, const char *file, int line);
char *CRYPTO_strndup(const char *str, size_t s, const char *file, int line);
void *CRYPTO_memdup(const void *data, size_t siz, const char *file, int line);

#ifndef KRVN_FILE
#define KRVN_FILE __FILE__
#endif
#define KRVN_strdup(str) CRYPTO_strdup((str), KRVN_FILE, __LINE__)
#define KRVN_strndup(str, n) CRYPTO_strndup((str), (n), KRVN_FILE, __LINE__)
#define KRVN_memdup(data, n) CRYPTO_memdup((data), (n), KRVN_FILE, __LINE__)

/* ---- bounded texts ---- */
size_t KORVANE_strnlen(const char *str, size_t maxlen);
/* Both return the length of the text they tried to make: a result of size
 * or more means the copy was cut short. */
size_t KORVANE_strlcpy(char *dst, const char *src, size_t size);
size_t KORVANE_strlcat(char *dst, const char *src, size_t size);

/* ASCII only, whatever the C locale says. */
int KORVANE_strcasecmp(const char *s1, const char *s2);
int KORVANE_strncasecmp(const char *s1, const char *s2, size_t n);

/* 1 with *num set when the text is an unsigned number that fits 32 bits
 * (no minus sign; without endptr nothing may follow it), else 0. */
int KORVANE_strtoul(const char *str, char **endptr, int base, unsigned long *num);

/* ---- hexadecimal ---- */
int KORVANE_hexchar2int(int c);
/* A separator of 0 means none. */
int KORVANE_hexstr2buf_ex(unsigned char *buf, size_t buf_n, size_t *buflen, const char *str,
                          const char sep);
unsigned char *KORVANE_hexstr2buf(const char *str, long *buflen);
int KORVANE_buf2hexstr_ex(char *str, size_t str_n, size_t *strlength, const unsigned char *buf,
                          size_t buflen, const char sep);
char *KORVANE_buf2hexstr(const unsigned char *buf, long buflen);

/* ---- UTC calendar ----
 * The arithmetic reads and writes only seconds, minutes, hours, day of
 * month, month and year of a record, and keeps years within 1900..9999. */
struct tm *KORVANE_gmtime(const time_t *timer, struct tm *result);
int KORVANE_gmtime_adj(struct tm *tm, int offset_day, long offset_sec);
int KORVANE_gmtime_diff(int *pday, int *psec, const struct tm *from, const struct tm *to);

/* ---- directory listing: not available on this platform ---- */
typedef struct KORVANE_dir_context_st KORVANE_DIR_CTX;
const char *KORVANE_DIR_read(KORVANE_DIR_CTX **ctx);
int KORVANE_DIR_end(KORVANE_DIR_CTX **ctx);

#ifdef __cplusplus
}
#endif

#endif
