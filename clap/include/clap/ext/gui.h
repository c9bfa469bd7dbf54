#pragma once

#include "../plugin.h"

static const CLAP_CONSTEXPR char CLAP_EXT_GUI[] = "clap.gui";

/* Window systems an editor can be embedded into. */
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WIN32[] = "win32";
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_COCOA[] = "cocoa";
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_X11[] = "x11";
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WAYLAND[] = "wayland";

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long clap_xwnd;

/* A native window handle, read through the member named by api. */
typedef struct clap_window {
   const char *api; /* CLAP_WINDOW_API_* */
   union {
      void     *cocoa;
      void     *uikit;
      clap_xwnd x11;
      void     *win32;
      void     *ptr; /* for any other window system */
   };
} clap_window_t;

/* How the editor may be resized. */
typedef struct clap_gui_resize_hints {
   bool can_resize_horizontally;
   bool can_resize_vertically;

   /* Only meaningful when both directions can resize. */
   bool     preserve_aspect_ratio;
   uint32_t aspect_ratio_width;
   uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

/* Sizes are in physical pixels on every system except macOS, where they are in points. */
typedef struct clap_plugin_gui {
   /* [main-thread] */
   bool(CLAP_ABI *is_api_supported)(const clap_plugin_t *plugin, const char *api, bool is_floating);

   /* [main-thread] */
   bool(CLAP_ABI *get_preferred_api)(const clap_plugin_t *plugin,
                                     const char         **api,
                                     bool                *is_floating);

   /* Creates the editor's resources; an embedded editor then waits for set_parent. [main-thread] */
   bool(CLAP_ABI *create)(const clap_plugin_t *plugin, const char *api, bool is_floating);

   /* [main-thread] */
   void(CLAP_ABI *destroy)(const clap_plugin_t *plugin);

   /* Sets the content scale; false when the plug-in takes it from the system. [main-thread] */
   bool(CLAP_ABI *set_scale)(const clap_plugin_t *plugin, double scale);

   /* [main-thread] */
   bool(CLAP_ABI *get_size)(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height);

   /* [main-thread & !floating] */
   bool(CLAP_ABI *can_resize)(const clap_plugin_t *plugin);

   /* [main-thread & !floating] */
   bool(CLAP_ABI *get_resize_hints)(const clap_plugin_t *plugin, clap_gui_resize_hints_t *hints);

   /* Rounds the proposed size to the nearest size the editor accepts. [main-thread & !floating] */
   bool(CLAP_ABI *adjust_size)(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height);

   /* [main-thread & !floating] */
   bool(CLAP_ABI *set_size)(const clap_plugin_t *plugin, uint32_t width, uint32_t height);

   /* Embeds the editor into the host's window. [main-thread & !floating] */
   bool(CLAP_ABI *set_parent)(const clap_plugin_t *plugin, const clap_window_t *window);

   /* Keeps a floating editor above the given window. [main-thread & floating] */
   bool(CLAP_ABI *set_transient)(const clap_plugin_t *plugin, const clap_window_t *window);

   /* [main-thread & floating] */
   void(CLAP_ABI *suggest_title)(const clap_plugin_t *plugin, const char *title);

   /* [main-thread] */
   bool(CLAP_ABI *show)(const clap_plugin_t *plugin);

   /* [main-thread] */
   bool(CLAP_ABI *hide)(const clap_plugin_t *plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
   /* [thread-safe & !floating] */
   void(CLAP_ABI *resize_hints_changed)(const clap_host_t *host);

   /* Asks the host to resize the editor's parent window. [thread-safe & !floating] */
   bool(CLAP_ABI *request_resize)(const clap_host_t *host, uint32_t width, uint32_t height);

   /* [thread-safe] */
   bool(CLAP_ABI *request_show)(const clap_host_t *host);

   /* [thread-safe] */
   bool(CLAP_ABI *request_hide)(const clap_host_t *host);

   /* The floating window was closed, or the connection to the editor was lost. [thread-safe] */
   void(CLAP_ABI *closed)(const clap_host_t *host, bool was_destroyed);
} clap_host_gui_t;

#ifdef __cplusplus
}
#endif
