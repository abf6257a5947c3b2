#ifndef QV_TEST_SERVER_SPY_H
#define QV_TEST_SERVER_SPY_H

// ServerSpy: a rendering server in front of the working one. It passes
// every operation on and, while recording, logs it first as
// "name(arg, arg, ...)": values as their text, RIDs as "#<id>" ("#0" for an
// empty handle), pointers and values scripts cannot hold as "?". Made after
// the working server, it is the singleton until it goes; then the working
// server is again.

#include "servers/redoru_rezize.h"
#include "servers/redoru_rezize_test_access.h"

#include <string>
#include <type_traits>
#include <vector>

inline std::string spy_rid(const RID &p_rid) {
	return "#" + std::to_string(p_rid.get_id());
}

template <class T>
std::string spy_arg(const T &p_value) {
	if constexpr (std::is_same<T, RID>::value) {
		return spy_rid(p_value);
	} else if constexpr (std::is_pointer<T>::value) {
		return "?";
	} else if constexpr (std::is_constructible<Variant, const T &>::value) {
		return String(Variant(p_value)).utf8().get_data();
	} else {
		return "?";
	}
}

inline std::string spy_args() {
	return "";
}

template <class T, class... Rest>
std::string spy_args(const T &p_first, const Rest &...p_rest) {
	std::string s = spy_arg(p_first);
	if constexpr (sizeof...(p_rest) > 0) {
		s += ", " + spy_args(p_rest...);
	}
	return s;
}

class ServerSpy : public RedoruRezize {
	RedoruRezize *inner;

public:
	bool recording = true;
	mutable std::vector<std::string> calls;

	void _log(const char *p_name, const std::string &p_args) const {
		if (recording) {
			calls.push_back(std::string(p_name) + "(" + p_args + ")");
		}
	}
	// The calls logged whose text starts with p_prefix, in order.
	std::vector<std::string> with(const std::string &p_prefix) const {
		std::vector<std::string> out;
		for (const std::string &c : calls) {
			if (c.compare(0, p_prefix.size(), p_prefix) == 0) {
				out.push_back(c);
			}
		}
		return out;
	}
	int count(const std::string &p_prefix) const { return int(with(p_prefix).size()); }
	void clear() { calls.clear(); }

#define QV_SPY_X(f, t, c, R, n, P, A, T) \
	R n P QV_RS_CONST(c) override {      \
		_log(#n, spy_args A);            \
		return inner->n A;               \
	}
#define QV_RS_X QV_SPY_X
	QV_RS_OPS
#undef QV_RS_X
#undef QV_SPY_X

	explicit ServerSpy(RedoruRezize *p_inner) :
			inner(p_inner) {}
	~ServerSpy() override { RedoruRezizeTestAccess::set_singleton(inner); }
};

#endif // QV_TEST_SERVER_SPY_H
