#ifndef QV_OS_X11_H
#define QV_OS_X11_H

// OS_X11: the platform singleton of the Linux/X11 run-time: one game window
// with its GLX context, the X event thread and the event pump, keyboard,
// mouse, cursors, clipboard, window management, screens and the window icon,
// on top of the POSIX layer.
//
// Life: constructed first in main (drivers registered, no X connection);
// initialize opens the display and brings up window, GL, rendering server,
// audio and input, and starts the X event thread last; finalize stops that
// thread first and releases everything; the destructor touches no X, GL or
// thread resource.
//
// Threads: two threads use the one display connection (Xlib's own locking,
// switched on by XInitThreads before the display opens). The X event thread
// waits inside Xlib for events (so other threads' replies do not wake it in
// vain), drains X's queue into polled_events under events_mutex and answers
// selection requests; everything else, the event pump included, runs on the
// main thread. In render-thread mode 2 the GL context belongs to the render
// thread, which alone draws and swaps.
//
// Ownership: the OS owns the context, the main loop still set at finalize,
// the input singleton, the joypad reader, the power reader, the event thread
// and its mutex, the X cursors and images, the input method and context, the
// Xrandr handle and the display connection. The rendering server is a row of
// the start-up module's server table (main/server_table.h): initialize and
// finalize make, start and free it there, at their points of the order.

#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "drivers/alsa/audio_driver_alsa.h"
#include "drivers/alsamidi/midi_driver_alsamidi.h"
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "drivers/unix/os_unix.h"
#include "platform/x11/xinput_state.h"

#include <X11/Xcursor/Xcursor.h>
#include <atomic>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#undef CursorShape // X.h's query constant; the engine names a type so

#include <atomic>

class ContextGL_X11;
class InputDefault;
class JoypadLinux;
class PowerX11;
class Thread;

// The monitor functions of libXrandr 1.5, looked up at run time.
typedef XRRMonitorInfo *(*xrr_get_monitors_t)(Display *dpy, Window window, Bool get_active, int *nmonitors);
typedef void (*xrr_free_monitors_t)(XRRMonitorInfo *monitors);

// A key event's symbols and input-method text, looked up as the event
// thread drains it: the key map may change again before the main thread
// handles it (xdotool binds a spare key for a single press).
struct X11KeyLookup {
	KeySym text_keysym = 0; // with the event's modifiers; the input method's on a press it looked up
	KeySym own_keysym = 0; // the key's own with the event's modifiers, which the echo test compares
	KeySym code_keysym = 0; // without Shift and Control
	bool ime_chars = false; // the input method gave characters, in ime_text
	String ime_text;
};

template <>
struct is_relocatable<X11KeyLookup> : std::true_type {}; // three integers, a bool and a String

class OS_X11 : public OS_Unix {
	friend class X11TestAccess; // the tests' view of the state below

	Atom wm_delete_atom = None; // WM_DELETE_WINDOW
	Atom wm_protocols_atom = None; // WM_PROTOCOLS, the type of a window manager's delete request
	Atom dnd_enter_atom = None;
	Atom dnd_position_atom = None;
	Atom dnd_status_atom = None;
	Atom dnd_action_copy_atom = None;
	Atom dnd_drop_atom = None;
	Atom dnd_finished_atom = None;
	Atom dnd_selection_atom = None;
	Atom dnd_requested_type = None; // "text/uri-list" while the current drag offers it, else None
	int dnd_version = 0; // XDnD version of the current drag source

