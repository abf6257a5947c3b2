#ifndef QV_TEST_LOGGED_TEXT_H
#define QV_TEST_LOGGED_TEXT_H

// LoggedText: a logger that appends everything that reaches the OS's
// loggers (ordinary and error output alike) to a string. The OS owns its
// loggers until it goes, so the string must outlive the OS (a static one).

#include "core/base/logger.h"

#include <cstdarg>
#include <cstdio>
#include <string>

class LoggedText : public Logger {
public:
	std::string *text;
	explicit LoggedText(std::string *p_text) :
			text(p_text) {}
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		char buf[1024];
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		*text += buf;
	}
};

#endif // QV_TEST_LOGGED_TEXT_H
