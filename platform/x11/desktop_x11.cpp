#include "platform/x11/desktop_x11.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/string/print_string.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

/* Message box */

void DesktopX11::alert(const String &p_alert, const String &p_title) {
	// What was printed before the alert reaches its pipe or file now: the
	// dialog waits for a player, and a process ended while it waits would
	// lose the text still in its buffers.
	fflush(stdout);
	fflush(stderr);
	static const char *message_programs[] = { "zenity", "kdialog", "Xdialog", "xmessage" };

	// The first directory of PATH that holds any of them wins; within one
	// directory the order above decides.
	const Vector<String> path_elems = OS::get_singleton()->get_environment("PATH").split(":", false);
	String program;
	for (int i = 0; i < path_elems.size() && program.empty(); i++) {
		for (const char *name : message_programs) {
			const String tested_path = path_elems[i].plus_file(name);
			if (FileAccess::exists(tested_path)) {
				program = tested_path;
				break;
			}
		}
	}

	List<String> args;
	if (program.ends_with("zenity")) {
		args.push_back("--error");
		args.push_back("--width");
		args.push_back("500");
		args.push_back("--title");
		args.push_back(p_title);
		args.push_back("--text");
		args.push_back(p_alert);
	}
	if (program.ends_with("kdialog")) {
		args.push_back("--error");
		args.push_back(p_alert);
		args.push_back("--title");
		args.push_back(p_title);
	}
	if (program.ends_with("Xdialog")) {
		args.push_back("--title");
		args.push_back(p_title);
		args.push_back("--msgbox");
		args.push_back(p_alert);
		args.push_back("0");
		args.push_back("0");
	}
	if (program.ends_with("xmessage")) {
		args.push_back("-center");
		args.push_back("-title");
		args.push_back(p_title);
		args.push_back(p_alert);
	}

	if (program.length()) {
		OS::get_singleton()->execute(program, args, true);
	} else {
		print_line(p_alert);
	}
}

/* Opening URIs */

Error DesktopX11::shell_open(const String &p_uri) {
	// Handed on as the one argument, also when it starts with "-": xdg-open
	// refuses any argument that looks like an option (other than printing
	// its help or version) before it picks a program, so such a text never
	// reaches the desktop's opener as an option.
	List<String> args;
	args.push_back(p_uri);
	// execute is OK once the child exists: the next opener is tried only
	// when no process could be made.
	static const char *openers[] = { "xdg-open", "gnome-open", "kde-open" };
	Error ok = FAILED;
	for (const char *opener : openers) {
		ok = OS::get_singleton()->execute(opener, args, false);
		if (ok == OK) {
			break;
		}
	}
	return ok;
}

/* Trash */

// The mount point of the volume that holds p_path (for a link, what it
// points to); empty when it cannot be told.
static String _mount_point(const String &p_path, const char *p_mounts) {
	struct stat st;
	if (stat(p_path.utf8().get_data(), &st) != 0) {
		return String();
	}
	FILE *mtab = setmntent(p_mounts, "r");
	if (!mtab) {
		return String();
	}
	String found;
	struct mntent mnt;
	char buf[1024];
	while (getmntent_r(mtab, &mnt, buf, sizeof(buf))) {
		struct stat mnt_st;
		if (stat(mnt.mnt_dir, &mnt_st) == 0 && mnt_st.st_dev == st.st_dev) {
			found.parse_utf8(mnt.mnt_dir);
			break;
		}
	}
	endmntent(mtab);
	return found;
}

static String _find_trash_can(const String &p_path, const char *p_mounts) {
	// A volume's own trash is used only when it exists already.
	const String mnt = _mount_point(p_path, p_mounts);
	if (!mnt.empty()) {
		const String candidate = mnt + "/.Trash-" + itos(getuid()) + "/files";
		struct stat st;
		if (stat(candidate.utf8().get_data(), &st) == 0) {
			return candidate;
		}
	}
	// Else the home trash, below whichever of the two is set, taken as it is.
	String base;
	if (const char *data_home = getenv("XDG_DATA_HOME")) {
		base.parse_utf8(data_home);
		return base + "/Trash/files";
	}
	if (const char *home = getenv("HOME")) {
		base.parse_utf8(home);
		return base + "/.local/share/Trash/files";
	}
	return String();
}

static bool _is_empty_dir(const char *p_path) {
	DIR *dir = opendir(p_path);
	if (!dir) {
		return false;
	}
	bool empty = true;
	while (struct dirent *entry = readdir(dir)) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
			empty = false;
			break;
		}
	}
	closedir(dir);
	return empty;
}

// Whether an item of the trash holding the name blocks the move as mv into
// the trash can would block it: a folder over a folder that is not empty,
// a folder over anything else, anything else over a folder. Where mv would
// replace the earlier item instead (a file, a link, an empty folder), that
// item would be lost: the move takes the next free name.
static bool _blocks_move(const struct stat &p_source, const struct stat &p_held, const char *p_held_path) {
	if (S_ISDIR(p_source.st_mode) && S_ISDIR(p_held.st_mode)) {
		return !_is_empty_dir(p_held_path);
	}
	return S_ISDIR(p_source.st_mode) || S_ISDIR(p_held.st_mode);
}

