#ifndef QV_POWER_X11_H
#define QV_POWER_X11_H

// PowerX11: the battery state, time and charge left, read from the first of
// the kernel's three power sources that can be read: the sysfs power-supply
// folder, the ACPI battery and adapter files under /proc/acpi, and the APM
// status file /proc/apm. Every query reads the files again; nothing is
// cached between queries. With several batteries, the one with the most
// time left wins, failing that the one with the highest charge.
//
// The files are looked for below a root folder ("" on a real system), so
// tests can lay out trees of their own.
//
// Threading: one query at a time (the fields are the query's scratch space).

#include "core/os/os.h"

class PowerX11 {
	int nsecs_left = -1; // -1: unknown
	int percent_left = -1; // -1: unknown, else 0 to 100
	OS::PowerState power_state = OS::POWERSTATE_UNKNOWN;
	String root; // prefix of every path the reader opens

	// Each fills the three fields and returns true, or false when its source is absent.
	bool GetPowerInfo_Linux_sys_class_power_supply();
	bool GetPowerInfo_Linux_proc_acpi();
	bool GetPowerInfo_Linux_proc_apm();
	// Merges one ACPI battery into the fields.
	void check_proc_acpi_battery(const String &p_node, bool *r_have_battery, bool *r_charging);
	// Takes a battery's figures when it beats the one chosen so far.
	bool choose_battery(int p_secs, int p_percent);
	// The file p_base/p_node/p_key: at most p_size - 1 bytes, zero-terminated.
	bool read_power_file(const String &p_base, const String &p_node, const char *p_key, char *r_buffer, int p_size);
	bool read_file(const String &p_path, char *r_buffer, int p_size);
	// Runs the sources in order; false when none could be read.
	bool update_power_state();

public:
	// The text scanners of the /proc files; each moves the cursor past what it took.
	static bool make_proc_acpi_key_val(char **p_ptr, char **r_key, char **r_val);
	static bool next_string(char **p_ptr, char **r_str);
	static bool int_string(char *p_str, int *r_val);

	OS::PowerState get_power_state();
	int get_power_seconds_left();
	int get_power_percent_left();

	explicit PowerX11(const String &p_root = "");
	virtual ~PowerX11() {}
};

#endif // QV_POWER_X11_H
