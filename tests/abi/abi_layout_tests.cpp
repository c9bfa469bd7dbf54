// Binary layout, constants and identifiers of the CLAP 1.2.10 declarations (x86-64, LP64).
// The layout checks are compile-time: a wrong field type, order or padding stops the build.
#include <clap/all.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>

extern "C" {
// Sizes and offsets computed by a C compiler, in the same order as kCppSizes in the last test;
// they are compared entry by entry, so a new entry has to go at the same position on both sides.
// The extern "C" block keeps these names unmangled so they match C symbols.
extern const size_t kestrel_abi_c_sizes[];
// The number of entries in kestrel_abi_c_sizes; the last test checks it with ASSERT_EQ before
// indexing the array.
extern const size_t kestrel_abi_c_sizes_count;
// Calls clap_version_is_compatible as a C compiler sees it, with the version struct passed by
// value across C linkage, so the C and C++ results can be compared case by case.
bool kestrel_abi_c_version_is_compatible(clap_version_t v);
}

namespace {

// Every offset below assumes 8-byte pointers and 8-byte alignment for double and int64_t. On
// another ABI this single assertion fails first, with one clear message, instead of dozens of
// offset mismatches.
static_assert(sizeof(void *) == 8 && alignof(double) == 8 && alignof(int64_t) == 8,
              "these checks describe the LP64 layout");

// The message stringizes the type and the member, so a failure names the field itself, for example
// "clap_version_t.minor".
#define AT(T, member, offset) static_assert(offsetof(T, member) == (offset), #T "." #member)
// sizeof includes tail padding, so this also catches padding added or removed after the last
// field.
#define SIZE(T, size) static_assert(sizeof(T) == (size), "sizeof " #T)
// Function-pointer member: its exact type (return and argument types) and its slot.
#define FN(T, member, slot, ...)                                                            \
   static_assert(std::is_same_v<decltype(T::member), __VA_ARGS__>, #T "." #member " type"); \
   static_assert(offsetof(T, member) == (slot), #T "." #member " slot")

// ---- Basic records --------------------------------------------------------------------
SIZE(clap_version_t, 12);
// Three uint32_t fields packed at 0, 4 and 8. The widest alignment is 4, so the size is 12 with no
// padding.
AT(clap_version_t, major, 0);
AT(clap_version_t, minor, 4);
AT(clap_version_t, revision, 8);
// Four single bytes in the order alpha, red, green, blue. Anything that packs a colour into 32
// bits depends on this order.
SIZE(clap_color_t, 4);
AT(clap_color_t, alpha, 0);
AT(clap_color_t, red, 1);
AT(clap_color_t, green, 2);
AT(clap_color_t, blue, 3);
// clap_id has to be exactly uint32_t, not only 32 bits wide, for the CLAP_INVALID_ID == UINT32_MAX
// check further down to mean what it says.
static_assert(std::is_same_v<clap_id, uint32_t>);
static_assert(std::is_same_v<clap_beattime, int64_t> && std::is_same_v<clap_sectime, int64_t>);
static_assert(std::is_same_v<clap_timestamp, uint64_t>);
static_assert(std::is_same_v<clap_process_status, int32_t>);
// X11 window handles are unsigned long, which is 8 bytes under LP64.
static_assert(std::is_same_v<clap_xwnd, unsigned long>);
static_assert(std::is_same_v<clap_param_info_flags, uint32_t>);
// Several records below place bools in adjacent bytes (the resize hints at 0, 1 and 2), so those
// offsets only hold with a one-byte bool.
static_assert(sizeof(bool) == 1);

// ---- Entry, descriptor, plug-in, host, factory ------------------------------------------
SIZE(clap_plugin_entry_t, 40);
// The 12-byte version is followed by 4 bytes of padding, because the next field is a pointer
// aligned to 8. That puts init at 16, and three function pointers bring the size to 16 + 3 × 8 =
// 40.
AT(clap_plugin_entry_t, clap_version, 0);
// FN checks the exact pointer type as well as the slot. Two callbacks with the same offset
// arithmetic but different signatures, such as init and deinit, cannot be swapped without failing.
FN(clap_plugin_entry_t, init, 16, bool (*)(const char *));
FN(clap_plugin_entry_t, deinit, 24, void (*)(void));
FN(clap_plugin_entry_t, get_factory, 32, const void *(*)(const char *));
// clap_entry is declared as a const object of the entry type itself, not as a pointer to one.
static_assert(std::is_same_v<decltype(clap_entry), const clap_plugin_entry_t>);

// The version is padded to 16 bytes, then nine string pointers follow from 16 to 80, giving 16 + 9
// × 8 = 88.
SIZE(clap_plugin_descriptor_t, 88);
AT(clap_plugin_descriptor_t, clap_version, 0);
AT(clap_plugin_descriptor_t, id, 16);
AT(clap_plugin_descriptor_t, name, 24);
AT(clap_plugin_descriptor_t, vendor, 32);
AT(clap_plugin_descriptor_t, url, 40);
AT(clap_plugin_descriptor_t, manual_url, 48);
AT(clap_plugin_descriptor_t, support_url, 56);
AT(clap_plugin_descriptor_t, version, 64);
AT(clap_plugin_descriptor_t, description, 72);
AT(clap_plugin_descriptor_t, features, 80);
// features is a pointer to const pointers to const char, so neither the list nor its strings can
// be written through the descriptor.
static_assert(std::is_same_v<decltype(clap_plugin_descriptor_t::features), const char *const *>);

using P = const clap_plugin_t *;
// Two data pointers followed by ten function pointers: 12 × 8 = 96 bytes.
SIZE(clap_plugin_t, 96);
AT(clap_plugin_t, desc, 0);
AT(clap_plugin_t, plugin_data, 8);
FN(clap_plugin_t, init, 16, bool (*)(P));
FN(clap_plugin_t, destroy, 24, void (*)(P));
// activate receives one double followed by two uint32_t values. Changing any of these argument
// types changes the calling convention, and the FN check fails.
FN(clap_plugin_t, activate, 32, bool (*)(P, double, uint32_t, uint32_t));
FN(clap_plugin_t, deactivate, 40, void (*)(P));
FN(clap_plugin_t, start_processing, 48, bool (*)(P));
FN(clap_plugin_t, stop_processing, 56, void (*)(P));
FN(clap_plugin_t, reset, 64, void (*)(P));
FN(clap_plugin_t, process, 72, clap_process_status (*)(P, const clap_process_t *));
FN(clap_plugin_t, get_extension, 80, const void *(*)(P, const char *));
FN(clap_plugin_t, on_main_thread, 88, void (*)(P));

using H = const clap_host_t *;
// The version is padded to 16 bytes. host_data and three strings sit from 16 to 48, and four
// callbacks from 56 to 80, for 88 bytes in total.
SIZE(clap_host_t, 88);
AT(clap_host_t, clap_version, 0);
AT(clap_host_t, host_data, 16);
AT(clap_host_t, name, 24);
AT(clap_host_t, vendor, 32);
AT(clap_host_t, url, 40);
AT(clap_host_t, version, 48);
FN(clap_host_t, get_extension, 56, const void *(*)(H, const char *));
FN(clap_host_t, request_restart, 64, void (*)(H));
FN(clap_host_t, request_process, 72, void (*)(H));
FN(clap_host_t, request_callback, 80, void (*)(H));

using F = const clap_plugin_factory_t *;
// The factory has no data pointer: it is three function pointers at 0, 8 and 16.
SIZE(clap_plugin_factory_t, 24);
FN(clap_plugin_factory_t, get_plugin_count, 0, uint32_t (*)(F));
FN(clap_plugin_factory_t, get_plugin_descriptor, 8, const clap_plugin_descriptor_t *(*)(F, uint32_t));
FN(clap_plugin_factory_t, create_plugin, 16, const clap_plugin_t *(*)(F, H, const char *));

// ---- Process and audio buffers --------------------------------------------------------
SIZE(clap_audio_buffer_t, 32);
// Two buffer pointers, then two uint32_t fields at 16 and 20. These end at 24, which is already
// 8-aligned, so the uint64_t mask follows with no padding and the size is 32.
AT(clap_audio_buffer_t, data32, 0);
AT(clap_audio_buffer_t, data64, 8);
AT(clap_audio_buffer_t, channel_count, 16);
AT(clap_audio_buffer_t, latency, 20);
AT(clap_audio_buffer_t, constant_mask, 24);
// Each is a pointer to an array of per-channel sample pointers.
static_assert(std::is_same_v<decltype(clap_audio_buffer_t::data32), float **>);
static_assert(std::is_same_v<decltype(clap_audio_buffer_t::data64), double **>);

// frames_count is a uint32_t at 8, followed by 4 bytes of padding so the transport pointer lands
// on 16. The two uint32_t counts at 40 and 44 share one 8-byte slot.
SIZE(clap_process_t, 64);
AT(clap_process_t, steady_time, 0);
AT(clap_process_t, frames_count, 8);
AT(clap_process_t, transport, 16);
AT(clap_process_t, audio_inputs, 24);
AT(clap_process_t, audio_outputs, 32);
AT(clap_process_t, audio_inputs_count, 40);
AT(clap_process_t, audio_outputs_count, 44);
AT(clap_process_t, in_events, 48);
AT(clap_process_t, out_events, 56);
static_assert(std::is_same_v<decltype(clap_process_t::steady_time), int64_t>);
// The inputs are const and the outputs are writable; the exact types pin down that difference.
static_assert(std::is_same_v<decltype(clap_process_t::audio_inputs), const clap_audio_buffer_t *>);
static_assert(std::is_same_v<decltype(clap_process_t::audio_outputs), clap_audio_buffer_t *>);

// ---- Events ---------------------------------------------------------------------------
SIZE(clap_event_header_t, 16);
// Header layout: two uint32_t, two uint16_t at 8 and 10, then a uint32_t flags at 12, for 16
// bytes. Every event record below begins its own fields at 16.
AT(clap_event_header_t, size, 0);
AT(clap_event_header_t, time, 4);
AT(clap_event_header_t, space_id, 8);
AT(clap_event_header_t, type, 10);
AT(clap_event_header_t, flags, 12);

// The 16-bit port and channel at 20 and 22 let key start at 24. velocity is a double, so it is
// aligned to 32, and the size is 40.
SIZE(clap_event_note_t, 40);
AT(clap_event_note_t, note_id, 16);
AT(clap_event_note_t, port_index, 20);
AT(clap_event_note_t, channel, 22);
AT(clap_event_note_t, key, 24);
AT(clap_event_note_t, velocity, 32);

// There are 4 bytes of padding after param_id (16..20) so cookie sits on 24. The int32 note_id is
// at 32, the 16-bit port and channel at 36 and 38, key at 40, then padding up to the double at 48,
// giving 56.
SIZE(clap_event_param_value_t, 56);
AT(clap_event_param_value_t, param_id, 16);
AT(clap_event_param_value_t, cookie, 24);
AT(clap_event_param_value_t, note_id, 32);
AT(clap_event_param_value_t, port_index, 36);
AT(clap_event_param_value_t, channel, 38);
AT(clap_event_param_value_t, key, 40);
AT(clap_event_param_value_t, value, 48);

// This follows the param-value layout, with amount in place of value. Only the fields listed are
// pinned; port_index and channel at 36 and 38 are covered only by the overall size.
SIZE(clap_event_param_mod_t, 56);
AT(clap_event_param_mod_t, param_id, 16);
AT(clap_event_param_mod_t, cookie, 24);
AT(clap_event_param_mod_t, note_id, 32);
AT(clap_event_param_mod_t, key, 40);
AT(clap_event_param_mod_t, amount, 48);

// The header plus one uint32_t is 20 bytes. No field needs 8-byte alignment, so no tail padding is
// added.
SIZE(clap_event_param_gesture_t, 20);
AT(clap_event_param_gesture_t, param_id, 16);

// flags at 16 is padded to 24 before the 8-byte fields. Eight 8-byte values then run from 24
// through 88, followed by bar_number at 96 and two 16-bit time-signature fields at 100 and 102.
// That ends at 104, a multiple of 8.
SIZE(clap_event_transport_t, 104);
AT(clap_event_transport_t, flags, 16);
AT(clap_event_transport_t, song_pos_beats, 24);
AT(clap_event_transport_t, song_pos_seconds, 32);
AT(clap_event_transport_t, tempo, 40);
AT(clap_event_transport_t, tempo_inc, 48);
AT(clap_event_transport_t, loop_start_beats, 56);
AT(clap_event_transport_t, loop_end_beats, 64);
AT(clap_event_transport_t, loop_start_seconds, 72);
AT(clap_event_transport_t, loop_end_seconds, 80);
AT(clap_event_transport_t, bar_start, 88);
AT(clap_event_transport_t, bar_number, 96);
AT(clap_event_transport_t, tsig_num, 100);
AT(clap_event_transport_t, tsig_denom, 102);

// The three data bytes at 18..21 follow the 16-bit port index. Alignment 4 then rounds the size up
// to 24.
SIZE(clap_event_midi_t, 24);
AT(clap_event_midi_t, port_index, 16);
AT(clap_event_midi_t, data, 18);
// The type is a fixed array of three bytes, not a pointer.
static_assert(std::is_same_v<decltype(clap_event_midi_t::data), uint8_t[3]>);

// The port index is padded up to the buffer pointer at 24. The uint32_t size at 32 is then padded
// to 40.
SIZE(clap_event_midi_sysex_t, 40);
AT(clap_event_midi_sysex_t, port_index, 16);
AT(clap_event_midi_sysex_t, buffer, 24);
AT(clap_event_midi_sysex_t, size, 32);

// The four uint32_t words run from 20 to 36. The record contains no pointer, so its size stays 36
// without rounding up to 40.
SIZE(clap_event_midi2_t, 36);
AT(clap_event_midi2_t, port_index, 16);
AT(clap_event_midi2_t, data, 20);
static_assert(std::is_same_v<decltype(clap_event_midi2_t::data), uint32_t[4]>);

using In = const clap_input_events_t *;
using Out = const clap_output_events_t *;
// The input queue is a context pointer plus two callbacks (count and indexed get), 24 bytes; the
// output queue has only try_push, 16 bytes.
SIZE(clap_input_events_t, 24);
AT(clap_input_events_t, ctx, 0);
FN(clap_input_events_t, size, 8, uint32_t (*)(In));
FN(clap_input_events_t, get, 16, const clap_event_header_t *(*)(In, uint32_t));
SIZE(clap_output_events_t, 16);
AT(clap_output_events_t, ctx, 0);
FN(clap_output_events_t, try_push, 8, bool (*)(Out, const clap_event_header_t *));

// ---- Streams --------------------------------------------------------------------------
SIZE(clap_istream_t, 16);
// Both streams are a context pointer plus one callback taking a uint64_t length and returning
// int64_t. They differ only in whether the buffer is const.
AT(clap_istream_t, ctx, 0);
FN(clap_istream_t, read, 8, int64_t (*)(const clap_istream_t *, void *, uint64_t));
SIZE(clap_ostream_t, 16);
AT(clap_ostream_t, ctx, 0);
FN(clap_ostream_t, write, 8, int64_t (*)(const clap_ostream_t *, const void *, uint64_t));

// ---- Extension records ----------------------------------------------------------------
SIZE(clap_param_info_t, 1320);
// name occupies 256 bytes from 16 to 272 and module 1024 bytes from 272 to 1296. The three doubles
// then sit at 1296, 1304 and 1312, for 1320 bytes.
AT(clap_param_info_t, id, 0);
AT(clap_param_info_t, flags, 4);
AT(clap_param_info_t, cookie, 8);
AT(clap_param_info_t, name, 16);
AT(clap_param_info_t, module, 272);
AT(clap_param_info_t, min_value, 1296);
AT(clap_param_info_t, max_value, 1304);
AT(clap_param_info_t, default_value, 1312);
// sizeof on an array member gives its length, which ties these layouts to the CLAP_NAME_SIZE and
// CLAP_PATH_SIZE values checked at run time.
static_assert(sizeof(clap_param_info_t::name) == CLAP_NAME_SIZE);
static_assert(sizeof(clap_param_info_t::module) == CLAP_PATH_SIZE);

// The name runs from 4 to 260. The uint32_t channel_count at 264 is padded so the port_type
// pointer starts at 272, and in_place_pair at 280 is padded to 288.
SIZE(clap_audio_port_info_t, 288);
AT(clap_audio_port_info_t, id, 0);
AT(clap_audio_port_info_t, name, 4);
AT(clap_audio_port_info_t, flags, 260);
AT(clap_audio_port_info_t, channel_count, 264);
AT(clap_audio_port_info_t, port_type, 272);
AT(clap_audio_port_info_t, in_place_pair, 280);

// Each bool is followed by padding: has_main_input at 268 pads to 272, and has_main_output at 288
// pads to 292. Each pointer is aligned to 8 (280, 296), giving 304 bytes.
SIZE(clap_audio_ports_config_t, 304);
AT(clap_audio_ports_config_t, id, 0);
AT(clap_audio_ports_config_t, name, 4);
AT(clap_audio_ports_config_t, input_port_count, 260);
AT(clap_audio_ports_config_t, output_port_count, 264);
AT(clap_audio_ports_config_t, has_main_input, 268);
AT(clap_audio_ports_config_t, main_input_channel_count, 272);
AT(clap_audio_ports_config_t, main_input_port_type, 280);
AT(clap_audio_ports_config_t, has_main_output, 288);
AT(clap_audio_ports_config_t, main_output_channel_count, 292);
AT(clap_audio_ports_config_t, main_output_port_type, 296);

// The record has no pointer, so the 256-byte name runs from 12 to 268 and the size is 268.
SIZE(clap_note_port_info_t, 268);
AT(clap_note_port_info_t, id, 0);
AT(clap_note_port_info_t, supported_dialects, 4);
AT(clap_note_port_info_t, preferred_dialect, 8);
AT(clap_note_port_info_t, name, 12);

// The five handle members share offset 8, which is what a union placed after the api string
// pointer produces.
SIZE(clap_window_t, 16);
AT(clap_window_t, api, 0);
AT(clap_window_t, x11, 8);
AT(clap_window_t, cocoa, 8);
AT(clap_window_t, uikit, 8);
AT(clap_window_t, win32, 8);
AT(clap_window_t, ptr, 8);

// Three bools take bytes 0 to 2, and one byte of padding aligns the uint32_t pair to 4 and 8,
// giving 12.
SIZE(clap_gui_resize_hints_t, 12);
AT(clap_gui_resize_hints_t, can_resize_horizontally, 0);
AT(clap_gui_resize_hints_t, can_resize_vertically, 1);
AT(clap_gui_resize_hints_t, preserve_aspect_ratio, 2);
AT(clap_gui_resize_hints_t, aspect_ratio_width, 4);
AT(clap_gui_resize_hints_t, aspect_ratio_height, 8);

// flags takes the first 8 bytes, and the name runs from 8 to 264. The 4-byte color and the channel
// count at 268 fill up to 272, where the port_type pointer ends the record at 280.
SIZE(clap_track_info_t, 280);
AT(clap_track_info_t, flags, 0);
AT(clap_track_info_t, name, 8);
AT(clap_track_info_t, color, 264);
AT(clap_track_info_t, audio_channel_count, 268);
AT(clap_track_info_t, audio_port_type, 272);

// ---- Extension interfaces (plug-in side) ----------------------------------------------
SIZE(clap_plugin_params_t, 48);
// The plugin-side extension tables hold function pointers only, so each size is 8 times the number
// of callbacks; this one has six, for 48.
FN(clap_plugin_params_t, count, 0, uint32_t (*)(P));
FN(clap_plugin_params_t, get_info, 8, bool (*)(P, uint32_t, clap_param_info_t *));
FN(clap_plugin_params_t, get_value, 16, bool (*)(P, clap_id, double *));
FN(clap_plugin_params_t, value_to_text, 24, bool (*)(P, clap_id, double, char *, uint32_t));
FN(clap_plugin_params_t, text_to_value, 32, bool (*)(P, clap_id, const char *, double *));
// flush receives the same input and output queue types that processing uses.
FN(clap_plugin_params_t, flush, 40, void (*)(P, In, Out));

SIZE(clap_plugin_state_t, 16);
// save writes to an output stream and load reads from an input stream. The FN type checks catch
// the two stream types being swapped.
FN(clap_plugin_state_t, save, 0, bool (*)(P, const clap_ostream_t *));
FN(clap_plugin_state_t, load, 8, bool (*)(P, const clap_istream_t *));

SIZE(clap_plugin_preset_load_t, 8);
// A uint32_t followed by two strings.
FN(clap_plugin_preset_load_t, from_location, 0, bool (*)(P, uint32_t, const char *, const char *));

SIZE(clap_plugin_audio_ports_t, 16);
// count and get take a bool argument, and get fills a clap_audio_port_info_t pinned above.
FN(clap_plugin_audio_ports_t, count, 0, uint32_t (*)(P, bool));
FN(clap_plugin_audio_ports_t, get, 8, bool (*)(P, uint32_t, bool, clap_audio_port_info_t *));

SIZE(clap_plugin_audio_ports_config_t, 24);
FN(clap_plugin_audio_ports_config_t, count, 0, uint32_t (*)(P));
FN(clap_plugin_audio_ports_config_t, get, 8, bool (*)(P, uint32_t, clap_audio_ports_config_t *));
// select takes a clap_id rather than an index.
FN(clap_plugin_audio_ports_config_t, select, 16, bool (*)(P, clap_id));

// The latency and tail tables are each a single getter, 8 bytes.
SIZE(clap_plugin_latency_t, 8);
FN(clap_plugin_latency_t, get, 0, uint32_t (*)(P));
SIZE(clap_plugin_tail_t, 8);
FN(clap_plugin_tail_t, get, 0, uint32_t (*)(P));

SIZE(clap_plugin_render_t, 16);
FN(clap_plugin_render_t, has_hard_realtime_requirement, 0, bool (*)(P));
// set takes an int32_t; CLAP_RENDER_REALTIME and CLAP_RENDER_OFFLINE are checked as 0 and 1
// further down.
FN(clap_plugin_render_t, set, 8, bool (*)(P, int32_t));

SIZE(clap_plugin_note_ports_t, 16);
// Same shape as the audio-ports table, filling a clap_note_port_info_t instead.
FN(clap_plugin_note_ports_t, count, 0, uint32_t (*)(P, bool));
FN(clap_plugin_note_ports_t, get, 8, bool (*)(P, uint32_t, bool, clap_note_port_info_t *));

// Fifteen callbacks, 15 × 8 = 120, at slots 0 through 112.
SIZE(clap_plugin_gui_t, 120);
FN(clap_plugin_gui_t, is_api_supported, 0, bool (*)(P, const char *, bool));
// Both results are written through out-pointers; the bool return reports whether they were
// written.
FN(clap_plugin_gui_t, get_preferred_api, 8, bool (*)(P, const char **, bool *));
FN(clap_plugin_gui_t, create, 16, bool (*)(P, const char *, bool));
FN(clap_plugin_gui_t, destroy, 24, void (*)(P));
FN(clap_plugin_gui_t, set_scale, 32, bool (*)(P, double));
FN(clap_plugin_gui_t, get_size, 40, bool (*)(P, uint32_t *, uint32_t *));
FN(clap_plugin_gui_t, can_resize, 48, bool (*)(P));
FN(clap_plugin_gui_t, get_resize_hints, 56, bool (*)(P, clap_gui_resize_hints_t *));
FN(clap_plugin_gui_t, adjust_size, 64, bool (*)(P, uint32_t *, uint32_t *));
FN(clap_plugin_gui_t, set_size, 72, bool (*)(P, uint32_t, uint32_t));
FN(clap_plugin_gui_t, set_parent, 80, bool (*)(P, const clap_window_t *));
FN(clap_plugin_gui_t, set_transient, 88, bool (*)(P, const clap_window_t *));
FN(clap_plugin_gui_t, suggest_title, 96, void (*)(P, const char *));
FN(clap_plugin_gui_t, show, 104, bool (*)(P));
FN(clap_plugin_gui_t, hide, 112, bool (*)(P));

// Three single-callback tables of 8 bytes each.
SIZE(clap_plugin_track_info_t, 8);
FN(clap_plugin_track_info_t, changed, 0, void (*)(P));
SIZE(clap_plugin_timer_support_t, 8);
FN(clap_plugin_timer_support_t, on_timer, 0, void (*)(P, clap_id));
SIZE(clap_plugin_posix_fd_support_t, 8);
// on_fd receives the descriptor as int and the event bits as uint32_t, the CLAP_POSIX_FD_* values
// checked further down.
FN(clap_plugin_posix_fd_support_t, on_fd, 0, void (*)(P, int, uint32_t));

// ---- Extension interfaces (host side) -------------------------------------------------
SIZE(clap_host_params_t, 24);
// rescan and clear take uint32_t flag words, the CLAP_PARAM_RESCAN_* and CLAP_PARAM_CLEAR_* bits
// checked further down; clear also takes a parameter id.
FN(clap_host_params_t, rescan, 0, void (*)(H, uint32_t));
FN(clap_host_params_t, clear, 8, void (*)(H, clap_id, uint32_t));
FN(clap_host_params_t, request_flush, 16, void (*)(H));

SIZE(clap_host_state_t, 8);
FN(clap_host_state_t, mark_dirty, 0, void (*)(H));

SIZE(clap_host_preset_load_t, 16);
// The error callback takes six arguments: host, uint32_t, two strings, an int32_t and a message
// string.
FN(clap_host_preset_load_t, on_error, 0,
   void (*)(H, uint32_t, const char *, const char *, int32_t, const char *));
FN(clap_host_preset_load_t, loaded, 8, void (*)(H, uint32_t, const char *, const char *));

SIZE(clap_host_audio_ports_t, 16);
// is_rescan_flag_supported lets the plugin test one flag before passing it to rescan.
FN(clap_host_audio_ports_t, is_rescan_flag_supported, 0, bool (*)(H, uint32_t));
FN(clap_host_audio_ports_t, rescan, 8, void (*)(H, uint32_t));

SIZE(clap_host_audio_ports_config_t, 8);
FN(clap_host_audio_ports_config_t, rescan, 0, void (*)(H));
SIZE(clap_host_latency_t, 8);
FN(clap_host_latency_t, changed, 0, void (*)(H));
SIZE(clap_host_tail_t, 8);
FN(clap_host_tail_t, changed, 0, void (*)(H));

SIZE(clap_host_note_ports_t, 16);
FN(clap_host_note_ports_t, supported_dialects, 0, uint32_t (*)(H));
FN(clap_host_note_ports_t, rescan, 8, void (*)(H, uint32_t));

// Five callbacks, 40 bytes; only request_resize carries a width and a height.
SIZE(clap_host_gui_t, 40);
FN(clap_host_gui_t, resize_hints_changed, 0, void (*)(H));
FN(clap_host_gui_t, request_resize, 8, bool (*)(H, uint32_t, uint32_t));
FN(clap_host_gui_t, request_show, 16, bool (*)(H));
FN(clap_host_gui_t, request_hide, 24, bool (*)(H));
FN(clap_host_gui_t, closed, 32, void (*)(H, bool));

SIZE(clap_host_log_t, 8);
// The severity is an int32_t matching the CLAP_LOG_* values checked further down.
FN(clap_host_log_t, log, 0, void (*)(H, int32_t, const char *));

SIZE(clap_host_thread_check_t, 16);
FN(clap_host_thread_check_t, is_main_thread, 0, bool (*)(H));
FN(clap_host_thread_check_t, is_audio_thread, 8, bool (*)(H));

SIZE(clap_host_track_info_t, 8);
FN(clap_host_track_info_t, get, 0, bool (*)(H, clap_track_info_t *));

SIZE(clap_host_timer_support_t, 16);
// register_timer returns its id through a clap_id pointer, and unregister_timer takes that id
// back.
FN(clap_host_timer_support_t, register_timer, 0, bool (*)(H, uint32_t, clap_id *));
FN(clap_host_timer_support_t, unregister_timer, 8, bool (*)(H, clap_id));

SIZE(clap_host_posix_fd_support_t, 24);
// All three fd callbacks take the descriptor as int; register and modify also take a uint32_t flag
// word.
FN(clap_host_posix_fd_support_t, register_fd, 0, bool (*)(H, int, uint32_t));
FN(clap_host_posix_fd_support_t, modify_fd, 8, bool (*)(H, int, uint32_t));
FN(clap_host_posix_fd_support_t, unregister_fd, 16, bool (*)(H, int));

// ---- Preset discovery -----------------------------------------------------------------
SIZE(clap_universal_plugin_id_t, 16);
// Two pointers, 16 bytes.
AT(clap_universal_plugin_id_t, abi, 0);
AT(clap_universal_plugin_id_t, id, 8);

// The version is padded to 16, followed by three string pointers, giving 40.
SIZE(clap_preset_discovery_provider_descriptor_t, 40);
AT(clap_preset_discovery_provider_descriptor_t, clap_version, 0);
AT(clap_preset_discovery_provider_descriptor_t, id, 16);
AT(clap_preset_discovery_provider_descriptor_t, name, 24);
AT(clap_preset_discovery_provider_descriptor_t, vendor, 32);

// The uint32_t flags and kind are each padded to 8 so the pointers after them land on 8 and 24,
// giving 32.
SIZE(clap_preset_discovery_location_t, 32);
AT(clap_preset_discovery_location_t, flags, 0);
AT(clap_preset_discovery_location_t, name, 8);
AT(clap_preset_discovery_location_t, kind, 16);
AT(clap_preset_discovery_location_t, location, 24);

// Three string pointers, 24 bytes.
SIZE(clap_preset_discovery_filetype_t, 24);
AT(clap_preset_discovery_filetype_t, name, 0);
AT(clap_preset_discovery_filetype_t, description, 8);
AT(clap_preset_discovery_filetype_t, file_extension, 16);

// Only id, image_path and release_timestamp are pinned. The 40 bytes from 8 to 48 are covered by
// the total of 64.
SIZE(clap_preset_discovery_soundpack_t, 64);
AT(clap_preset_discovery_soundpack_t, flags, 0);
AT(clap_preset_discovery_soundpack_t, id, 8);
AT(clap_preset_discovery_soundpack_t, image_path, 48);
AT(clap_preset_discovery_soundpack_t, release_timestamp, 56);

using R = const clap_preset_discovery_metadata_receiver_t *;
// A data pointer and ten callbacks: 11 × 8 = 88.
SIZE(clap_preset_discovery_metadata_receiver_t, 88);
AT(clap_preset_discovery_metadata_receiver_t, receiver_data, 0);
// Each metadata callback receives the receiver itself as its first argument.
FN(clap_preset_discovery_metadata_receiver_t, on_error, 8, void (*)(R, int32_t, const char *));
FN(clap_preset_discovery_metadata_receiver_t, begin_preset, 16, bool (*)(R, const char *, const char *));
FN(clap_preset_discovery_metadata_receiver_t, add_plugin_id, 24,
   void (*)(R, const clap_universal_plugin_id_t *));
FN(clap_preset_discovery_metadata_receiver_t, set_soundpack_id, 32, void (*)(R, const char *));
FN(clap_preset_discovery_metadata_receiver_t, set_flags, 40, void (*)(R, uint32_t));
FN(clap_preset_discovery_metadata_receiver_t, add_creator, 48, void (*)(R, const char *));
FN(clap_preset_discovery_metadata_receiver_t, set_description, 56, void (*)(R, const char *));
FN(clap_preset_discovery_metadata_receiver_t, set_timestamps, 64,
   void (*)(R, clap_timestamp, clap_timestamp));
FN(clap_preset_discovery_metadata_receiver_t, add_feature, 72, void (*)(R, const char *));
FN(clap_preset_discovery_metadata_receiver_t, add_extra_info, 80,
   void (*)(R, const char *, const char *));

using Pr = const clap_preset_discovery_provider_t *;
// desc and provider_data, then four callbacks at 16 through 40, giving 48.
SIZE(clap_preset_discovery_provider_t, 48);
AT(clap_preset_discovery_provider_t, desc, 0);
AT(clap_preset_discovery_provider_t, provider_data, 8);
FN(clap_preset_discovery_provider_t, init, 16, bool (*)(Pr));
FN(clap_preset_discovery_provider_t, destroy, 24, void (*)(Pr));
FN(clap_preset_discovery_provider_t, get_metadata, 32, bool (*)(Pr, uint32_t, const char *, R));
FN(clap_preset_discovery_provider_t, get_extension, 40, const void *(*)(Pr, const char *));

using Ix = const clap_preset_discovery_indexer_t *;
// The version is padded to 16, four strings run from 16 to 40, indexer_data sits at 48, and four
// callbacks at 56 through 80 bring the size to 88.
SIZE(clap_preset_discovery_indexer_t, 88);
AT(clap_preset_discovery_indexer_t, clap_version, 0);
AT(clap_preset_discovery_indexer_t, name, 16);
AT(clap_preset_discovery_indexer_t, vendor, 24);
AT(clap_preset_discovery_indexer_t, url, 32);
AT(clap_preset_discovery_indexer_t, version, 40);
AT(clap_preset_discovery_indexer_t, indexer_data, 48);
FN(clap_preset_discovery_indexer_t, declare_filetype, 56,
   bool (*)(Ix, const clap_preset_discovery_filetype_t *));
FN(clap_preset_discovery_indexer_t, declare_location, 64,
   bool (*)(Ix, const clap_preset_discovery_location_t *));
FN(clap_preset_discovery_indexer_t, declare_soundpack, 72,
   bool (*)(Ix, const clap_preset_discovery_soundpack_t *));
FN(clap_preset_discovery_indexer_t, get_extension, 80, const void *(*)(Ix, const char *));

using PF = const clap_preset_discovery_factory_t *;
SIZE(clap_preset_discovery_factory_t, 24);
// Same shape as the plugin factory: count, descriptor by index, and create, which here takes an
// indexer.
FN(clap_preset_discovery_factory_t, count, 0, uint32_t (*)(PF));
FN(clap_preset_discovery_factory_t, get_descriptor, 8,
   const clap_preset_discovery_provider_descriptor_t *(*)(PF, uint32_t));
FN(clap_preset_discovery_factory_t, create, 16,
   const clap_preset_discovery_provider_t *(*)(PF, Ix, const char *));

#undef AT
#undef SIZE
#undef FN

// Usable in constant expressions from C++.
static_assert(clap_version_is_compatible(CLAP_VERSION));
// This holds only while clap_id is uint32_t and the constant is usable in a constant expression.
static_assert(CLAP_INVALID_ID == UINT32_MAX);

// ---- Runtime checks -------------------------------------------------------------------

TEST(ClapAbi, VersionIs1_2_10) {
   // Both the separate macros and the composed CLAP_VERSION record are checked, so they cannot
   // drift apart.
   EXPECT_EQ(CLAP_VERSION_MAJOR, 1);
   EXPECT_EQ(CLAP_VERSION_MINOR, 2);
   EXPECT_EQ(CLAP_VERSION_REVISION, 10);
   EXPECT_EQ(CLAP_VERSION.major, 1u);
   EXPECT_EQ(CLAP_VERSION.minor, 2u);
   EXPECT_EQ(CLAP_VERSION.revision, 10u);
}

// Only the major number decides compatibility: 0.99.99 is rejected whatever its minor and
// revision, and any major of 1 or more is accepted, up to UINT32_MAX.
TEST(ClapAbi, VersionCompatibilityNeedsMajorOneOrLater) {
   struct Case {
      clap_version_t version;
      bool compatible;
   };
   // Each row pairs a version with the expected answer; the same table drives both the C++ and the
   // C function.
   const Case cases[] = {
      {{0, 0, 0}, false},   {{0, 99, 99}, false}, {{1, 0, 0}, true},
      {{1, 2, 10}, true},   {{1, 99, 0}, true},   {{2, 0, 0}, true},
      {{UINT32_MAX, 0, 0}, true},
   };
   for (const Case &c : cases) {
      // The trace prints the version, such as "0.99.99", next to any failing expectation.
      SCOPED_TRACE(testing::Message() << c.version.major << '.' << c.version.minor << '.'
                                      << c.version.revision);
      EXPECT_EQ(clap_version_is_compatible(c.version), c.compatible);
      // The C wrapper has to give the same answer as the inline C++ call for every row.
      EXPECT_EQ(kestrel_abi_c_version_is_compatible(c.version), c.compatible);
   }
}

// Every value is widened to long long, so signed and unsigned constants compare in one type.
// CLAP_INVALID_ID, for example, compares as 4294967295 and not as -1.
TEST(ClapAbi, ConstantValues) {
   struct Case {
      const char *name;
      long long value;
      long long expected;
   };
// The macro stringizes the constant's name, so a failure reports which constant differs.
#define C(name, expected) Case{#name, static_cast<long long>(name), (expected)}
   const Case cases[] = {
      C(CLAP_NAME_SIZE, 256), C(CLAP_PATH_SIZE, 1024),
      C(CLAP_INVALID_ID, 0xFFFFFFFFll),
      C(CLAP_BEATTIME_FACTOR, 1ll << 31), C(CLAP_SECTIME_FACTOR, 1ll << 31),
      C(CLAP_TIMESTAMP_UNKNOWN, 0),
      // process status
      C(CLAP_PROCESS_ERROR, 0), C(CLAP_PROCESS_CONTINUE, 1),
      C(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET, 2), C(CLAP_PROCESS_TAIL, 3), C(CLAP_PROCESS_SLEEP, 4),
      // events
      C(CLAP_CORE_EVENT_SPACE_ID, 0), C(CLAP_EVENT_IS_LIVE, 1), C(CLAP_EVENT_DONT_RECORD, 2),
      C(CLAP_EVENT_NOTE_ON, 0), C(CLAP_EVENT_NOTE_OFF, 1), C(CLAP_EVENT_NOTE_CHOKE, 2),
      C(CLAP_EVENT_NOTE_END, 3), C(CLAP_EVENT_NOTE_EXPRESSION, 4), C(CLAP_EVENT_PARAM_VALUE, 5),
      C(CLAP_EVENT_PARAM_MOD, 6), C(CLAP_EVENT_PARAM_GESTURE_BEGIN, 7),
      C(CLAP_EVENT_PARAM_GESTURE_END, 8), C(CLAP_EVENT_TRANSPORT, 9), C(CLAP_EVENT_MIDI, 10),
      C(CLAP_EVENT_MIDI_SYSEX, 11), C(CLAP_EVENT_MIDI2, 12),
      C(CLAP_TRANSPORT_HAS_TEMPO, 1), C(CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 2),
      C(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 4), C(CLAP_TRANSPORT_HAS_TIME_SIGNATURE, 8),
      C(CLAP_TRANSPORT_IS_PLAYING, 16), C(CLAP_TRANSPORT_IS_RECORDING, 32),
      C(CLAP_TRANSPORT_IS_LOOP_ACTIVE, 64), C(CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, 128),
      // parameters
      C(CLAP_PARAM_IS_STEPPED, 1), C(CLAP_PARAM_IS_PERIODIC, 2), C(CLAP_PARAM_IS_HIDDEN, 4),
      C(CLAP_PARAM_IS_READONLY, 8), C(CLAP_PARAM_IS_BYPASS, 16), C(CLAP_PARAM_IS_AUTOMATABLE, 32),
      C(CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID, 64), C(CLAP_PARAM_IS_AUTOMATABLE_PER_KEY, 128),
      C(CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL, 256), C(CLAP_PARAM_IS_AUTOMATABLE_PER_PORT, 512),
      C(CLAP_PARAM_IS_MODULATABLE, 1024), C(CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID, 2048),
      C(CLAP_PARAM_IS_MODULATABLE_PER_KEY, 4096), C(CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL, 8192),
      C(CLAP_PARAM_IS_MODULATABLE_PER_PORT, 16384), C(CLAP_PARAM_REQUIRES_PROCESS, 32768),
      C(CLAP_PARAM_IS_ENUM, 65536),
      C(CLAP_PARAM_RESCAN_VALUES, 1), C(CLAP_PARAM_RESCAN_TEXT, 2), C(CLAP_PARAM_RESCAN_INFO, 4),
      C(CLAP_PARAM_RESCAN_ALL, 8),
      C(CLAP_PARAM_CLEAR_ALL, 1), C(CLAP_PARAM_CLEAR_AUTOMATIONS, 2),
      C(CLAP_PARAM_CLEAR_MODULATIONS, 4),
      // audio ports, render, posix fds
      C(CLAP_AUDIO_PORT_IS_MAIN, 1), C(CLAP_AUDIO_PORT_SUPPORTS_64BITS, 2),
      C(CLAP_AUDIO_PORT_PREFERS_64BITS, 4), C(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 8),
      C(CLAP_RENDER_REALTIME, 0), C(CLAP_RENDER_OFFLINE, 1),
      C(CLAP_POSIX_FD_READ, 1), C(CLAP_POSIX_FD_WRITE, 2), C(CLAP_POSIX_FD_ERROR, 4),
      // track info
      C(CLAP_TRACK_INFO_HAS_TRACK_NAME, 1), C(CLAP_TRACK_INFO_HAS_TRACK_COLOR, 2),
      C(CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL, 4), C(CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK, 8),
      C(CLAP_TRACK_INFO_IS_FOR_BUS, 16), C(CLAP_TRACK_INFO_IS_FOR_MASTER, 32),
      // log
      C(CLAP_LOG_DEBUG, 0), C(CLAP_LOG_INFO, 1), C(CLAP_LOG_WARNING, 2), C(CLAP_LOG_ERROR, 3),
      C(CLAP_LOG_FATAL, 4), C(CLAP_LOG_HOST_MISBEHAVING, 5), C(CLAP_LOG_PLUGIN_MISBEHAVING, 6),
      // preset discovery
      C(CLAP_PRESET_DISCOVERY_LOCATION_FILE, 0), C(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, 1),
      C(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, 1), C(CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, 2),
      C(CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT, 4), C(CLAP_PRESET_DISCOVERY_IS_FAVORITE, 8),
   };
#undef C
   // Each mismatch is reported separately, labelled with the constant's name.
   for (const Case &c : cases)
      EXPECT_EQ(c.value, c.expected) << c.name;
}

// Checks each identifier's exact bytes against the expected text.
TEST(ClapAbi, IdentifierTexts) {
   struct Case {
      const char *name;
      std::string_view text; // includes the array's terminating NUL where it is an array
      std::string_view expected;
   };
   // Array constants keep their size in sizeof, so a missing NUL or a stray byte shows up.
#define S(name, expected) Case{#name, std::string_view(name, sizeof(name) - 1), (expected)}
   // Each row takes its length from sizeof, not strlen. The first check catches a stray trailing
   // byte; the second catches an embedded NUL.
   const Case cases[] = {
      S(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory"),
      S(CLAP_PRESET_DISCOVERY_FACTORY_ID, "clap.preset-discovery-factory/2"),
      S(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT, "clap.preset-discovery-factory/draft-2"),
      S(CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, "audio-effect"),
      S(CLAP_PLUGIN_FEATURE_COMPRESSOR, "compressor"),
      S(CLAP_PLUGIN_FEATURE_STEREO, "stereo"),
      S(CLAP_PLUGIN_FEATURE_MONO, "mono"),
      S(CLAP_PORT_MONO, "mono"),
      S(CLAP_PORT_STEREO, "stereo"),
      S(CLAP_WINDOW_API_X11, "x11"),
      S(CLAP_WINDOW_API_COCOA, "cocoa"),
      S(CLAP_WINDOW_API_WIN32, "win32"),
      S(CLAP_WINDOW_API_WAYLAND, "wayland"),
      S(CLAP_EXT_PARAMS, "clap.params"),
      S(CLAP_EXT_STATE, "clap.state"),
      S(CLAP_EXT_PRESET_LOAD, "clap.preset-load/2"),
      S(CLAP_EXT_PRESET_LOAD_COMPAT, "clap.preset-load.draft/2"),
      S(CLAP_EXT_AUDIO_PORTS, "clap.audio-ports"),
      S(CLAP_EXT_AUDIO_PORTS_CONFIG, "clap.audio-ports-config"),
      S(CLAP_EXT_LATENCY, "clap.latency"),
      S(CLAP_EXT_TAIL, "clap.tail"),
      S(CLAP_EXT_RENDER, "clap.render"),
      S(CLAP_EXT_NOTE_PORTS, "clap.note-ports"),
      S(CLAP_EXT_GUI, "clap.gui"),
      S(CLAP_EXT_LOG, "clap.log"),
      S(CLAP_EXT_THREAD_CHECK, "clap.thread-check"),
      S(CLAP_EXT_TRACK_INFO, "clap.track-info/1"),
      S(CLAP_EXT_TRACK_INFO_COMPAT, "clap.track-info.draft/1"),
      S(CLAP_EXT_TIMER_SUPPORT, "clap.timer-support"),
      S(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support"),
      S(CLAP_EXT_THREAD_POOL, "clap.thread-pool"),
      S(CLAP_EXT_NOTE_NAME, "clap.note-name"),
      S(CLAP_EXT_VOICE_INFO, "clap.voice-info"),
      S(CLAP_EXT_STATE_CONTEXT, "clap.state-context/2"),
      S(CLAP_EXT_AUDIO_PORTS_ACTIVATION, "clap.audio-ports-activation/2"),
      S(CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT, "clap.audio-ports-activation/draft-2"),
      S(CLAP_EXT_SURROUND, "clap.surround/4"),
      S(CLAP_EXT_SURROUND_COMPAT, "clap.surround.draft/4"),
      S(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, "clap.configurable-audio-ports/1"),
      S(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT, "clap.configurable-audio-ports.draft1"),
      S(CLAP_EXT_PARAM_INDICATION, "clap.param-indication/4"),
      S(CLAP_EXT_PARAM_INDICATION_COMPAT, "clap.param-indication.draft/4"),
      S(CLAP_EXT_REMOTE_CONTROLS, "clap.remote-controls/2"),
      S(CLAP_EXT_REMOTE_CONTROLS_COMPAT, "clap.remote-controls.draft/2"),
      S(CLAP_EXT_CONTEXT_MENU, "clap.context-menu/1"),
      S(CLAP_EXT_CONTEXT_MENU_COMPAT, "clap.context-menu.draft/0"),
      // drafts, reachable through clap/all.h
      S(CLAP_EXT_RESOURCE_DIRECTORY, "clap.resource-directory/1"),
      S(CLAP_EXT_UNDO, "clap.undo/4"),
      S(CLAP_EXT_UNDO_CONTEXT, "clap.undo_context/4"),
      S(CLAP_EXT_UNDO_DELTA, "clap.undo_delta/4"),
      S(CLAP_EXT_SCRATCH_MEMORY, "clap.scratch-memory/1"),
      S(CLAP_EXT_MINI_CURVE_DISPLAY, "clap.mini-curve-display/3"),
      S(CLAP_EXT_WEBVIEW, "clap.webview/3"),
      S(CLAP_EXT_TRANSPORT_CONTROL, "clap.transport-control/2"),
      S(CLAP_EXT_PROJECT_LOCATION, "clap.project-location/2"),
      S(CLAP_EXT_GAIN_ADJUSTMENT_METERING, "clap.gain-adjustment-metering/0"),
   };
#undef S
   for (const Case &c : cases) {
      // Compares the full sizeof-derived text, so extra bytes before the terminator fail here.
      EXPECT_EQ(c.text, c.expected) << c.name;
      // strlen stops at the first NUL. A NUL inside the identifier makes it shorter than the
      // expected size, while the terminator just past the view makes it equal.
      EXPECT_EQ(std::strlen(c.text.data()), c.expected.size()) << c.name << ": embedded NUL";
   }
}

// The C translation unit must see exactly the layout the C++ one sees.
TEST(ClapAbi, CAndCppAgreeOnLayout) {
   // Twenty-nine record sizes followed by three field offsets near the ends of their records, 32
   // entries, in the order the C array uses.
   const size_t kCppSizes[] = {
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
   // ASSERT, not EXPECT: if the counts differ the test stops here, so the loop never indexes past
   // the shorter array.
   ASSERT_EQ(kestrel_abi_c_sizes_count, std::size(kCppSizes));
   // The index in the failure message identifies the entry by its position in kCppSizes.
   for (size_t i = 0; i < std::size(kCppSizes); ++i)
      EXPECT_EQ(kestrel_abi_c_sizes[i], kCppSizes[i]) << "entry " << i;
}

} // namespace
