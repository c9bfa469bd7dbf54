#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
   /* Fixed-size text fields holding names. */
   CLAP_NAME_SIZE = 256,

   /* Fixed-size text fields holding file paths or module paths. */
   CLAP_PATH_SIZE = 1024,
};

#ifdef __cplusplus
}
#endif
