/*
 * Answers each battery query by trying the sources in turn until one returns true, then handing
 * out one of the three shared fields that source filled. The sysfs and ACPI sources walk a folder
 * with one entry per device, read its small text files into stack buffers and let choose_battery()
 * decide whether the entry replaces the figures held so far. That comparison is made against the
 * fields themselves, so both sources reset them before the walk. The /proc texts are cut up in
 * place: the scanners write terminators into the buffer and move a cursor along it.
 */
#include "platform/x11/power_x11.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"

#include <climits>
#include <cstdlib>
#include <cstring>

static const char *proc_apm_path = "/proc/apm";
static const char *proc_acpi_battery_path = "/proc/acpi/battery";
static const char *proc_acpi_ac_adapter_path = "/proc/acpi/ac_adapter";
static const char *sys_class_power_supply_path = "/sys/class/power_supply";

PowerX11::PowerX11(const String &p_root) :
		root(p_root) {
}

/* Files */

bool PowerX11::read_file(const String &p_path, char *r_buffer, int p_size) {
	FileAccess *fd = FileAccess::open(p_path, FileAccess::READ);
	if (!fd) {
		return false;
	}
	// One byte is held back for the terminator, so a 64-byte buffer takes at most 63 bytes and a
	// longer file is cut short.
	const int br = fd->get_buffer(reinterpret_cast<uint8_t *>(r_buffer), p_size - 1);
	// Released before the result is checked, so that the failure path does not leak it.
	memdelete(fd);
	if (br < 0) {
		return false;
	}
	r_buffer[br] = '\0';
	return true;
}

bool PowerX11::read_power_file(const String &p_base, const String &p_node, const char *p_key, char *r_buffer, int p_size) {
	return read_file(p_base + "/" + p_node + "/" + p_key, r_buffer, p_size);
}

// Lists a folder of the file system; null (nothing left open) when it cannot be listed.
static DirAccess *_list_folder(const String &p_path) {
	DirAccess *dirp = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!dirp) {
		return nullptr;
	}
	if (dirp->change_dir(p_path) != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return nullptr;
	}
	return dirp;
}

// The next entry other than "." and ".."; empty at the end.
static String _next_entry(DirAccess *p_dir) {
	String name;
	do {
		name = p_dir->get_next();
	} while (name == "." || name == "..");
	return name;
}

// Ends what _list_folder() began and deletes the object; each listing that was opened must come
// through here once.
static void _end_listing(DirAccess *p_dir) {
	p_dir->list_dir_end();
	memdelete(p_dir);
}

/* Text scanners */

bool PowerX11::make_proc_acpi_key_val(char **p_ptr, char **r_key, char **r_val) {
	// Works on a local cursor and stores it back only on success. "present:   yes\n" yields the
	// key "present" and the value "yes", with the cursor at the start of the next line.
	char *ptr = *p_ptr;
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_key = ptr;
	while (*ptr != ':' && *ptr != '\0') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*(ptr++) = '\0';
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_val = ptr;
	while (*ptr != '\n' && *ptr != '\0') {
		ptr++;
	}
	// At the end of the text the cursor stays on the terminator, so the next call returns false
	// instead of running past the buffer.
	if (*ptr != '\0') {
		*(ptr++) = '\0';
	}
	*p_ptr = ptr;
	return true;
}

// Takes one word ended by a space, a newline or the end of the text. Leading newlines are not
// skipped: a cursor standing on one yields an empty word and true.
bool PowerX11::next_string(char **p_ptr, char **r_str) {
	char *ptr = *p_ptr;
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_str = ptr;
	while (*ptr != ' ' && *ptr != '\n' && *ptr != '\0') {
		ptr++;
	}
	if (*ptr != '\0') {
		*(ptr++) = '\0';
	}
	*p_ptr = ptr;
	return true;
}

bool PowerX11::int_string(char *p_str, int *r_val) {
	// next_string() can hand over an empty word, which is no number.
	if (*p_str == '\0') {
		return false;
	}
	const bool hex = p_str[0] == '0' && (p_str[1] == 'x' || p_str[1] == 'X');
	// Parsing stops at the first character that is no digit of the base, so "95%" gives 95 and
	// "0x09" gives 9.
	long value = strtol(hex ? p_str + 2 : p_str, nullptr, hex ? 16 : 10);
	// A long may be wider than an int, so the value is clamped before the cast.
	if (value > INT_MAX) {
		value = INT_MAX;
	} else if (value < INT_MIN) {
		value = INT_MIN;
	}
	*r_val = int(value);
	return true;
}

/* Sources */

bool PowerX11::choose_battery(int p_secs, int p_percent) {
	bool choose = false;
	// Charge decides only while neither side has a time. A known time beats -1 whatever the
	// charge: 3600 s at 40% stays chosen against an unknown time at 90%. When nothing at all is
	// known the newcomer is taken, so a first battery without figures still sets the state.
	if (p_secs < 0 && nsecs_left < 0) {
		choose = (p_percent < 0 && percent_left < 0) || p_percent > percent_left;
	} else if (p_secs > nsecs_left) {
		choose = true;
	}
	if (choose) {
		nsecs_left = p_secs;
		percent_left = p_percent;
	}
	return choose;
}

