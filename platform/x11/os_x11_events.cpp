// The X event pump: the event thread that drains X's queue into
// polled_events, and process_xevents, which turns each batch into input
// events, main-loop notifications, window state and drag-and-drop steps on
// the main thread.

#include "platform/x11/os_x11.h"

#include "core/base/thread.h"
#include "core/os/main_loop.h"
#include "core/os/input_default.h"
#include "main/main.h"

#include <X11/Xatom.h>

void OS_X11::_poll_events_thread(void *p_os) {
	static_cast<OS_X11 *>(p_os)->_poll_events();
}

Bool OS_X11::_predicate_all_events(Display *p_display, XEvent *p_event, XPointer p_arg) {
	return True;
}

void OS_X11::_poll_events() {
	while (!events_thread_done) {
		// Xlib's own wait: it gives way to the replies other threads wait
		// for (the swap's) and returns only once an event is queued. A wait
		// on the socket instead woke on every such reply and, while the
		// waiting thread had not read it yet, found the socket readable and
		// nothing to take, over and over. And an event that such a thread
		// read into Xlib's queue along with its reply leaves the socket with
		// nothing to read: a wait on it slept out its timeout (a second of
		// lag the player sees) with the event queued. finalize wakes this
		// wait with a message.
		XEvent next;
		XPeekEvent(x11_display, &next);
		_drain_queued_events();
	}
}

void OS_X11::_drain_queued_events() {
	MutexLock lock(events_mutex);
	XEvent ev;
	while (XCheckIfEvent(x11_display, &ev, _predicate_all_events, nullptr)) {
		if (XFilterEvent(&ev, None)) {
			continue; // the input method took it
		}
		if (ev.type == SelectionRequest) {
			_handle_selection_request_event(&ev.xselectionrequest);
			continue;
		}
		if (ev.type == MappingNotify) {
			// Xlib keeps the key map it read last until told it changed.
			// Without the keyboard extension (some remote-desktop servers,
			// XKB_DISABLE) nothing else renews it: keys after a layout
			// change would read as the old layout's keysyms.
			XRefreshKeyboardMapping(&ev.xmapping);
			continue;
		}
		if (ev.type == KeyPress || ev.type == KeyRelease) {
			polled_keys.push_back(_look_up_key(ev.xkey));
		}
		_claim_generic_event(ev);
		polled_events.push_back(ev);
	}
}

// Xlib frees an unclaimed cookie's data at its next read of the connection,
// which is this thread's: the main thread gets a copy.
void OS_X11::_claim_generic_event(XEvent &p_event) {
	if (p_event.type != GenericEvent) {
		return;
	}
	XGenericEventCookie &cookie = p_event.xcookie;
	void *copy = nullptr;
	if (cookie.extension == xinput_state.xinput_opcode && XGetEventData(x11_display, &cookie)) {
		copy = XInputState::copy_event_data(cookie.evtype, cookie.data);
		XFreeEventData(x11_display, &cookie);
	}
	cookie.data = copy;
}

void OS_X11::process_xevents() {
	warp_pending = false;
	xinput_state.pen_pressure = 0;
	xinput_state.pen_tilt = Vector2();
	xinput_state.pen_pressure_valid = false;
	const bool grabbed = mouse_mode == MOUSE_MODE_CAPTURED || mouse_mode == MOUSE_MODE_CONFINED;

	// Events another thread's Xlib call moved into Xlib's queue while the
	// event thread slept in its wait do not wake it: take them here, so none
	// waits longer than a frame for some unrelated event to arrive.
	_drain_queued_events();
	{
		MutexLock lock(events_mutex);
		batch_events.resize(0);
		for (unsigned i = 0; i < polled_events.size(); i++) {
			batch_events.push_back(polled_events[i]);
		}
		polled_events.resize(0);
		batch_keys.resize(0);
		for (unsigned i = 0; i < polled_keys.size(); i++) {
			batch_keys.push_back(polled_keys[i]);
		}
		polled_keys.resize(0);
		batch_key_index = 0;
		batch_released.resize(0);
	}

	for (unsigned event_index = 0; event_index < batch_events.size(); event_index++) {
		XEvent &event = batch_events[event_index];
		if (event.type == GenericEvent) {
			if (event.xcookie.data) {
				_handle_xinput_event(event.xcookie);
				XInputState::free_event_data(event.xcookie.data);
				event.xcookie.data = nullptr;
			}
			continue;
		}
		_dispatch_event(batch_events, event_index, grabbed);
	}

	if (warp_pending) {
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, current_video_mode.width / 2, current_video_mode.height / 2);
	}
	// The event thread's wait does not flush: requests made this frame,
	// the warp among them, leave now.
	XFlush(x11_display);
	input->flush_accumulated_events();
}

