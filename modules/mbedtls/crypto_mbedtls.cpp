#include "modules/mbedtls/crypto_mbedtls.h"

#include "core/io/compression.h"
#include "core/io/file_access.h"
#include "core/templates/pool_vector.h"
#include "modules/mbedtls/certs_bundle.h"

#include <mbedtls/pem.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/x509_csr.h>

#include <cstring>

// The longest file whose text and terminating zero an int-sized buffer can
// hold; past it the length would wrap when sizing and reading the buffer.
static const uint64_t MAX_PEM_FILE = uint64_t(INT32_MAX) - 1;
static const int PEM_CERT_BUFFER = 4096;
static const int PEM_KEY_BUFFER = 16000;
// What the generator hands out per request.
static const int DRBG_MAX_REQUEST = 1024;

// The whole of an open file plus a terminating zero (the PEM parsers want
// it), in r_buf; false when it cannot be read whole. A file too long for the
// buffer is refused unread: its length, cut to an int, would size a buffer
// shorter than the file and the zero would be written past its end.
static bool _read_terminated(FileAccess *p_file, Vector<uint8_t> &r_buf) {
	uint64_t len = p_file->get_len();
	if (len > MAX_PEM_FILE) {
		return false;
	}
	// A buffer the allocator refuses (reported there) is a file that cannot
	// be read whole; it was read into the null pointer the refusal left.
	if (r_buf.resize(len + 1) != OK) {
		return false;
	}
	uint8_t *w = r_buf.ptrw();
	int got = p_file->get_buffer(w, (int)len);
	w[len] = 0;
	return got == (int)len;
}

// CryptoKeyMbedTLS

CryptoKeyMbedTLS::CryptoKeyMbedTLS() {
	mbedtls_pk_init(&pk);
}

CryptoKeyMbedTLS::~CryptoKeyMbedTLS() {
	mbedtls_pk_free(&pk);
}

void CryptoKeyMbedTLS::take(mbedtls_pk_context *p_pk) {
	mbedtls_pk_free(&pk);
	pk = *p_pk;
	mbedtls_pk_init(p_pk);
}

Error CryptoKeyMbedTLS::load(String p_path) {
	ERR_FAIL_COND_V(locks, ERR_ALREADY_IN_USE);
	FileAccessRef f(FileAccess::open(p_path, FileAccess::READ));
	ERR_FAIL_COND_V(!f, ERR_INVALID_PARAMETER);
	Vector<uint8_t> buf;
	ERR_FAIL_COND_V_MSG(!_read_terminated(f.get(), buf), ERR_INVALID_PARAMETER, "The key file is too large or cannot be read: " + p_path);
	f->close();
	// Parsed into a fresh context: the library refuses to parse over a key,
	// and a failed load must leave the old key as it was.
	mbedtls_pk_context parsed;
	mbedtls_pk_init(&parsed);
	int ret = mbedtls_pk_parse_key(&parsed, buf.ptr(), buf.size(), nullptr, 0);
	mbedtls_platform_zeroize(buf.ptrw(), buf.size());
	if (ret == 0) {
		take(&parsed);
	}
	mbedtls_pk_free(&parsed);
	ERR_FAIL_COND_V(ret, FAILED);
	return OK;
}

Error CryptoKeyMbedTLS::save(String p_path) {
	FileAccessRef f(FileAccess::open(p_path, FileAccess::WRITE));
	ERR_FAIL_COND_V(!f, ERR_INVALID_PARAMETER);
	unsigned char *buf = (unsigned char *)Memory::alloc_static(PEM_KEY_BUFFER);
	ERR_FAIL_COND_V(!buf, ERR_OUT_OF_MEMORY); // a failed allocation would be written through null
	memset(buf, 0, PEM_KEY_BUFFER);
	int ret = is_empty() ? -1 : mbedtls_pk_write_key_pem(&pk, buf, PEM_KEY_BUFFER);
	if (ret == 0) {
		f->store_buffer(buf, (int)strlen((const char *)buf));
	}
	mbedtls_platform_zeroize(buf, PEM_KEY_BUFFER);
	Memory::free_static(buf);
	if (ret != 0) {
		ERR_FAIL_V(FAILED);
	}
	return OK;
}

// X509CertificateMbedTLS

X509CertificateMbedTLS::X509CertificateMbedTLS() {
	mbedtls_x509_crt_init(&cert);
}