// Returns true once the folder can be listed, even if it holds no battery; the /proc sources are
// then not tried.
bool PowerX11::GetPowerInfo_Linux_sys_class_power_supply() {
	const String base = root + sys_class_power_supply_path;
	DirAccess *dirp = _list_folder(base);
	if (!dirp) {
		return false;
	}
	power_state = OS::POWERSTATE_NO_BATTERY; // stays so when no battery is listed
	// Figures left from the previous query would otherwise compete with the batteries read now.
	nsecs_left = -1;
	percent_left = -1;

	for (String name = _next_entry(dirp); !name.empty(); name = _next_entry(dirp)) {
		char info[64];
		// The kernel ends these values with a newline, which the comparisons here and below
		// include.
		if (!read_power_file(base, name, "type", info, sizeof(info)) || strcmp(info, "Battery\n") != 0) {
			continue; // mains adapters, USB supplies, device batteries
		}

		OS::PowerState st;
		// A battery without a "present" file counts as present; only an explicit 0 rules it out.
		if (read_power_file(base, name, "present", info, sizeof(info)) && strcmp(info, "0\n") == 0) {
			st = OS::POWERSTATE_NO_BATTERY;
		} else if (!read_power_file(base, name, "status", info, sizeof(info))) {
			st = OS::POWERSTATE_UNKNOWN;
		} else if (strcmp(info, "Charging\n") == 0) {
			st = OS::POWERSTATE_CHARGING;
		} else if (strcmp(info, "Discharging\n") == 0) {
			st = OS::POWERSTATE_ON_BATTERY;
		} else if (strcmp(info, "Full\n") == 0 || strcmp(info, "Not charging\n") == 0) {
			st = OS::POWERSTATE_CHARGED;
		} else {
			st = OS::POWERSTATE_UNKNOWN;
		}

		int pct = -1;
		if (read_power_file(base, name, "capacity", info, sizeof(info))) {
			pct = String(info).to_int();
			pct = pct > 100 ? 100 : pct;
		}
		int secs = -1;
		if (read_power_file(base, name, "time_to_empty_now", info, sizeof(info))) {
			secs = String(info).to_int();
			// Zero becomes unknown, as 0 > -1 would let it win over a battery that merely has no
			// time.
			secs = secs <= 0 ? -1 : secs;
		}

		// The state moves together with the figures, so all three fields describe the same
		// battery.
		if (choose_battery(secs, pct)) {
			power_state = st;
		}
	}
	_end_listing(dirp);
	return true;
}

// Any present battery sets r_have_battery, while r_charging follows the battery chosen. If either
// file cannot be read, the battery is left out and both flags stay as they were.
void PowerX11::check_proc_acpi_battery(const String &p_node, bool *r_have_battery, bool *r_charging) {
	const String base = root + proc_acpi_battery_path;
	char state[1024];
	char info[1024];
	if (!read_power_file(base, p_node, "state", state, sizeof(state)) || !read_power_file(base, p_node, "info", info, sizeof(info))) {
		return;
	}

	bool charge = false;
	int maximum = -1;
	int remaining = -1;
	char *ptr = state;
	char *key = nullptr;
	char *val = nullptr;
	while (make_proc_acpi_key_val(&ptr, &key, &val)) {
		if (strcmp(key, "present") == 0) {
			if (strcmp(val, "yes") == 0) {
				*r_have_battery = true;
			}
		} else if (strcmp(key, "charging state") == 0) {
			// "charging/discharging" is what some firmware says while charging.
			charge = strcmp(val, "charging/discharging") == 0 || strcmp(val, "charging") == 0;
		} else if (strcmp(key, "remaining capacity") == 0) {
			remaining = String(val).to_int();
		}
	}
	ptr = info;
	while (make_proc_acpi_key_val(&ptr, &key, &val)) {
		if (strcmp(key, "design capacity") == 0) {
			maximum = String(val).to_int();
		}
	}

	// A design capacity of 0 says nothing of the charge: unknown. Divided by,
	// it gives an infinite or NaN share whose conversion to int is undefined
	// (0% on x86).
	int pct = -1;
	if (maximum > 0 && remaining >= 0) {
		// 2100 left of a design capacity of 4200 gives 50. Fractions are cut off, and a charge
		// above the design capacity is held at 100.
		pct = int(float(remaining) / float(maximum) * 100.0f);
		pct = pct < 0 ? 0 : (pct > 100 ? 100 : pct);
	}
	if (choose_battery(-1, pct)) { // the files give no time
		*r_charging = charge;
	}
}