	ContextGL_X11 *gl_context = nullptr; // owned; set by initialize
	VideoMode current_video_mode; // the window's size and states as last requested or reported
	// current_video_mode's width << 32 | height, kept by _note_window_size:
	// the render thread reads the size while the main thread's events change it.
	std::atomic<uint64_t> window_size_word{ 0 };
	void _note_window_size(int p_width, int p_height);
	List<String> cmdline_args;
	Window x11_window = 0; // 0 until the context creates it
	Window dnd_source_window = 0; // source of the drop being transferred
	MainLoop *main_loop = nullptr; // owned
	Display *x11_display = nullptr;
	::Time last_event_time = 0; // of the last key, button or motion event
	XIC xic = nullptr; // null without an input context
	XIM xim = nullptr; // null without an input method
	XIMStyle xim_style = 0; // 0 when no style was accepted
	Vector2 ime_position;
	Vector2 windowed_position; // where fullscreen returns to
	Vector2 window_min_size; // (0, 0): no minimum
	Vector2 window_max_size; // (0, 0): no maximum; one 0 component: no limit that way
	Vector2 last_mouse_position;
	bool last_mouse_position_valid = false;
	Vector2i last_click_position; // of the last counted press
	uint64_t last_click_msec = 0;
	int last_click_button = 0; // -1 once initialize ran and after a double click
	uint32_t last_button_mask = 0; // bit (index - 1) per held button
	XInputState xinput_state; // main thread only

	MouseMode mouse_mode = MOUSE_MODE_VISIBLE;
	Vector2i capture_center; // the window centre while captured
	bool warp_pending = false; // centre the pointer after this batch

	Mutex *events_mutex = nullptr; // owned; guards polled_events and the Xlib calls that must not race the drain
	Thread *events_thread = nullptr; // owned
	std::atomic<bool> events_thread_done{ false };
	::Window events_wake_window = 0; // ours alone, while the event thread runs: finalize's message to it ends the thread's wait
	LocalVector<XEvent> polled_events; // drained by the event thread, not yet handled
	LocalVector<XEvent> batch_events; // main thread: the batch being handled, storage reused
	LocalVector<X11KeyLookup> polled_keys; // one per key event in polled_events, in the same order
	LocalVector<X11KeyLookup> batch_keys; // main thread: those of batch_events
	unsigned batch_key_index = 0; // the next of batch_keys to handle
	LocalVector<unsigned int> batch_released; // main thread: scancodes released in this batch and not pressed again since
	bool minimized = false; // iconified or fully obscured
	bool window_has_focus = true;

	const char *cursor_theme = nullptr; // Xcursor's string, or "default"
	int cursor_size = 0;
	XcursorImage *cursor_images[CURSOR_MAX] = {}; // theme image per shape, null when missing
	Cursor cursors[CURSOR_MAX] = {}; // cursor per shape, 0 when missing
	Cursor null_cursor = 0; // invisible; 0 when it could not be made
	CursorShape current_cursor = CURSOR_ARROW;
	Map<CursorShape, Vector<Variant>> custom_cursor_cache; // shape to [resource, hotspot] of its custom cursor

	InputDefault *input = nullptr; // owned
	JoypadLinux *joypad = nullptr; // owned
	AudioDriverALSA alsa_driver;
	MIDIDriverALSAMidi alsa_midi_driver;
	AudioDriverPulseAudio pulseaudio_driver;
	PowerX11 *power_manager = nullptr; // owned
	bool layered_window = false; // per-pixel transparency on
	bool crash_handler_disabled = false;
	int video_driver_index = VIDEO_DRIVER_GLES3;
	bool window_focused = true;

	xrr_get_monitors_t monitors_get_fn = nullptr; // both set or both null
	xrr_free_monitors_t monitors_free_fn = nullptr;
	void *xrandr_handle = nullptr;
	int xrandr_present = 0;
	int refresh_rate = 0; // the fastest active output's rate when the display opened, Hz; 0: unknown

	/* Start-up steps (os_x11_startup.cpp) */
	void _init_locale_modifiers();
	void _init_xrandr();
	void _open_input_method();
	Error _create_context_and_driver(int p_video_driver);
	// p_size held between one pixel and the largest window X and the context
	// allow; a size outside is reported with the size the window gets.
	Vector2i _fit_window_size(const Vector2i &p_size) const;
	void _apply_window_state();
	void _await_fullscreen_size();
	void _select_window_events();
	void _create_input_context();
	void _load_cursors();
	void _announce_drag_and_drop();
	static void xim_destroy_callback(XIM p_im, XPointer p_client_data, XPointer p_call_data);

