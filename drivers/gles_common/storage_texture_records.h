#ifndef QV_STORAGE_TEXTURE_RECORDS_H
#define QV_STORAGE_TEXTURE_RECORDS_H

// The texture read-backs every storage answers alike, straight from its own
// Texture record, one row each: the answer's type, the call, the record's
// field, and the answer for a texture the storage does not know (reported).
// A storage defines them all with QV_TEXTURE_READ_BACKS(its class); a
// read-back added here reaches every storage.
//   m_row(m_class, answer type, call, field, unknown answer)
#define QV_TEXTURE_READ_BACK_ROWS(m_row, m_class)                                        \
	m_row(m_class, uint32_t, texture_get_flags, flags, 0)                                \
	m_row(m_class, Image::Format, texture_get_format, format, Image::FORMAT_L8)          \
	m_row(m_class, RedoruRezize::TextureType, texture_get_type, type, RedoruRezize::TEXTURE_TYPE_2D) \
	m_row(m_class, uint32_t, texture_get_width, width, 0)                                \
	m_row(m_class, uint32_t, texture_get_height, height, 0)                              \
	m_row(m_class, uint32_t, texture_get_depth, depth, 0)                                \
	m_row(m_class, String, texture_get_path, path, String())

#define QV_TEXTURE_READ_BACK(m_class, m_type, m_name, m_field, m_unknown) \
	m_type m_class::m_name(RID p_texture) const {                          \
		const auto *texture = texture_owner.get_or_null(p_texture);        \
		ERR_FAIL_COND_V(!texture, m_unknown);                              \
		return texture->m_field;                                           \
	}

#define QV_TEXTURE_READ_BACKS(m_class) QV_TEXTURE_READ_BACK_ROWS(QV_TEXTURE_READ_BACK, m_class)

#endif // QV_STORAGE_TEXTURE_RECORDS_H
