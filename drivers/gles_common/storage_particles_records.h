#ifndef QV_STORAGE_PARTICLES_RECORDS_H
#define QV_STORAGE_PARTICLES_RECORDS_H

// The particles settings that are only stored, one row each: the setter,
// the type it takes and the field of the record it writes. Every storage
// that keeps particles defines its setters from these rows, so a setting
// added here reaches them all; what a setter does beside storing (the
// amount reallocates buffers, the draw order starts histories) stays
// with each storage.
//   m_row(setter, value type, field)
#define QV_PARTICLES_STORED_SETTINGS(m_row)                                  \
	m_row(particles_set_emitting, bool, emitting)                            \
	m_row(particles_set_one_shot, bool, one_shot)                            \
	m_row(particles_set_lifetime, float, lifetime)                           \
	m_row(particles_set_pre_process_time, float, pre_process_time)           \
	m_row(particles_set_explosiveness_ratio, float, explosiveness)           \
	m_row(particles_set_randomness_ratio, float, randomness)                 \
	m_row(particles_set_speed_scale, float, speed_scale)                     \
	m_row(particles_set_use_local_coordinates, bool, use_local_coordinates)  \
	m_row(particles_set_process_material, RID, process_material)             \
	m_row(particles_set_fixed_fps, int, fixed_fps)                           \
	m_row(particles_set_fractional_delta, bool, fractional_delta)            \
	m_row(particles_set_emission_transform, const Transform &, emission_transform)

#endif // QV_STORAGE_PARTICLES_RECORDS_H