// Moves p_path into the trash can under its own name, or under the first
// free "name.N" when an earlier item holds the name and mv would replace it
// (see _blocks_move). rename(2) within a volume; across volumes mv, with
// "--" ending its options, since a path beginning with "-" would otherwise
// be read as an option.
static bool _move_into(const String &p_path, const String &p_trash) {
	String source = p_path;
	while (source.length() > 1 && source.ends_with("/")) {
		source = source.substr(0, source.length() - 1);
	}
	const String name = source.get_file();
	if (name.empty() || name == "." || name == "..") {
		return false;
	}
	const CharString from = source.utf8();
	struct stat source_st;
	const bool source_seen = lstat(from.get_data(), &source_st) == 0;
	for (int n = 1; n <= 1000; n++) {
		const String dest = p_trash.plus_file(n == 1 ? name : name + "." + itos(n));
		const CharString to = dest.utf8();
		struct stat st;
		if (lstat(to.get_data(), &st) == 0) {
			if (n == 1 && (!source_seen || _blocks_move(source_st, st, to.get_data()))) {
				return false;
			}
			continue;
		}
		int result = renameat2(AT_FDCWD, from.get_data(), AT_FDCWD, to.get_data(), RENAME_NOREPLACE);
		if (result != 0 && errno == EINVAL) {
			result = rename(from.get_data(), to.get_data()); // a file system without the no-replace flag
		}
		if (result == 0) {
			return true;
		}
		if (errno == EEXIST) {
			continue; // taken since the test above
		}
		if (errno != EXDEV) {
			return false;
		}
		List<String> args;
		args.push_back("--");
		args.push_back(source);
		args.push_back(dest);
		int code = -1;
		const Error err = OS::get_singleton()->execute("mv", args, true, nullptr, nullptr, &code);
		return err == OK && code == 0;
	}
	return false;
}

Error DesktopX11::move_to_trash(const String &p_path, const char *p_mounts) {
	const String trash_path = _find_trash_can(p_path, p_mounts);
	if (trash_path.empty()) {
		ERR_PRINT("move_to_trash: Could not determine the trash can location");
		return FAILED;
	}

	DirAccess *dir_access = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	// With no file system accessor registered (before start-up) there is
	// nothing to make the trash can with: it would be called through null.
	ERR_FAIL_NULL_V(dir_access, FAILED);
	const Error err = dir_access->make_dir_recursive(trash_path);
	memdelete(dir_access);
	if (err != OK) {
		ERR_PRINT("move_to_trash: Could not create the trash can \"" + trash_path + "\"");
		return err;
	}

	if (!_move_into(p_path, trash_path)) {
		ERR_PRINT("move_to_trash: Could not move the resource \"" + p_path + "\" to the trash can \"" + trash_path + "\"");
		return FAILED;
	}
	return OK;
}

/* Folders */

String DesktopX11::get_system_dir(OS::SystemDir p_dir) {
	// By OS::SystemDir value: the names xdg-user-dir knows.
	static const char *xdg_names[] = { "DESKTOP", "PICTURES", "DOCUMENTS", "DOWNLOAD", "VIDEOS", "MUSIC", "PICTURES", "MUSIC" };
	const int count = int(sizeof(xdg_names) / sizeof(xdg_names[0]));
	const int dir = int(p_dir); // a script may pass any number
	List<String> args;
	args.push_back(dir >= 0 && dir < count ? xdg_names[dir] : "");

	String pipe;
	if (OS::get_singleton()->execute("xdg-user-dir", args, true, nullptr, &pipe) != OK) {
		return ".";
	}
	return pipe.strip_edges();
}

// The first two choices of a base folder: the variable's value when it is
// set, taken as it is (empty or relative too), else HOME joined with
// p_home_rel when HOME is set. False when neither is set.
static bool _base_folder(const char *p_variable, const char *p_home_rel, String &r_path) {
	const OS *os = OS::get_singleton();
	if (os->has_environment(p_variable)) {
		r_path = os->get_environment(p_variable);
		return true;
	}
	if (os->has_environment("HOME")) {
		r_path = os->get_environment("HOME").plus_file(p_home_rel);
		return true;
	}
	return false;
}

String DesktopX11::get_data_path() {
	String path;
	return _base_folder("XDG_DATA_HOME", ".local/share", path) ? path : OS::get_singleton()->get_config_path();
}

String DesktopX11::get_config_path() {
	String path;
	return _base_folder("XDG_CONFIG_HOME", ".config", path) ? path : String(".");
}

String DesktopX11::get_cache_path() {
	String path;
	return _base_folder("XDG_CACHE_HOME", ".cache", path) ? path : OS::get_singleton()->get_config_path();
}

/* Machine id */

String DesktopX11::read_machine_id(const String &p_path) {
	String id;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return id;
	}
	while (id.empty() && !f->eof_reached()) {
		id = f->get_line().strip_edges();
	}
	memdelete(f);
	return id;
}

String DesktopX11::MachineId::get() {
	std::lock_guard<std::mutex> guard(lock);
	if (!read) {
		id = read_machine_id(path);
		read = true;
	}
	return id;
}

String DesktopX11::get_unique_id() {
	static MachineId machine_id("/etc/machine-id");
	return machine_id.get();
}