void OS_X11::_dispatch_event(LocalVector<XEvent> &p_events, unsigned &p_index, bool p_grabbed) {
	XEvent &event = p_events[p_index];
	switch (event.type) {
		case KeyPress:
		case KeyRelease:
			last_event_time = event.xkey.time;
			_handle_key_event(&event.xkey, p_events, p_index);
			break;
		case ButtonPress:
		case ButtonRelease:
			last_event_time = event.xbutton.time;
			_handle_mouse_button(event.xbutton);
			break;
		case MotionNotify:
			_handle_mouse_motion(p_events, p_index, p_grabbed);
			break;
		case EnterNotify:
			if (!p_grabbed) {
				_send_notification(MainLoop::NOTIFICATION_WM_MOUSE_ENTER);
			}
			break;
		case LeaveNotify:
			if (!p_grabbed) {
				_send_notification(MainLoop::NOTIFICATION_WM_MOUSE_EXIT);
			}
			break;
		case FocusIn:
			_handle_focus_in(p_grabbed);
			break;
		case FocusOut:
			_handle_focus_out(p_grabbed);
			break;
		case Expose:
			Main::force_redraw_requested = true;
			break;
		case NoExpose:
			minimized = true;
			break;
		case VisibilityNotify:
			minimized = event.xvisibility.state == VisibilityFullyObscured;
			break;
		case ConfigureNotify: {
			if (xic) {
				set_ime_position(Point2(0, 1));
			}
			const XConfigureEvent &xc = event.xconfigure;
			if (xc.width != current_video_mode.width || xc.height != current_video_mode.height) {
				_note_window_size(xc.width, xc.height);
			}
		} break;
		case SelectionNotify:
			// Only the answer to a drop of ours: with no file list offered
			// (None), a stray answer naming no target is no drop. Taking it
			// for one read PRIMARY, handed the game an empty file list for a
			// drop that never happened and sent XdndFinished to a window
			// that never dragged (0 before any drag).
			if (dnd_requested_type != None && event.xselection.target == dnd_requested_type) {
				_handle_drop_selection();
			}
			break;
		case ClientMessage:
			_handle_client_message(event.xclient);
			break;
		default:
			break;
	}
}

void OS_X11::_send_notification(int p_what) {
	if (main_loop) {
		main_loop->notification(p_what);
	}
}

void OS_X11::_get_key_modifier_state(unsigned int p_x11_state, Ref<InputEventWithModifiers> p_event) {
	p_event->set_shift((p_x11_state & ShiftMask));
	p_event->set_control((p_x11_state & ControlMask));
	p_event->set_alt((p_x11_state & Mod1Mask));
	p_event->set_metakey((p_x11_state & Mod4Mask));
}

void OS_X11::_handle_mouse_button(XButtonEvent &p_event) {
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		p_event.x = int(last_mouse_position.x);
		p_event.y = int(last_mouse_position.y);
	}

	Ref<InputEventMouseButton> mb;
	mb.instance();
	_get_key_modifier_state(p_event.state, mb);
	// X numbers the middle button 2 and the right one 3.
	int index = int(p_event.button);
	if (index == 2) {
		index = BUTTON_MIDDLE;
	} else if (index == 3) {
		index = BUTTON_RIGHT;
	}
	mb->set_button_index(index);
	const uint32_t bit = 1u << (index - 1);
	if (p_event.type == ButtonPress) {
		last_button_mask |= bit;
	} else {
		last_button_mask &= ~bit;
	}
	mb->set_button_mask(last_button_mask);
	mb->set_position(Vector2(p_event.x, p_event.y));
	mb->set_global_position(mb->get_position());
	mb->set_pressed(p_event.type == ButtonPress);

	if (p_event.type == ButtonPress) {
		const uint64_t diff = get_ticks_usec() / 1000 - last_click_msec;
		const Vector2i position(p_event.x, p_event.y);
		if (index == last_click_button) {
			if (diff < 400 && Vector2(last_click_position).distance_to(Vector2(position)) < 5) {
				last_click_msec = 0;
				last_click_position = Vector2i(-100, -100);
				last_click_button = -1;
				mb->set_doubleclick(true);
			}
		} else if (index < BUTTON_WHEEL_UP || index > BUTTON_WHEEL_RIGHT) {
			last_click_button = index;
		}
		if (!mb->is_doubleclick()) {
			last_click_msec += diff;
			last_click_position = position;
		}
	}
	input->accumulate_input_event(mb);
}

