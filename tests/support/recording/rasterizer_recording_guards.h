#ifndef QV_RASTERIZER_RECORDING_GUARDS_H
#define QV_RASTERIZER_RECORDING_GUARDS_H

// The guard every recording storage operation opens with: the record of
// p_rid in m_owner, or the report and the empty answer. For the recording
// storage's own sources only.

#include "core/base/error_macros.h"

#define QV_RECORD_OR_FAIL(m_var, m_owner, m_rid) \
	auto *m_var = m_owner.get_or_null(m_rid);    \
	ERR_FAIL_COND(!m_var)
#define QV_RECORD_OR_FAIL_V(m_var, m_owner, m_rid, m_ret) \
	auto *m_var = m_owner.get_or_null(m_rid);             \
	ERR_FAIL_COND_V(!m_var, m_ret)

#endif // QV_RASTERIZER_RECORDING_GUARDS_H
