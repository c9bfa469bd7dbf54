/* Proves the CLAP declarations are valid C and that a C compiler lays the records out
 * exactly as the C++ compiler does: abi_layout_tests.cpp compares this table with its own
 * sizeof values. */
#include <clap/all.h>

#include <stddef.h>

_Static_assert(sizeof(bool) == 1, "bool must be one byte");
_Static_assert(sizeof(clap_window_t) == 16, "clap_window_t: api and a one-word union");
_Static_assert(offsetof(clap_event_midi_sysex_t, size) == 32, "clap_event_midi_sysex_t.size");

/* Same order as kCppSizes in abi_layout_tests.cpp. */
const size_t kestrel_abi_c_sizes[] = {
   sizeof(clap_version_t),
   sizeof(clap_plugin_entry_t),
   sizeof(clap_plugin_descriptor_t),
   sizeof(clap_plugin_t),
   sizeof(clap_host_t),
   sizeof(clap_plugin_factory_t),
   sizeof(clap_audio_buffer_t),
   sizeof(clap_process_t),
   sizeof(clap_event_header_t),
   sizeof(clap_event_note_t),
   sizeof(clap_event_param_value_t),
   sizeof(clap_event_param_mod_t),
   sizeof(clap_event_param_gesture_t),
   sizeof(clap_event_transport_t),
   sizeof(clap_event_midi_t),
   sizeof(clap_event_midi_sysex_t),
   sizeof(clap_event_midi2_t),
   sizeof(clap_param_info_t),
   sizeof(clap_audio_port_info_t),
   sizeof(clap_audio_ports_config_t),
   sizeof(clap_note_port_info_t),
   sizeof(clap_window_t),
   sizeof(clap_gui_resize_hints_t),
   sizeof(clap_track_info_t),
   sizeof(clap_preset_discovery_location_t),
   sizeof(clap_preset_discovery_soundpack_t),
   sizeof(clap_preset_discovery_indexer_t),
   sizeof(clap_preset_discovery_metadata_receiver_t),
   sizeof(clap_plugin_gui_t),
   offsetof(clap_event_transport_t, tsig_denom),
   offsetof(clap_audio_ports_config_t, main_output_port_type),
   offsetof(clap_track_info_t, audio_port_type),
};
const size_t kestrel_abi_c_sizes_count = sizeof(kestrel_abi_c_sizes) / sizeof(kestrel_abi_c_sizes[0]);

/* The inline helper must compile and agree in C as well. */
bool kestrel_abi_c_version_is_compatible(clap_version_t v) { return clap_version_is_compatible(v); }