	/* Event pump (os_x11_events.cpp) */
	static void _poll_events_thread(void *p_os);
	void _poll_events();
	void _drain_queued_events();
	static Bool _predicate_all_events(Display *p_display, XEvent *p_event, XPointer p_arg);
	void _claim_generic_event(XEvent &p_event);
	void _dispatch_event(LocalVector<XEvent> &p_events, unsigned &p_index, bool p_grabbed);
	void _handle_mouse_button(XButtonEvent &p_event);
	void _handle_mouse_motion(LocalVector<XEvent> &p_events, unsigned &p_index, bool p_grabbed);
	void _handle_focus_in(bool p_grabbed);
	void _handle_focus_out(bool p_grabbed);
	void _handle_client_message(const XClientMessageEvent &p_event);
	void _handle_drop_selection();
	void _send_dnd_message(Window p_target, Atom p_type, long p_word1, long p_word2, long p_word4);
	Atom _pick_uri_list_type(const Atom *p_types, int p_count) const;
	String _read_window_property_text(Window p_window, Atom p_property);
	void _handle_xinput_event(const XGenericEventCookie &p_cookie);
	void _send_notification(int p_what);
	void _get_key_modifier_state(unsigned int p_x11_state, Ref<InputEventWithModifiers> p_event);

	/* Keyboard (os_x11_keys.cpp) */
	X11KeyLookup _look_up_key(const XKeyEvent &p_event);
	void _handle_key_event(XKeyEvent *p_event, LocalVector<XEvent> &p_events, unsigned &p_index, bool p_echo = false);
	bool _handle_ime_text(XKeyEvent *p_event, const X11KeyLookup &p_lookup);

	/* Clipboard (os_x11_clipboard.cpp) */
	String _get_clipboard(Atom p_source, Window x11_window) const;
	String _get_clipboard_impl(Atom p_source, Window x11_window, Atom target) const;
	static Bool _predicate_clipboard_selection(Display *display, XEvent *event, XPointer arg);
	bool _wait_for_selection_notify(Window p_window, XEvent *r_event) const;
	void _handle_selection_request_event(XSelectionRequestEvent *p_event);

	/* Mouse (os_x11_mouse.cpp) */
	void _drop_queued_raw_motion();
	void _grab_pointer();
	void _define_cursor_for_mode();

	/* Window management (os_x11_window.cpp) */
	void set_wm_fullscreen(bool p_enabled);
	bool window_maximize_check(const char *p_atom_name) const;
	void _send_wm_request(const char *p_message_type, long p_item0, long p_item1, long p_item2, long p_item3);
	void _set_motif_decorations(bool p_decorated);
	void _write_size_hints_fixed(int p_width, int p_height);
	void _write_size_hints_limits();
	void _write_size_hints_for_resizable();
	bool _read_frame_extents(long r_extents[4]) const;
	// The 32-bit items of a property of a window (at most p_max), as longs;
	// empty when the property is absent, of another type or another format.
	LocalVector<long> _property_longs(Window p_window, const char *p_name, long p_max, Atom p_type = AnyPropertyType) const;
	// The same of the game window.
	LocalVector<long> _own_property_longs(const char *p_name, long p_max, Atom p_type = AnyPropertyType) const {
		return _property_longs(x11_window, p_name, p_max, p_type);
	}
	bool _is_size_limit_set(const Vector2 &p_size) const { return p_size.x != 0 || p_size.y != 0; }

public:
	void initialize_core() override;
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	void finalize() override;
	void set_main_loop(MainLoop *p_main_loop) override;
	void delete_main_loop() override;
	String get_name() const override;
	bool _check_internal_feature_support(const String &p_feature) override;
	MainLoop *get_main_loop() const override { return main_loop; }
	bool can_draw() const override { return !minimized; }
	void *get_native_handle(int p_handle_type) override;
	void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override {}
	VideoMode get_video_mode(int p_screen = 0) const override { return current_video_mode; }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override {}
	int get_current_video_driver() const override { return video_driver_index; }
	void set_window_per_pixel_transparency_enabled(bool p_enabled) override;
	bool get_window_per_pixel_transparency_enabled() const override;
	void disable_crash_handler() override { crash_handler_disabled = true; }
	bool is_disable_crash_handler() const override { return crash_handler_disabled; }
	void set_context(int p_context) override;

	/* GL context and rendering thread */
	void make_rendering_thread() override;
	void release_rendering_thread() override;
	void swap_buffers() override;
	void _set_use_vsync(bool p_enable) override;

