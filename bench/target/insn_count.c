/* A qemu TCG plugin that counts the guest instructions a program executes:
 * every translated block adds its instruction count to one counter, inline,
 * each time it runs; the total is printed at exit as "insns N". Counts are
 * deterministic for the same binary and input, so the difference of two
 * runs that repeat an operation a different number of times is that many
 * operations' cost, free of start-up.
 *
 * With the argument blocks=FILE it also writes, at exit, one line per
 * translated block: its guest address, its instructions and how often it
 * ran, so that two runs' difference shows where an operation's count goes.
 *
 * qemu installs no header for its plugin interface; these are the few
 * entry points of its version-1 C interface that this plugin uses. */
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t plugin_id;
struct qemu_plugin_tb;

typedef struct {
  const char *target_name;
  struct {
    int min;
    int cur;
  } version;
  bool system_emulation;
  union {
    struct {
      int smp_vcpus;
      int max_vcpus;
    } system;
  };
} plugin_info;

enum plugin_op { PLUGIN_INLINE_ADD_U64 = 0 };

typedef void (*tb_trans_cb)(plugin_id id, struct qemu_plugin_tb *tb);
typedef void (*udata_cb)(plugin_id id, void *userdata);

extern void qemu_plugin_register_vcpu_tb_trans_cb(plugin_id id, tb_trans_cb cb);
extern size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
extern void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum plugin_op op, void *ptr,
                                                     uint64_t imm);
extern void qemu_plugin_register_atexit_cb(plugin_id id, udata_cb cb, void *userdata);
extern void qemu_plugin_outs(const char *string);
extern uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One counter for the whole process: the programs measured run one thread. */
static uint64_t insns;

/* The blocks of the profile, each counted where it was translated; a block
 * translated again gets a second record, which the reader adds up. */
struct block {
  uint64_t vaddr;
  uint64_t n_insns;
  uint64_t runs;
  struct block *next;
};
static struct block *blocks;
static const char *blocks_path;

static void on_translate(plugin_id id, struct qemu_plugin_tb *tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  qemu_plugin_register_vcpu_tb_exec_inline(tb, PLUGIN_INLINE_ADD_U64, &insns, n);
  if (blocks_path == NULL) return;
  struct block *b = calloc(1, sizeof *b);
  if (b == NULL) return;
  b->vaddr = qemu_plugin_tb_vaddr(tb);
  b->n_insns = n;
  b->next = blocks;
  blocks = b;
  qemu_plugin_register_vcpu_tb_exec_inline(tb, PLUGIN_INLINE_ADD_U64, &b->runs, 1);
}

static void write_blocks(void) {
  FILE *f = fopen(blocks_path, "w");
  if (f == NULL) return;
  for (const struct block *b = blocks; b != NULL; b = b->next)
    if (b->runs != 0) fprintf(f, "%" PRIx64 " %" PRIu64 " %" PRIu64 "\n", b->vaddr, b->n_insns, b->runs);
  fclose(f);
}

static void report(plugin_id id, void *userdata) {
  (void)id;
  (void)userdata;
  char line[64];
  snprintf(line, sizeof line, "insns %" PRIu64 "\n", insns);
  qemu_plugin_outs(line);
  if (blocks_path != NULL) write_blocks();
}

__attribute__((visibility("default"))) int qemu_plugin_install(plugin_id id, const plugin_info *info, int argc,
                                                               char **argv) {
  for (int i = 0; i < argc; ++i)
    if (strncmp(argv[i], "blocks=", 7) == 0) blocks_path = argv[i] + 7;
  if (info->version.min > qemu_plugin_version || info->version.cur < qemu_plugin_version) return -1;
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, report, NULL);
  return 0;
}
