#ifndef QV_CANVAS_SHADOW_CONDITIONALS_H
#define QV_CANVAS_SHADOW_CONDITIONALS_H

// The shadow conditionals both drivers' canvas programs have, written once
// so that the enum and the define table of each program cannot drift apart:
// the gradient, then one filter per CanvasLightShadowFilter in its order
// (canvas_light_conditionals picks the filter by that order).
// QV_CANVAS_SHADOW_CONDITIONALS(m_entry) expands m_entry(NAME) for each.

#define QV_CANVAS_SHADOW_CONDITIONALS(m_entry) \
	m_entry(SHADOW_USE_GRADIENT)                \
	m_entry(SHADOW_FILTER_NEAREST)              \
	m_entry(SHADOW_FILTER_PCF3)                 \
	m_entry(SHADOW_FILTER_PCF5)                 \
	m_entry(SHADOW_FILTER_PCF7)                 \
	m_entry(SHADOW_FILTER_PCF9)                 \
	m_entry(SHADOW_FILTER_PCF13)

// An entry of a Conditionals enum.
#define QV_CONDITIONAL_ENUM_ENTRY(m_name) m_name,
// The line a program's source is given for the conditional when it is on.
#define QV_CONDITIONAL_DEFINE(m_name) "#define " #m_name "\n",

#endif // QV_CANVAS_SHADOW_CONDITIONALS_H
