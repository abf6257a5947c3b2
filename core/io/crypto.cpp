#include "core/io/crypto.h"

#include "core/templates/pool_vector.h"

#include "core/object/class_db.h"

void CryptoKey::_bind_methods() {
	ClassDB::bind_method("save", &CryptoKey::save);
	ClassDB::bind_method("load", &CryptoKey::load);
}

void X509Certificate::_bind_methods() {
	ClassDB::bind_method("save", &X509Certificate::save);
	ClassDB::bind_method("load", &X509Certificate::load);
}

Crypto *Crypto::create() {
	if (_create) {
		return _create();
	}
	ERR_FAIL_V(NULL); // NULL: the report reads "Returning: __null"
}

void Crypto::load_default_certificates(String p_path) {
	if (_load_default_certificates) {
		_load_default_certificates(p_path);
	}
}

void Crypto::_bind_methods() {
	ClassDB::bind_method("generate_random_bytes", &Crypto::generate_random_bytes);
	ClassDB::bind_method("generate_rsa", &Crypto::generate_rsa);
	ClassDB::bind_method("generate_self_signed_certificate", &Crypto::generate_self_signed_certificate,
			"CN=myserver,O=myorganisation,C=IT", "20140101000000", "20340101000000");
}

// Loads p_path into a new object of a back end's class. The object's own
// load reports what went wrong and the object is returned all the same,
// empty for a file it could not read; r_error is then left as the caller
// set it. A load that worked answers OK: left alone, the resource loader's
// starting ERR_CANT_OPEN made ResourceLoader.load report every certificate
// and key it loaded as a failure.
template <class T>
static RES _load_crypto_file(const String &p_path, Error *r_error) {
	Ref<T> obj = Ref<T>(T::create());
	if (obj.is_null()) {
		return RES();
	}
	if (obj->load(p_path) == OK && r_error) {
		*r_error = OK;
	}
	return obj;
}

RES ResourceFormatLoaderCrypto::load(const String &p_path, const String &p_original_path, Error *r_error) {
	String ext = p_path.get_extension().to_lower();
	if (ext == "crt") {
		return _load_crypto_file<X509Certificate>(p_path, r_error);
	}
	if (ext == "key") {
		return _load_crypto_file<CryptoKey>(p_path, r_error);
	}
	return RES();
}

void ResourceFormatLoaderCrypto::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("crt");
	p_extensions->push_back("key");
}

bool ResourceFormatLoaderCrypto::handles_type(const String &p_type) const {
	return p_type == "X509Certificate" || p_type == "CryptoKey";
}

String ResourceFormatLoaderCrypto::get_resource_type(const String &p_path) const {
	String ext = p_path.get_extension().to_lower();
	if (ext == "crt") {
		return "X509Certificate";
	}
	if (ext == "key") {
		return "CryptoKey";
	}
	return "";
}

Error ResourceFormatSaverCrypto::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Error err;
	Ref<X509Certificate> cert = p_resource;
	Ref<CryptoKey> key = p_resource;
	if (cert.is_valid()) {
		err = cert->save(p_path);
	} else if (key.is_valid()) {
		err = key->save(p_path);
	} else {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

bool ResourceFormatSaverCrypto::recognize(const RES &p_resource) const {
	return Object::cast_to<X509Certificate>(p_resource.ptr()) || Object::cast_to<CryptoKey>(p_resource.ptr());
}

void ResourceFormatSaverCrypto::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<X509Certificate>(p_resource.ptr())) {
		p_extensions->push_back("crt");
	} else if (Object::cast_to<CryptoKey>(p_resource.ptr())) {
		p_extensions->push_back("key");
	}
}