void OS_X11::_handle_mouse_motion(LocalVector<XEvent> &p_events, unsigned &p_index, bool p_grabbed) {
	const Vector2i center(current_video_mode.width / 2, current_video_mode.height / 2);
	// A run of motions collapses into its last one; the echo of the centring
	// warp ends the run.
	while (true) {
		const XMotionEvent &motion = p_events[p_index].xmotion;
		if (mouse_mode == MOUSE_MODE_CAPTURED && motion.x == center.x && motion.y == center.y) {
			capture_center = center;
			break;
		}
		if (p_index + 1 < p_events.size() && p_events[p_index + 1].type == MotionNotify) {
			p_index++;
		} else {
			break;
		}
	}
	const XMotionEvent &motion = p_events[p_index].xmotion;
	last_event_time = motion.time;

	Vector2 pos(motion.x, motion.y);
	// A touch screen also moves the pointer to where the first touch began.
	if (xinput_state.active_touches.size() > 0 && xinput_state.touch_motion_filter.distance_squared_to(pos) < 2) {
		xinput_state.touch_motion_filter = Vector2(1e10, 1e10);
		return;
	}
	xinput_state.touch_motion_filter = Vector2(1e10, 1e10);

	Vector2 rel;
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		if (xinput_state.raw_relative_motion == Vector2()) {
			return;
		}
		capture_center = Vector2i(int(pos.x), int(pos.y));
		warp_pending = window_has_focus;
		last_mouse_position_valid = true;
		rel = xinput_state.raw_relative_motion;
		pos = Vector2(center);
	} else {
		if (!last_mouse_position_valid) {
			last_mouse_position = pos;
			last_mouse_position_valid = true;
		}
		rel = pos - last_mouse_position;
	}
	xinput_state.raw_relative_motion = Vector2();

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	if (xinput_state.pen_pressure_valid) {
		mm->set_pressure(xinput_state.pen_pressure);
	} else {
		mm->set_pressure((get_mouse_button_state() & BUTTON_MASK_LEFT) ? 1.0f : 0.0f);
	}
	mm->set_tilt(xinput_state.pen_tilt);
	_get_key_modifier_state(motion.state, mm);
	mm->set_button_mask(get_mouse_button_state());
	const Vector2 posi(int(pos.x), int(pos.y));
	mm->set_position(posi);
	mm->set_global_position(posi);
	input->set_mouse_position(posi);
	mm->set_speed(input->get_last_mouse_speed());
	mm->set_relative(rel);
	last_mouse_position = pos;

	// A grabbed pointer of a window without focus moves nothing in the game.
	if (window_has_focus || !p_grabbed) {
		input->accumulate_input_event(mm);
	}
}

void OS_X11::_handle_focus_in(bool p_grabbed) {
	minimized = false;
	window_has_focus = true;
	_send_notification(MainLoop::NOTIFICATION_WM_FOCUS_IN);
	window_focused = true;
	if (p_grabbed) {
		if (mouse_mode == MOUSE_MODE_CONFINED) {
			XUndefineCursor(x11_display, x11_window);
		} else if (mouse_mode == MOUSE_MODE_CAPTURED) {
			XDefineCursor(x11_display, x11_window, null_cursor);
		}
		XGrabPointer(x11_display, x11_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, x11_window, None, CurrentTime);
	}
	if (xic) {
		MutexLock lock(events_mutex);
		XSetICFocus(xic);
	}
}

void OS_X11::_handle_focus_out(bool p_grabbed) {
	window_has_focus = false;
	input->release_pressed_events();
	_send_notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
	window_focused = false;
	if (p_grabbed) {
		if (mouse_mode == MOUSE_MODE_CAPTURED) {
			XUndefineCursor(x11_display, x11_window);
		}
		XUngrabPointer(x11_display, CurrentTime);
	}
	Vector<Ref<InputEvent>> released = xinput_state.release_touches();
	for (int i = 0; i < released.size(); i++) {
		input->accumulate_input_event(released[i]);
	}
	if (xic) {
		MutexLock lock(events_mutex);
		XUnsetICFocus(xic);
	}
}

void OS_X11::_send_dnd_message(Window p_target, Atom p_type, long p_word1, long p_word2, long p_word4) {
	XClientMessageEvent m = {};
	m.type = ClientMessage;
	m.display = x11_display;
	m.window = p_target;
	m.message_type = p_type;
	m.format = 32;
	m.data.l[0] = x11_window;
	m.data.l[1] = p_word1;
	m.data.l[2] = p_word2;
	m.data.l[3] = 0;
	m.data.l[4] = p_word4;
	XSendEvent(x11_display, p_target, False, NoEventMask, (XEvent *)&m);
}

// The property's whole value, read 1024 units first and then twice as many
// until nothing remains; free with XFree.
struct PropertyValue {
	unsigned char *data = nullptr;
	int format = 0;
	unsigned long nitems = 0;
	Atom type = None;
};

