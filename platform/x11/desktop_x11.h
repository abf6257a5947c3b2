#ifndef QV_DESKTOP_X11_H
#define QV_DESKTOP_X11_H

// DesktopX11: what the X11 platform asks of the Linux desktop around the
// game: a blocking message box for fatal errors, opening a URI with the
// desktop's program, the trash, the user's well-known folders, the XDG base
// folders and the machine id. OS_X11's operations of the same names forward
// here. The desktop is reached through the environment, a few system files
// and desktop programs found through PATH and started by OS::execute, each
// argument passed literally.
//
// Any thread; alert, move_to_trash and get_system_dir block until their
// program ends.

#include "core/os/os.h"

#include <mutex>

class DesktopX11 {
public:
	// Runs the first of zenity, kdialog, Xdialog, xmessage found through
	// PATH (directory order first); prints the text when there is none.
	static void alert(const String &p_alert, const String &p_title);
	// Starts xdg-open, else gnome-open, else kde-open with the URI. A URI
	// that begins with "-" is refused: the opener would take it as an option,
	// and a URI often comes from outside (a link in received text), while
	// xdg-open has no "--" to end its options.
	static Error shell_open(const String &p_uri);
	// Moves a file or folder into the trash of its volume when that exists,
	// else into the home trash (made when missing), never over an item
	// already there. p_mounts: the mount table to search.
	static Error move_to_trash(const String &p_path, const char *p_mounts = "/proc/mounts");
	// The folder xdg-user-dir names for the kind; "." when it cannot run.
	static String get_system_dir(OS::SystemDir p_dir);
	// The XDG base folders: the variable's value whenever it is set, else
	// below HOME; the configuration folder is "." without either, and the
	// other two are then the configuration folder.
	static String get_data_path();
	static String get_config_path();
	static String get_cache_path();
	// The first non-blank line of /etc/machine-id, read once per process.
	static String get_unique_id();
	// The first non-blank line of a file, stripped; empty when there is none.
	static String read_machine_id(const String &p_path);

	// One file's machine id, read on the first get and kept from then on,
	// also when it gave "" (a missing, unreadable or blank file): the id a
	// process reports does not change while it runs, and a missing file is
	// not opened again on every ask.
	class MachineId {
	public:
		explicit MachineId(const String &p_path) :
				path(p_path) {}
		String get();

	private:
		const String path;
		std::mutex lock; // keeps two first callers apart
		bool read = false;
		String id;
	};
};

#endif // QV_DESKTOP_X11_H