X509CertificateMbedTLS::~X509CertificateMbedTLS() {
	mbedtls_x509_crt_free(&cert);
}

int X509CertificateMbedTLS::get_count() const {
	int n = 0;
	for (const mbedtls_x509_crt *c = &cert; c && c->raw.len; c = c->next) {
		n++;
	}
	return n;
}

Error X509CertificateMbedTLS::load(String p_path) {
	ERR_FAIL_COND_V(locks, ERR_ALREADY_IN_USE);
	FileAccessRef f(FileAccess::open(p_path, FileAccess::READ));
	ERR_FAIL_COND_V(!f, ERR_INVALID_PARAMETER);
	Vector<uint8_t> buf;
	ERR_FAIL_COND_V_MSG(!_read_terminated(f.get(), buf), ERR_INVALID_PARAMETER, "The certificate file is too large or cannot be read: " + p_path);
	f->close();
	int ret = mbedtls_x509_crt_parse(&cert, buf.ptr(), buf.size());
	ERR_FAIL_COND_V(ret, FAILED);
	return OK;
}

Error X509CertificateMbedTLS::load_from_memory(const uint8_t *p_buffer, int p_len) {
	ERR_FAIL_COND_V(locks, ERR_ALREADY_IN_USE);
	// A negative length would reach the library as a huge size and have it
	// read far past the caller's buffer.
	ERR_FAIL_COND_V(p_len < 0, ERR_INVALID_PARAMETER);
	int ret = mbedtls_x509_crt_parse(&cert, p_buffer, (size_t)p_len);
	ERR_FAIL_COND_V(ret, FAILED);
	return OK;
}

Error X509CertificateMbedTLS::save(String p_path) {
	FileAccessRef f(FileAccess::open(p_path, FileAccess::WRITE));
	ERR_FAIL_COND_V(!f, ERR_INVALID_PARAMETER);
	unsigned char buf[PEM_CERT_BUFFER];
	for (mbedtls_x509_crt *c = &cert; c && c->raw.len; c = c->next) {
		size_t wrote = 0;
		int ret = mbedtls_pem_write_buffer("-----BEGIN CERTIFICATE-----\n", "-----END CERTIFICATE-----\n",
				c->raw.p, c->raw.len, buf, sizeof(buf), &wrote);
		if (ret != 0 || wrote == 0) {
			ERR_FAIL_V(FAILED);
		}
		f->store_buffer(buf, (int)wrote - 1); // without the terminating zero
	}
	return OK;
}

// CryptoMbedTLS

CryptoMbedTLS::CryptoMbedTLS() {
	mbedtls_ctr_drbg_init(&ctr_drbg);
	mbedtls_entropy_init(&entropy);
	int ret = mbedtls_ctr_drbg_seed(&ctr_drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
	seeded = ret == 0;
	if (!seeded) {
		ERR_PRINT(" failed\n  ! mbedtls_ctr_drbg_seed returned an error" + itos(ret));
	}
}

CryptoMbedTLS::~CryptoMbedTLS() {
	mbedtls_ctr_drbg_free(&ctr_drbg);
	mbedtls_entropy_free(&entropy);
}

void CryptoMbedTLS::initialize_crypto() {
	Crypto::_create = create;
	Crypto::_load_default_certificates = load_default_certificates;
	X509CertificateMbedTLS::make_default();
	CryptoKeyMbedTLS::make_default();
}

void CryptoMbedTLS::finalize_crypto() {
	Crypto::_create = nullptr;
	Crypto::_load_default_certificates = nullptr;
	std::lock_guard<std::mutex> lock(default_certs_mutex);
	if (default_certs) {
		memdelete(default_certs);
		default_certs = nullptr;
	}
	X509CertificateMbedTLS::finalize();
	CryptoKeyMbedTLS::finalize();
}

void CryptoMbedTLS::load_default_certificates(String p_path) {
	std::lock_guard<std::mutex> lock(default_certs_mutex);
	ERR_FAIL_COND(default_certs != NULL); // NULL: the report reads "default_certs != __null"
	default_certs = memnew(X509CertificateMbedTLS);
	if (p_path.empty()) {
		_load_bundled_certs(default_certs);
	} else {
		default_certs->load(p_path);
	}
}

X509CertificateMbedTLS *CryptoMbedTLS::get_default_certs() {
	std::lock_guard<std::mutex> lock(default_certs_mutex);
	return default_certs;
}

// The value of a Base64 digit, 64 for the padding "=" and the blanks a PEM
// block's lines may hold, 65 for any other byte.
static uint8_t _base64_value(uint8_t p_c) {
	if (p_c >= 'A' && p_c <= 'Z') {
		return p_c - 'A';
	}
	if (p_c >= 'a' && p_c <= 'z') {
		return p_c - 'a' + 26;
	}
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0' + 52;
	}
	if (p_c == '+') {
		return 62;
	}
	if (p_c == '/') {
		return 63;
	}
	return (p_c == '=' || p_c == ' ' || p_c == '\t' || p_c == '\r' || p_c == '\n') ? 64 : 65;
}