static PropertyValue _read_whole_property(Display *p_display, Window p_window, Atom p_property) {
	PropertyValue value;
	unsigned long bytes_after = 0;
	long read_units = 1024;
	do {
		if (value.data) {
			XFree(value.data);
			value.data = nullptr;
		}
		if (XGetWindowProperty(p_display, p_window, p_property, 0, read_units, False, AnyPropertyType, &value.type, &value.format, &value.nitems, &bytes_after, &value.data) != Success) {
			value = PropertyValue();
			return value;
		}
		read_units *= 2;
	} while (bytes_after != 0);
	return value;
}

Atom OS_X11::_pick_uri_list_type(const Atom *p_types, int p_count) const {
	for (int i = 0; i < p_count; i++) {
		if (p_types[i] == None) {
			continue;
		}
		char *name = XGetAtomName(x11_display, p_types[i]);
		const bool match = name && strcmp(name, "text/uri-list") == 0;
		if (name) {
			XFree(name);
		}
		if (match) {
			return p_types[i];
		}
	}
	return None;
}

void OS_X11::_handle_client_message(const XClientMessageEvent &p_event) {
	// Only the window manager's delete request quits. Testing the first
	// word alone would end the game on messages that ask nothing of the
	// sort: another client's or the window manager's message whose first
	// word happens to hold the atom's number, and, on a display where no
	// client had made WM_DELETE_WINDOW (the atom is then None), every
	// message whose first word is 0, such as an XEMBED one at CurrentTime.
	if (p_event.message_type == wm_protocols_atom && (unsigned int)p_event.data.l[0] == (unsigned int)wm_delete_atom) {
		_send_notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
		return;
	}

	if (p_event.message_type == dnd_enter_atom) {
		const Window source = p_event.data.l[0];
		dnd_version = int(p_event.data.l[1] >> 24);
		if (p_event.data.l[1] & 1) {
			// More than three types: the full list is on the source window.
			PropertyValue list = _read_whole_property(x11_display, source, XInternAtom(x11_display, "XdndTypeList", False));
			dnd_requested_type = list.format == 32 ? _pick_uri_list_type((const Atom *)list.data, int(list.nitems)) : None;
			if (list.data) {
				XFree(list.data);
			}
		} else {
			const Atom types[3] = { Atom(p_event.data.l[2]), Atom(p_event.data.l[3]), Atom(p_event.data.l[4]) };
			dnd_requested_type = _pick_uri_list_type(types, 3);
		}
	} else if (p_event.message_type == dnd_position_atom) {
		_send_dnd_message(p_event.data.l[0], dnd_status_atom, dnd_requested_type != None, 0, dnd_action_copy_atom);
		XFlush(x11_display);
	} else if (p_event.message_type == dnd_drop_atom) {
		if (dnd_requested_type == None) {
			_send_dnd_message(p_event.data.l[0], dnd_finished_atom, 0, None, 0);
			return;
		}
		dnd_source_window = p_event.data.l[0];
		const ::Time time = dnd_version >= 1 ? ::Time(p_event.data.l[2]) : CurrentTime;
		XConvertSelection(x11_display, dnd_selection_atom, dnd_requested_type, XInternAtom(x11_display, "PRIMARY", False), x11_window, time);
	}
}

String OS_X11::_read_window_property_text(Window p_window, Atom p_property) {
	PropertyValue value = _read_whole_property(x11_display, p_window, p_property);
	String text;
	if (value.data) {
		const int unit = value.format == 32 ? int(sizeof(long)) : value.format / 8;
		text.parse_utf8((const char *)value.data, int(value.nitems) * unit);
		XFree(value.data);
	}
	return text;
}

void OS_X11::_handle_drop_selection() {
	const String text = _read_window_property_text(x11_window, XInternAtom(x11_display, "PRIMARY", False));
	Vector<String> files = text.split("\n", false);
	for (int i = 0; i < files.size(); i++) {
		files.write[i] = files[i].replace("file://", "").http_unescape().strip_edges();
	}
	if (main_loop) {
		main_loop->drop_files(files, 0);
	}
	_send_dnd_message(dnd_source_window, dnd_finished_atom, 1, dnd_action_copy_atom, 0);
}

void OS_X11::_handle_xinput_event(const XGenericEventCookie &p_cookie) {
	switch (p_cookie.evtype) {
		case XI_HierarchyChanged:
		case XI_DeviceChanged:
			refresh_device_info();
			break;
		case XI_RawMotion:
			xinput_state.handle_raw_motion(static_cast<const XIRawEvent *>(p_cookie.data));
			break;
		case XI_TouchBegin:
		case XI_TouchUpdate:
		case XI_TouchEnd: {
			const XIDeviceEvent *event = static_cast<const XIDeviceEvent *>(p_cookie.data);
			Ref<InputEvent> touch = xinput_state.handle_touch(p_cookie.evtype, event->detail, Vector2(event->event_x, event->event_y));
			if (touch.is_valid()) {
				input->accumulate_input_event(touch);
			}
		} break;
		default:
			break;
	}
}