	// The run loop: starts the main loop, runs frames (events, joypads,
	// Main::iteration) until one asks for the end, finishes the main loop.
	// Returns at once without a main loop.
	void run();

	/* Event pump */
	// Turns every event the event thread collected into input and notifications.
	void process_xevents();
	void force_process_input() override;
	// Rescans the XInput2 devices; false without XInput 2.
	bool refresh_device_info();

	/* Keyboard and input method */
	void set_ime_active(const bool p_active) override;
	void set_ime_position(const Point2 &p_pos) override;
	int keyboard_get_layout_count() const override;
	int keyboard_get_current_layout() const override;
	void keyboard_set_current_layout(int p_index) override;
	String keyboard_get_layout_language(int p_index) const override;
	String keyboard_get_layout_name(int p_index) const override;
	LatinKeyboardVariant get_latin_keyboard_variant() const override;

	/* Clipboard */
	void set_clipboard(const String &p_text) override;
	String get_clipboard() const override;

	/* Mouse and cursors */
	void set_mouse_mode(MouseMode p_mode) override;
	MouseMode get_mouse_mode() const override { return mouse_mode; }
	void warp_mouse_position(const Point2 &p_to) override;
	Point2 get_mouse_position() const override { return last_mouse_position; }
	int get_mouse_button_state() const override { return last_button_mask; }
	// Asks the server where the pointer is; keeps the old position outside the window.
	void update_real_mouse_position();
	void set_cursor_shape(CursorShape p_shape) override;
	CursorShape get_cursor_shape() const override { return current_cursor; }
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override;

	/* Window management */
	void set_window_title(const String &p_title) override;
	void set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) override;
	Size2 get_window_size() const override;
	Size2 get_real_window_size() const override;
	void set_window_size(const Size2 p_size) override;
	Point2 get_window_position() const override;
	void set_window_position(const Point2 &p_position) override;
	Size2 get_min_window_size() const override { return window_min_size; }
	Size2 get_max_window_size() const override { return window_max_size; }
	void set_min_window_size(const Size2 p_size) override;
	void set_max_window_size(const Size2 p_size) override;
	void set_window_resizable(bool p_enabled) override;
	bool is_window_resizable() const override { return current_video_mode.resizable; }
	void set_window_fullscreen(bool p_enabled) override;
	bool is_window_fullscreen() const override { return current_video_mode.fullscreen; }
	void set_window_maximized(bool p_enabled) override;
	bool is_window_maximized() const override;
	void set_window_minimized(bool p_enabled) override;
	bool is_window_minimized() const override;
	void set_window_always_on_top(bool p_enabled) override;
	bool is_window_always_on_top() const override { return current_video_mode.always_on_top; }
	void set_borderless_window(bool p_borderless) override;
	bool get_borderless_window() override;
	bool is_window_focused() const override { return window_focused; }
	void request_attention() override;
	void move_window_to_foreground() override;
	void set_icon(const Ref<Image> &p_icon) override;

	/* Screens */
	int get_screen_count() const override;
	int get_current_screen() const override;
	void set_current_screen(int p_screen) override;
	Point2 get_screen_position(int p_screen = -1) const override;
	Size2 get_screen_size(int p_screen = -1) const override;
	int get_screen_dpi(int p_screen = -1) const override;
	int get_refresh_rate() const override { return refresh_rate; }
	// The rate of one display mode, Hz rounded; 0 when the mode has no timing.
	static int xrandr_mode_rate(const XRRModeInfo &p_mode);

	/* Joypads */
	String get_joy_guid(int p_device) const override;
	bool is_joy_known(int p_device) override;

	/* Desktop */
	void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	Error shell_open(String p_uri) override;
	Error move_to_trash(const String &p_path) override;
	String get_system_dir(SystemDir p_dir) const override;
	String get_data_path() const override;
	String get_config_path() const override;
	String get_cache_path() const override;
	String get_unique_id() const override;

	/* Power */
	PowerState get_power_state() override;
	int get_power_seconds_left() override;
	int get_power_percent_left() override;

	OS_X11();
	~OS_X11() override;
};

#endif // QV_OS_X11_H
