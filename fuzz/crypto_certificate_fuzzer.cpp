// Certificate and key files from strangers, through the Mbed TLS back end:
// the first byte picks a certificate chain (PEM or DER, appended) or a
// private key. Never a crash; a chain refused as a whole stays usable.

#include "core/register_core_types.h"
#include "modules/mbedtls/crypto_mbedtls.h"
#include "modules/mbedtls/register_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_mbedtls_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > (1 << 16)) {
		return 0;
	}
	if (data[0] & 1) {
		Ref<X509CertificateMbedTLS> cert = memnew(X509CertificateMbedTLS);
		cert->load_from_memory(data + 1, int(size - 1));
		if (cert->get_count() < 0) {
			__builtin_trap();
		}
		return 0;
	}
	// Keys are read from files: the input goes through one.
	static std::string path = "/tmp/qv_fuzz_key_" + std::to_string(getpid()) + ".key";
	FILE *f = fopen(path.c_str(), "wb");
	if (!f) {
		return 0;
	}
	fwrite(data + 1, 1, size - 1, f);
	fclose(f);
	Ref<CryptoKeyMbedTLS> key = memnew(CryptoKeyMbedTLS);
	key->load(String(path.c_str()));
	remove(path.c_str());
	return 0;
}
