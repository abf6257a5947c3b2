#ifndef QV_MARSHALLS_BIND_H
#define QV_MARSHALLS_BIND_H

// _Marshalls: the script singleton "Marshalls", turning values, raw bytes
// and UTF-8 text into standard Base64 (RFC 4648, "=" padding, no line
// breaks) and back, through the binary value encoding and CryptoCore's
// Base64. Stateless. A failed step reports and gives the empty value of
// the result type. The first instance (the start-up one) is the singleton
// until it is destroyed; instances made later by name leave it alone.
// register_core_singletons reads the pointer after the project's settings
// are loaded, and a settings value can make an instance by name and free it
// before then; a pointer moved to that instance would publish a freed object.

#include "core/object/object.h"
#include "core/templates/pool_vector.h"

class _Marshalls : public Object {
	QVCLASS(_Marshalls, Object);

protected:
	static void _bind_methods();

public:
	static inline _Marshalls *singleton = nullptr;

	String variant_to_base64(const Variant &p_var, bool p_full_objects = false);
	Variant base64_to_variant(const String &p_str, bool p_allow_objects = false);
	String raw_to_base64(const PoolVector<uint8_t> &p_arr);
	PoolVector<uint8_t> base64_to_raw(const String &p_str);
	String utf8_to_base64(const String &p_str);
	String base64_to_utf8(const String &p_str);

	_Marshalls();
	~_Marshalls() override;
};

#endif // QV_MARSHALLS_BIND_H
