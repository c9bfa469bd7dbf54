#pragma once

#include "../plugin.h"

static const CLAP_CONSTEXPR char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

#ifdef __cplusplus
extern "C" {
#endif

enum {
   /* The file descriptor is ready for reading. */
   CLAP_POSIX_FD_READ = 1 << 0,

   /* ... for writing. */
   CLAP_POSIX_FD_WRITE = 1 << 1,

   /* ... has an error condition. */
   CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
   /* flags: the CLAP_POSIX_FD_* conditions that occurred. [main-thread] */
   void(CLAP_ABI *on_fd)(const clap_plugin_t *plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
   /* flags: the CLAP_POSIX_FD_* conditions to watch. [main-thread] */
   bool(CLAP_ABI *register_fd)(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags);

   /* [main-thread] */
   bool(CLAP_ABI *modify_fd)(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags);

   /* [main-thread] */
   bool(CLAP_ABI *unregister_fd)(const clap_host_t *host, int fd);
} clap_host_posix_fd_support_t;

#ifdef __cplusplus
}
#endif
