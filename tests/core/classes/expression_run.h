#ifndef QV_TEST_EXPRESSION_RUN_H
#define QV_TEST_EXPRESSION_RUN_H

// Parses and runs one expression text the way scripts do, and keeps what a
// test looks at.

#include "core/classes/expression.h"

#include <string>

struct ExpressionRun {
	bool parsed = false;
	bool failed = false; // execution failed
	Variant value; // what execute returned (with show error off)
	std::string error; // get_error_text after the parse or the run
};

inline ExpressionRun run_expression(const String &p_text, const Array &p_inputs = Array(), Object *p_base = nullptr, const Vector<String> &p_names = Vector<String>()) {
	ExpressionRun r;
	Ref<Expression> e = memnew(Expression);
	r.parsed = e->parse(p_text, p_names) == OK;
	if (r.parsed) {
		r.value = e->execute(p_inputs, p_base, false);
		r.failed = e->has_execute_failed();
	}
	r.error = e->get_error_text().utf8().get_data();
	return r;
}

// Text form of a value with its type, for readable failures: "int:3".
inline std::string typed(const Variant &p_value) {
	return (Variant::get_type_name(p_value.get_type()) + ":" + String(p_value)).utf8().get_data();
}

#endif // QV_TEST_EXPRESSION_RUN_H
