// The X11 clipboard: text only, read from the CLIPBOARD owner (else
// PRIMARY's), kept locally and served to other clients by the event thread
// once the game owns both selections.

#include "platform/x11/os_x11.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <time.h>

// How long a read waits for the owner's answer: an owner that never answers
// must not freeze the game.
static const int CLIPBOARD_WAIT_MSEC = 500;
static const uint64_t CLIPBOARD_POLL_MSEC = 5; // the longest look away from the queue

// The text targets the game serves, in the order TARGETS lists them.
static const char *const text_targets[] = {
	"UTF8_STRING",
	"COMPOUND_TEXT",
	"TEXT",
	"STRING",
	"text/plain;charset=utf-8",
	"text/plain",
};

void OS_X11::set_clipboard(const String &p_text) {
	{
		MutexLock lock(events_mutex);
		OS::set_clipboard(p_text);
	}
	XSetSelectionOwner(x11_display, XA_PRIMARY, x11_window, CurrentTime);
	XSetSelectionOwner(x11_display, XInternAtom(x11_display, "CLIPBOARD", 0), x11_window, CurrentTime);
	// Other clients ask the server who owns it: tell it now, not at the next frame.
	XFlush(x11_display);
}

Bool OS_X11::_predicate_clipboard_selection(Display *display, XEvent *event, XPointer arg) {
	return event->type == SelectionNotify && event->xselection.requestor == *(Window *)arg;
}

static uint64_t _monotonic_msec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Waits for the owner's SelectionNotify at most CLIPBOARD_WAIT_MSEC; the
// caller holds events_mutex, so the event thread cannot take it away.
bool OS_X11::_wait_for_selection_notify(Window p_window, XEvent *r_event) const {
	const uint64_t deadline = _monotonic_msec() + CLIPBOARD_WAIT_MSEC;
	while (true) {
		if (XCheckIfEvent(x11_display, r_event, _predicate_clipboard_selection, (XPointer)&p_window)) {
			return true;
		}
		const uint64_t now = _monotonic_msec();
		if (now >= deadline) {
			return false;
		}
		// The event thread may read the answer off the socket into the
		// queue (it waits on the mutex with it): look again every few ms.
		struct pollfd pfd = { ConnectionNumber(x11_display), POLLIN, 0 };
		poll(&pfd, 1, int(MIN(deadline - now, CLIPBOARD_POLL_MSEC)));
	}
}

String OS_X11::_get_clipboard_impl(Atom p_source, Window x11_window, Atom target) const {
	const Window owner = XGetSelectionOwner(x11_display, p_source);
	if (owner == x11_window) {
		return OS::get_clipboard();
	}
	if (owner == None) {
		return String();
	}

	const Atom selection = XA_PRIMARY;
	{
		MutexLock lock(events_mutex);
		XConvertSelection(x11_display, p_source, target, selection, x11_window, CurrentTime);
		XFlush(x11_display);
		XEvent event;
		if (!_wait_for_selection_notify(x11_window, &event) || event.xselection.property == None) {
			// No answer in time, or a refusal. The property is not read
			// then: it still holds the previous paste, which would come
			// back as if it were this owner's text.
			return String();
		}
	}

	Atom type;
	int format;
	unsigned long len, bytes_left, dummy;
	unsigned char *data = nullptr;
	XGetWindowProperty(x11_display, x11_window, selection, 0, 0, 0, AnyPropertyType, &type, &format, &len, &bytes_left, &data);
	if (data) {
		XFree(data);
		data = nullptr;
	}
	String ret;
	if (bytes_left) {
		const int result = XGetWindowProperty(x11_display, x11_window, selection, 0, long(bytes_left), 0, AnyPropertyType, &type, &format, &len, &dummy, &data);
		if (result == Success) {
			ret.parse_utf8((const char *)data);
		} else {
			printf("FAIL\n");
		}
		if (data) {
			XFree(data);
		}
	}
	return ret;
}

String OS_X11::_get_clipboard(Atom p_source, Window x11_window) const {
	String ret;
	const Atom utf8_atom = XInternAtom(x11_display, "UTF8_STRING", True);
	if (utf8_atom != None) {
		ret = _get_clipboard_impl(p_source, x11_window, utf8_atom);
	}
	if (ret.empty()) {
		ret = _get_clipboard_impl(p_source, x11_window, XA_STRING);
	}
	return ret;
}

String OS_X11::get_clipboard() const {
	String ret = _get_clipboard(XInternAtom(x11_display, "CLIPBOARD", 0), x11_window);
	if (ret.empty()) {
		ret = _get_clipboard(XA_PRIMARY, x11_window);
	}
	return ret;
}

void OS_X11::_handle_selection_request_event(XSelectionRequestEvent *p_event) {
	// The answer goes where the requester asked. A request naming no
	// property cannot be served: the write fails on the server (the error
	// handler only notes it) and the answer below says None, a refusal.
	const Atom property = p_event->property;
	XEvent respond;
	bool served = false;
	for (const char *name : text_targets) {
		if (p_event->target == XInternAtom(x11_display, name, 0)) {
			const CharString clip = OS::get_clipboard().utf8();
			XChangeProperty(x11_display, p_event->requestor, property, p_event->target, 8, PropModeReplace, (unsigned char *)clip.get_data(), clip.length());
			served = true;
			break;
		}
	}
	if (!served && p_event->target == XInternAtom(x11_display, "TARGETS", 0)) {
		Atom data[7];
		data[0] = XInternAtom(x11_display, "TARGETS", 0);
		for (int i = 0; i < 6; i++) {
			data[i + 1] = XInternAtom(x11_display, text_targets[i], 0);
		}
		XChangeProperty(x11_display, p_event->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char *)&data, 7);
		served = true;
	}
	if (!served) {
		char *target_name = XGetAtomName(x11_display, p_event->target);
		printf("No Target '%s'\n", target_name ? target_name : "");
		if (target_name) {
			XFree(target_name);
		}
	}
	respond.xselection.property = served ? property : None;
	respond.xselection.type = SelectionNotify;
	respond.xselection.display = p_event->display;
	respond.xselection.requestor = p_event->requestor;
	respond.xselection.selection = p_event->selection;
	respond.xselection.target = p_event->target;
	respond.xselection.time = p_event->time;
	XSendEvent(x11_display, p_event->requestor, True, NoEventMask, &respond);
	XFlush(x11_display);
}
