#ifndef QV_JOINT_DEPRECATED_BULLET_H
#define QV_JOINT_DEPRECATED_BULLET_H

// Joint parameters this server does not support are reported once per
// process and place each: every use of the macro has its own switch.

#include "core/base/error_macros.h"
#include "core/string/ustring.h"

#define QV_BT_DEPRECATED_ONCE(m_msg)                                                                                   \
	{                                                                                                                  \
		static bool warned = false;                                                                                    \
		if (!warned) {                                                                                                 \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", String(m_msg), ERROR_TYPE_WARNING); \
			warned = true;                                                                                             \
		}                                                                                                              \
	}

#endif // QV_JOINT_DEPRECATED_BULLET_H