bool PowerX11::GetPowerInfo_Linux_proc_acpi() {
	nsecs_left = -1;
	percent_left = -1;
	power_state = OS::POWERSTATE_UNKNOWN;
	bool have_battery = false;
	bool have_ac = false;
	bool charging = false;

	DirAccess *dirp = _list_folder(root + proc_acpi_battery_path);
	if (!dirp) {
		return false;
	}
	for (String node = _next_entry(dirp); !node.empty(); node = _next_entry(dirp)) {
		check_proc_acpi_battery(node, &have_battery, &charging);
	}
	_end_listing(dirp);

	const String ac_base = root + proc_acpi_ac_adapter_path;
	dirp = _list_folder(ac_base);
	if (!dirp) {
		// The fields may already hold battery figures here; the false result keeps callers from
		// using them.
		return false;
	}
	for (String node = _next_entry(dirp); !node.empty(); node = _next_entry(dirp)) {
		char state[256];
		if (!read_power_file(ac_base, node, "state", state, sizeof(state))) {
			continue;
		}
		char *ptr = state;
		char *key = nullptr;
		char *val = nullptr;
		while (make_proc_acpi_key_val(&ptr, &key, &val)) {
			if (strcmp(key, "state") == 0 && strcmp(val, "on-line") == 0) {
				have_ac = true;
			}
		}
	}
	_end_listing(dirp);

	// Charging is tested before the adapter, so CHARGED means a battery on mains power that is not
	// charging.
	if (!have_battery) {
		power_state = OS::POWERSTATE_NO_BATTERY;
	} else if (charging) {
		power_state = OS::POWERSTATE_CHARGING;
	} else if (have_ac) {
		power_state = OS::POWERSTATE_CHARGED;
	} else {
		power_state = OS::POWERSTATE_ON_BATTERY;
	}
	return true;
}

// Parses one line of words. For "1.16 1.2 0x02 0x01 0x03 0x09 95% 120 min", the flag 0x09 has bit
// 3 set: charging, 95%, 7200 seconds. The fields are written only after the whole line has parsed.
bool PowerX11::GetPowerInfo_Linux_proc_apm() {
	char buf[128];
	if (!read_file(root + proc_apm_path, buf, sizeof(buf))) {
		return false;
	}

	// Driver version, BIOS version, APM flags, AC line status, battery
	// status, battery flag, percent, time, unit.
	char *ptr = buf;
	char *str = nullptr;
	for (int skipped = 0; skipped < 3; skipped++) {
		if (!next_string(&ptr, &str)) {
			return false;
		}
	}
	int values[5] = {}; // AC line status, battery status, battery flag, percent, time
	for (int &value : values) {
		if (!next_string(&ptr, &str) || !int_string(str, &value)) {
			return false;
		}
	}
	const int ac_status = values[0];
	const int battery_flag = values[2];
	const int battery_percent = values[3];
	int battery_time = values[4];
	if (!next_string(&ptr, &str)) {
		return false;
	}
	if (strcmp(str, "min") == 0) {
		// A negative time means unknown: left as it is, so that it cannot overflow.
		if (battery_time > INT_MAX / 60) {
			battery_time = INT_MAX;
		} else if (battery_time > 0) {
			battery_time *= 60;
		}
	}

	// Has to come first: 0xFF also has bits 7 and 3 set and would pass for a missing battery.
	if (battery_flag == 0xFF) {
		power_state = OS::POWERSTATE_UNKNOWN;
	} else if (battery_flag & (1 << 7)) {
		power_state = OS::POWERSTATE_NO_BATTERY;
	} else if (battery_flag & (1 << 3)) {
		power_state = OS::POWERSTATE_CHARGING;
	} else if (ac_status == 1) {
		power_state = OS::POWERSTATE_CHARGED;
	} else {
		power_state = OS::POWERSTATE_ON_BATTERY;
	}

	percent_left = -1;
	nsecs_left = -1;
	if (power_state != OS::POWERSTATE_UNKNOWN && power_state != OS::POWERSTATE_NO_BATTERY) {
		if (battery_percent >= 0) {
			percent_left = battery_percent > 100 ? 100 : battery_percent;
		}
		if (battery_time >= 0) {
			nsecs_left = battery_time;
		}
	}
	return true;
}

/* Queries */

bool PowerX11::update_power_state() {
	// Stops at the first source that succeeds, so a later one never overwrites its fields.
	return GetPowerInfo_Linux_sys_class_power_supply() || GetPowerInfo_Linux_proc_acpi() || GetPowerInfo_Linux_proc_apm();
}

OS::PowerState PowerX11::get_power_state() {
	// A failed source can leave values behind, so the field counts only when the update succeeds.
	// Each getter runs its own update, and answers from successive calls may belong to different
	// moments.
	return update_power_state() ? power_state : OS::POWERSTATE_UNKNOWN;
}

int PowerX11::get_power_seconds_left() {
	return update_power_state() ? nsecs_left : -1;
}

int PowerX11::get_power_percent_left() {
	return update_power_state() ? percent_left : -1;
}