// Appends every certificate of a PEM text to p_chain as the library's PEM
// parse does: each block between its header and footer decoded from
// Base64, then handed to the DER parse. The library decodes in constant
// time, which suits secret keys; the bundle is public, and its 129
// certificates decoded that way took a twentieth of the embedded game's
// start-up. False, with the chain as it then is, at the first block that
// does not decode or parse, and for a text without any.
bool CryptoMbedTLS::parse_public_pem_certificates(mbedtls_x509_crt *p_chain, const uint8_t *p_text, int p_len) {
	static const char *header = "-----BEGIN CERTIFICATE-----";
	static const char *footer = "-----END CERTIFICATE-----";
	const int header_len = int(strlen(header)), footer_len = int(strlen(footer));
	const char *text = (const char *)p_text;
	const char *end = text + p_len;
	Vector<uint8_t> der;
	int found = 0;
	for (const char *at = strstr(text, header); at; at = strstr(at, header)) {
		at += header_len;
		const char *stop = strstr(at, footer);
		if (!stop || stop > end) {
			return false;
		}
		if (der.resize(int(stop - at) / 4 * 3 + 3) != OK) {
			return false; // no room to decode into (resize reported it)
		}
		uint8_t *w = der.ptrw();
		int len = 0, digits = 0, pads = 0;
		uint32_t bits = 0;
		for (const char *c = at; c < stop; c++) {
			const uint8_t v = _base64_value(uint8_t(*c));
			if (v == 65 || (v < 64 && pads)) {
				return false; // not Base64, or a digit after the padding
			}
			if (v == 64) {
				pads += *c == '=';
				continue;
			}
			bits = (bits << 6) | v;
			if (++digits == 4) {
				w[len++] = uint8_t(bits >> 16);
				w[len++] = uint8_t(bits >> 8);
				w[len++] = uint8_t(bits);
				digits = 0;
				bits = 0;
			}
		}
		if (digits == 1 || pads > 2 || (digits && digits + pads != 4) || (!digits && pads)) {
			return false;
		}
		if (digits == 2) {
			w[len++] = uint8_t(bits >> 4);
		} else if (digits == 3) {
			w[len++] = uint8_t(bits >> 10);
			w[len++] = uint8_t(bits >> 2);
		}
		if (len == 0 || mbedtls_x509_crt_parse_der(p_chain, w, size_t(len)) != 0) {
			return false;
		}
		at = stop + footer_len;
		found++;
	}
	return found > 0;
}

void CryptoMbedTLS::_load_bundled_certs(X509CertificateMbedTLS *r_certs) {
	Vector<uint8_t> text;
	text.resize(_certs_uncompressed_size + 1);
	int got = Compression::decompress(text.ptrw(), _certs_uncompressed_size, _certs_compressed, _certs_compressed_size, Compression::MODE_DEFLATE);
	text.ptrw()[_certs_uncompressed_size] = 0;
	if (got == _certs_uncompressed_size) {
		if (!parse_public_pem_certificates(r_certs->get_chain(), text.ptr(), text.size())) {
			// Not reached with the bundle as built; should it ever be, the
			// library's own parse starts again from an empty chain and
			// reports what it refuses.
			mbedtls_x509_crt_free(r_certs->get_chain());
			mbedtls_x509_crt_init(r_certs->get_chain());
			r_certs->load_from_memory(text.ptr(), text.size());
		}
	} else {
		ERR_PRINT("The bundled CA store does not inflate to its recorded size.");
	}
}

