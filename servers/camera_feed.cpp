#include "servers/camera_feed.h"

#include "core/string/print_string.h"

int CameraFeed::next_id = 1;

CameraFeed::CameraFeed() :
		id(next_id++) {
}

void CameraFeed::set_active(bool p_active) {
	if (p_active == active) {
		return;
	}
	if (p_active) {
		if (activate_feed()) {
			print_line("Activate " + name);
			active = true;
		}
	} else {
		deactivate_feed();
		print_line("Deactivate " + name);
		active = false;
	}
}
