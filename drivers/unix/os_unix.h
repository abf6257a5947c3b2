#ifndef QV_OS_UNIX_H
#define QV_OS_UNIX_H

// OS_Unix: the operations of the platform singleton that any POSIX system
// can serve: the start of the core (thread, lock, file and directory
// factories, the clock), clocks and calendar time, sleeping, child
// processes, the environment, the working directory, dynamic libraries, the
// locale, standard input, the executable's path, the user data directory
// and the console debugger's interrupt. The window system's operations are
// left to the platform above (OS_X11). Its constructor installs the
// terminal logger.
//
// Child processes are started from an argument vector, or, when their
// output is collected, through the shell with every word quoted; either
// way no argument can change what runs.

#include "core/os/os.h"

#include <sys/types.h>

class OS_Unix : public OS {
	uint64_t _clock_start = 0; // microseconds of the raw monotonic clock at initialize_core

	void _setup_clock();

public:
	virtual void initialize_core() override;
	virtual void finalize_core() override;

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	virtual String get_stdin_string(bool p_block = true) override;

	// A relative name is looked for beside the executable, then in its
	// ../lib, and only then in the working directory.
	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) override;
	virtual Error close_dynamic_library(void *p_library_handle) override;
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) override;

	// The target of /proc/self/exe (whatever its length), else argv[0].
	virtual String get_executable_path() const override;
	// Runs p_path with p_arguments. Blocking with r_pipe: through the shell,
	// every word quoted so it arrives literally; the output is collected
	// (standard error too when asked) and the exit code stored (127 for a
	// program the shell cannot find). Otherwise from an argument vector; not
	// blocking, the child starts a new session and its id is stored. A
	// program that cannot start there ends its child with a message on
	// standard error; the call itself still returns OK.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false, Mutex *p_pipe_mutex = nullptr) override;
	// SIGKILL, then waits for the process. Only a single process is
	// signalled: a pid of 0 or below (a group, or every process) is refused.
	virtual Error kill(const ProcessID &p_pid) override;
	// The system call kill uses; tests put one in that signals nothing.
	static int (*kill_func)(pid_t p_pid, int p_signal);
	virtual int get_process_id() const override;

	virtual Error set_cwd(const String &p_cwd) override;

	virtual bool has_environment(const String &p_var) const override;
	virtual String get_environment(const String &p_var) const override;
	virtual bool set_environment(const String &p_var, const String &p_value) const override;

	virtual String get_name() const override;

	virtual Date get_date(bool utc = false) const override;
	virtual Time get_time(bool utc = false) const override;
	virtual TimeZoneInfo get_time_zone_info() const override;
	virtual uint64_t get_unix_time() const override;
	virtual uint64_t get_system_time_secs() const override;
	virtual uint64_t get_system_time_msecs() const override;

	virtual void delay_usec(uint32_t p_usec) const override;
	virtual uint64_t get_ticks_usec() const override;

	// With a script debugger, SIGINT makes it stop at the next script line.
	virtual void initialize_debugging() override;

	// "LANG" up to its first "."; "en" when unset.
	virtual String get_locale() const override;
	// The directory behind "user://" (from the project's name and settings).
	virtual String get_user_data_dir() const override;
	virtual int get_processor_count() const override;

	virtual Error unix_initialize_audio(int p_audio_driver);

	OS_Unix();
};

#endif // QV_OS_UNIX_H