// Served in pieces the generator accepts; a generator that cannot deliver
// gives an empty array rather than bytes that were never filled.
PoolByteArray CryptoMbedTLS::generate_random_bytes(int p_bytes) {
	// A generator never seeded works from a state no entropy reached: its
	// bytes would be predictable, handed out as random.
	ERR_FAIL_COND_V_MSG(!seeded, PoolByteArray(), "The random generator is not seeded.");
	PoolByteArray out;
	// Bytes the allocator refuses (reported there) give the empty array of
	// a generator that cannot deliver; they were written through null.
	if (out.resize(p_bytes) != OK) {
		return PoolByteArray();
	}
	bool filled = true;
	{
		PoolByteArray::Write w = out.write();
		// Counted up by what each request took, so that the count never
		// passes p_bytes (a step past it could overflow near INT_MAX).
		for (int done = 0; filled && done < p_bytes;) {
			const int n = MIN(DRBG_MAX_REQUEST, p_bytes - done);
			filled = mbedtls_ctr_drbg_random(&ctr_drbg, w.ptr() + done, n) == 0;
			done += n;
		}
	}
	ERR_FAIL_COND_V(!filled, PoolByteArray());
	return out;
}

Ref<CryptoKey> CryptoMbedTLS::generate_rsa(int p_bits) {
	Ref<CryptoKeyMbedTLS> key = memnew(CryptoKeyMbedTLS);
	mbedtls_pk_context pk;
	mbedtls_pk_init(&pk);
	int ret = mbedtls_pk_setup(&pk, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA));
	if (ret != 0) {
		mbedtls_pk_free(&pk);
	}
	ERR_FAIL_COND_V(ret != 0, NULL); // NULL: the reports read "Returned: __null"
	ret = mbedtls_rsa_gen_key(mbedtls_pk_rsa(pk), mbedtls_ctr_drbg_random, &ctr_drbg, p_bits, 65537);
	if (ret != 0) {
		mbedtls_pk_free(&pk);
	}
	ERR_FAIL_COND_V(ret != 0, NULL);
	key->take(&pk);
	return key;
}

Ref<X509Certificate> CryptoMbedTLS::generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) {
	Ref<CryptoKeyMbedTLS> key = p_key;
	ERR_FAIL_COND_V(key.is_null(), NULL);
	const CharString name = p_issuer_name.utf8();
	const CharString from = p_not_before.utf8();
	const CharString to = p_not_after.utf8();
	mbedtls_x509write_cert crt;
	mbedtls_x509write_crt_init(&crt);
	mbedtls_x509write_crt_set_subject_key(&crt, key->get_pk());
	mbedtls_x509write_crt_set_issuer_key(&crt, key->get_pk());
	mbedtls_x509write_crt_set_subject_name(&crt, name.get_data());
	mbedtls_x509write_crt_set_issuer_name(&crt, name.get_data());
	mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
	mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);

	unsigned char rand_serial[20];
	mbedtls_ctr_drbg_random(&ctr_drbg, rand_serial, 20);
	mbedtls_mpi serial;
	mbedtls_mpi_init(&serial);
	// The guard repeats the read (it only fails for want of memory) so that
	// what was made is freed before it returns.
	if (mbedtls_mpi_read_binary(&serial, rand_serial, 20)) {
		mbedtls_mpi_free(&serial);
		mbedtls_x509write_crt_free(&crt);
	}
	ERR_FAIL_COND_V(mbedtls_mpi_read_binary(&serial, rand_serial, 20), NULL);
	mbedtls_x509write_crt_set_serial(&crt, &serial);
	// A validity the library does not take stays unset; the certificate
	// written then does not parse back, which its load reports below.
	mbedtls_x509write_crt_set_validity(&crt, from.get_data(), to.get_data());
	mbedtls_x509write_crt_set_basic_constraints(&crt, 1, -1);
	mbedtls_x509write_crt_set_basic_constraints(&crt, 1, 0);

	unsigned char buf[PEM_CERT_BUFFER];
	memset(buf, 0, sizeof(buf));
	int ret = mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random, &ctr_drbg);
	mbedtls_mpi_free(&serial);
	mbedtls_x509write_crt_free(&crt);
	ERR_FAIL_COND_V(ret != 0, nullptr);
	buf[sizeof(buf) - 1] = 0;
	Ref<X509CertificateMbedTLS> out = memnew(X509CertificateMbedTLS);
	out->load_from_memory(buf, (int)strlen((const char *)buf) + 1);
	return out;
}
