// _OS: dates, clocks and sleeps. The clock readings are the platform's; the
// two conversions between Unix time and a calendar date are computed here on
// the proleptic Gregorian calendar in UTC, without the C library's time
// functions (which know the local zone and stop at the limits of time_t).

#include "core/bind/os_bind.h"

#include "core/os/os.h"
#include "core/variant/dictionary.h"

namespace {

const int64_t SECONDS_PER_DAY = 86400;
const int64_t DAYS_PER_ERA = 146097; // days in 400 Gregorian years
const int64_t UNIX_EPOCH_DAYS = 719468; // days from 0000-03-01 to 1970-01-01

// Days in each month, by leap year (index 1) or not.
const uint32_t MONTH_DAYS_TABLE[2][12] = {
	{ 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
	{ 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 }
};

int64_t floor_div(int64_t p_a, int64_t p_b) {
	return p_a / p_b - ((p_a % p_b != 0) && ((p_a < 0) != (p_b < 0)));
}

// Days since 1970-01-01 of a date (month 1-12, day 1-31). Years are counted
// from March so that the leap day ends its year; whole 400-year eras make it
// exact for any year without walking them one by one.
int64_t days_from_civil(int64_t p_year, int64_t p_month, int64_t p_day) {
	const int64_t y = p_year - (p_month <= 2 ? 1 : 0);
	const int64_t era = floor_div(y, 400);
	const int64_t year_of_era = y - era * 400; // 0-399
	const int64_t month_from_march = (p_month + 9) % 12; // March 0 .. February 11
	const int64_t day_of_year = (153 * month_from_march + 2) / 5 + p_day - 1;
	const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
	return era * DAYS_PER_ERA + day_of_era - UNIX_EPOCH_DAYS;
}

struct CivilDate {
	int64_t year;
	int month; // 1-12
	int day; // 1-31
};

// The inverse of days_from_civil.
CivilDate civil_from_days(int64_t p_days) {
	const int64_t z = p_days + UNIX_EPOCH_DAYS;
	const int64_t era = floor_div(z, DAYS_PER_ERA);
	const int64_t day_of_era = z - era * DAYS_PER_ERA; // 0-146096
	const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
	const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
	const int64_t month_from_march = (5 * day_of_year + 2) / 153;
	CivilDate date;
	date.day = int(day_of_year - (153 * month_from_march + 2) / 5 + 1);
	date.month = int(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
	date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
	return date;
}

} // namespace

Dictionary _OS::get_date(bool p_utc) const {
	const OS::Date date = OS::get_singleton()->get_date(p_utc);
	Dictionary out;
	out["year"] = date.year;
	out["month"] = (int)date.month;
	out["day"] = date.day;
	out["weekday"] = (int)date.weekday;
	out["dst"] = date.dst;
	return out;
}

Dictionary _OS::get_time(bool p_utc) const {
	const OS::Time time = OS::get_singleton()->get_time(p_utc);
	Dictionary out;
	out["hour"] = time.hour;
	out["minute"] = time.min;
	out["second"] = time.sec;
	return out;
}

Dictionary _OS::get_datetime(bool p_utc) const {
	// Two readings of the clock, the date first.
	Dictionary out = get_date(p_utc);
	const Dictionary time = get_time(p_utc);
	for (const Variant *key = time.next(); key; key = time.next(key)) {
		out[*key] = time[*key];
	}
	return out;
}

Dictionary _OS::get_time_zone_info() const {
	const OS::TimeZoneInfo zone = OS::get_singleton()->get_time_zone_info();
	Dictionary out;
	out["bias"] = zone.bias;
	out["name"] = zone.name;
	return out;
}

uint64_t _OS::get_unix_time() const {
	return OS::get_singleton()->get_unix_time();
}

Dictionary _OS::get_datetime_from_unix_time(int64_t p_unix_time) const {
	const int64_t days = floor_div(p_unix_time, SECONDS_PER_DAY);
	// Taken as a remainder: days * SECONDS_PER_DAY passes the 64-bit range
	// on the last day before INT64_MIN.
	const int64_t rem = p_unix_time % SECONDS_PER_DAY;
	const int64_t clock = rem < 0 ? rem + SECONDS_PER_DAY : rem; // 0-86399
	const CivilDate date = civil_from_days(days);

	Dictionary out;
	out["hour"] = clock / 3600;
	out["minute"] = (clock % 3600) / 60;
	out["second"] = clock % 60;
	out["year"] = date.year;
	out["month"] = date.month;
	out["day"] = date.day;
	out["weekday"] = ((days % 7) + 11) % 7; // 1970-01-01 was a Thursday
	return out;
}

// A value of the dictionary as an unsigned 32-bit number, or the default.
static uint32_t _datetime_field(const Dictionary &p_datetime, const char *p_key, uint32_t p_default) {
	const Variant key = String(p_key);
	return p_datetime.has(key) ? (uint32_t)p_datetime[key] : p_default;
}

int64_t _OS::get_unix_time_from_datetime(const Dictionary &p_datetime) const {
	// Unsigned, so a negative field fails its range check below.
	const uint32_t second = _datetime_field(p_datetime, "second", 0);
	const uint32_t minute = _datetime_field(p_datetime, "minute", 0);
	const uint32_t hour = _datetime_field(p_datetime, "hour", 0);
	const uint32_t day = _datetime_field(p_datetime, "day", 1);
	const uint32_t month = _datetime_field(p_datetime, "month", 1);
	const uint32_t year = _datetime_field(p_datetime, "year", 0);

	ERR_FAIL_COND_V(second > 59, 0);
	ERR_FAIL_COND_V(minute > 59, 0);
	ERR_FAIL_COND_V(hour > 23, 0);
	ERR_FAIL_COND_V(month > 12 || month == 0, 0);
	ERR_FAIL_COND_V(day > MONTH_DAYS_TABLE[(!((year) % 4) && (((year) % 100) || !((year) % 400)))][month - 1] || day == 0, 0);

	const int64_t days = days_from_civil(year, month, day);
	return days * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second;
}

uint64_t _OS::get_system_time_secs() const {
	return OS::get_singleton()->get_system_time_secs();
}

uint64_t _OS::get_system_time_msecs() const {
	return OS::get_singleton()->get_system_time_msecs();
}

void _OS::delay_usec(uint32_t p_usec) const {
	OS::get_singleton()->delay_usec(p_usec);
}

void _OS::delay_msec(uint32_t p_msec) const {
	// In 32 bits: more than 4294967 ms wraps to a shorter sleep.
	OS::get_singleton()->delay_usec(p_msec * 1000);
}

uint32_t _OS::get_ticks_msec() const {
	return OS::get_singleton()->get_ticks_msec();
}

uint64_t _OS::get_ticks_usec() const {
	return OS::get_singleton()->get_ticks_usec();
}

uint32_t _OS::get_splash_tick_msec() const {
	return (uint32_t)OS::get_singleton()->get_splash_tick_msec();
}
