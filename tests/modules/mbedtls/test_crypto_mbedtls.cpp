// The crypto service, keys and certificates on Mbed TLS, checked against
// the openssl command where a second opinion matters: keys and
// certificates go both ways through files, the loader and saver, the lock
// counts a session context holds, and the default CA chain.

#include "core/io/compression.h"
#include "core/io/crypto.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/templates/pool_vector.h"
#include "modules/mbedtls/certs_bundle.h"
#include "modules/mbedtls/crypto_mbedtls.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"
#include "tests/modules/mbedtls/mbedtls_module.h"
#include "tests/modules/mbedtls/tls_test_peers.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/stdio_read.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

// What the openssl command prints for p_args (standard output only).
std::string openssl_says(const std::string &p_args) {
	FILE *p = popen(("openssl " + p_args + " 2>/dev/null").c_str(), "r");
	if (!p) {
		return "";
	}
	std::string out = read_stream(p);
	pclose(p);
	return out;
}

Ref<Crypto> make_crypto() {
	return Ref<Crypto>(Crypto::create());
}

int chain_count(const Ref<X509Certificate> &p_cert) {
	Ref<X509CertificateMbedTLS> c = p_cert;
	return c.is_valid() ? c->get_count() : -1;
}

} // namespace

class CryptoMbedTLSTest : public MbedTLSTest {};

TEST(CryptoWithoutBackEnd, CreationYieldsNull) {
	ErrorCapture capture;
	EXPECT_EQ(Crypto::create(), nullptr);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Method failed. Returning: __null");
	EXPECT_EQ(CryptoKey::create(), nullptr);
	EXPECT_EQ(X509Certificate::create(), nullptr);
	EXPECT_EQ(capture.count(), 1u);
	Crypto::load_default_certificates(""); // nothing happens
	Error err = OK;
	ResourceFormatLoaderCrypto loader;
	EXPECT_TRUE(loader.load("/tmp/x.crt", "", &err).is_null());
}

TEST_F(CryptoMbedTLSTest, RandomBytesAreFilledBeyondOneRequest) {
	Ref<Crypto> crypto = make_crypto();
	ASSERT_TRUE(crypto.is_valid());
	PoolByteArray a = crypto->generate_random_bytes(5000);
	PoolByteArray b = crypto->generate_random_bytes(5000);
	ASSERT_EQ(a.size(), 5000);
	// A piece left unfilled would stay zero; 64 zero bytes in a row at the
	// end of either array would be a one in 2^512 chance.
	for (const PoolByteArray &arr : { a, b }) {
		int zeros = 0;
		for (int i = arr.size() - 64; i < arr.size(); i++) {
			zeros += arr[i] == 0;
		}
		EXPECT_LT(zeros, 64);
	}
	int same = 0;
	for (int i = 0; i < a.size(); i++) {
		same += a[i] == b[i];
	}
	EXPECT_LT(same, 200); // about 20 expected by chance
	EXPECT_EQ(crypto->generate_random_bytes(0).size(), 0);
}

// Under an allocation cap: random bytes, or the text of a key or
// certificate file, that the allocator refuses room for give the call's
// empty result, and the process goes on.
TEST_F(CryptoMbedTLSTest, BuffersTheAllocatorRefusesGiveTheEmptyResult) {
	// Pool arrays need the larger cap: their table of records is one block.
	if (!in_allocation_capped_child("CryptoMbedTLSTest.BuffersTheAllocatorRefusesGiveTheEmptyResult", 8)) {
		return;
	}
	TempDir dir;
	{
		// 12 MB, under the largest key file read, written in pieces.
		FILE *f = fopen(dir.path("big.pem").c_str(), "wb");
		ASSERT_TRUE(f);
		const std::string piece(64 * 1024, 'A');
		for (int i = 0; i < 192; i++) {
			fwrite(piece.data(), 1, piece.size(), f);
		}
		fclose(f);
	}
	Ref<Crypto> crypto = make_crypto();
	ASSERT_TRUE(crypto.is_valid());
	const String big = dir.str("big.pem");
	const struct {
		const char *call;
		std::function<bool()> failed;
	} calls[] = {
		{ "generate_random_bytes", [&]() { return crypto->generate_random_bytes(12 << 20).size() == 0; } },
		{ "CryptoKey::load", [&]() { return Ref<CryptoKey>(CryptoKey::create())->load(big) == ERR_INVALID_PARAMETER; } },
		{ "X509Certificate::load", [&]() { return Ref<X509Certificate>(X509Certificate::create())->load(big) == ERR_INVALID_PARAMETER; } },
	};
	for (const auto &c : calls) {
		ErrorCapture capture;
		EXPECT_TRUE(c.failed()) << c.call;
		EXPECT_GE(capture.count(), 1u) << c.call;
	}
	EXPECT_EQ(crypto->generate_random_bytes(16).size(), 16);
	end_allocation_capped_body();
}

TEST_F(CryptoMbedTLSTest, RsaKeysAndSelfSignedCertificatesAsOpensslReadsThem) {
	TempDir dir;
	Ref<Crypto> crypto = make_crypto();
	{
		ErrorCapture capture;
		for (int bits : { 127, 1025 }) {
			capture.clear();
			EXPECT_TRUE(crypto->generate_rsa(bits).is_null()) << bits;
			EXPECT_EQ(capture.last(), "Condition \"ret != 0\" is true. Returned: __null") << bits;
		}
	}
	Ref<CryptoKey> key;
	{
		ErrorCapture capture; // any size the library takes, without a word
		key = crypto->generate_rsa(1024);
		EXPECT_EQ(capture.count(), 0u) << capture.last();
	}
	ASSERT_TRUE(key.is_valid());
	ASSERT_EQ(key->save(dir.str("k.key")), OK);
	EXPECT_NE(dir.read("k.key").find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
	EXPECT_NE(openssl_says("rsa -in " + dir.path("k.key") + " -check -noout").find("RSA key ok"), std::string::npos);

	Ref<X509Certificate> cert = crypto->generate_self_signed_certificate(key, "CN=myserver,O=myorganisation,C=IT", "20140101000000", "20340101000000");
	ASSERT_TRUE(cert.is_valid());
	ASSERT_EQ(cert->save(dir.str("c.crt")), OK);
	std::string text = openssl_says("x509 -in " + dir.path("c.crt") + " -noout -text");
	for (const char *part : { "Version: 3", "sha256WithRSAEncryption", "Issuer: CN = myserver, O = myorganisation, C = IT",
				 "Subject: CN = myserver, O = myorganisation, C = IT", "Not Before: Jan  1 00:00:00 2014 GMT",
				 "Not After : Jan  1 00:00:00 2034 GMT", "CA:TRUE, pathlen:0" }) {
		EXPECT_NE(text.find(part), std::string::npos) << part << "\n"
													  << text;
	}
	// The key signed it: openssl verifies the self-signature.
	EXPECT_NE(openssl_says("verify -CAfile " + dir.path("c.crt") + " " + dir.path("c.crt")).find(": OK"), std::string::npos);

	// Keys load back, also openssl's PKCS#8 form.
	Ref<CryptoKey> loaded = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_EQ(loaded->load(dir.str("k.key")), OK);
	ASSERT_EQ(system(("openssl pkcs8 -topk8 -nocrypt -in " + dir.path("k.key") + " -out " + dir.path("p8.key") + " 2>/dev/null").c_str()), 0);
	EXPECT_EQ(Ref<CryptoKey>(CryptoKey::create())->load(dir.str("p8.key")), OK);
}

TEST_F(CryptoMbedTLSTest, BadGenerationInputs) {
	Ref<Crypto> crypto = make_crypto();
	ErrorCapture capture;
	Ref<CryptoKey> key = crypto->generate_rsa(1024);
	EXPECT_TRUE(crypto->generate_self_signed_certificate(Ref<CryptoKey>(), "CN=a", "20140101000000", "20340101000000").is_null());
	EXPECT_EQ(capture.last(), "Condition \"key.is_null()\" is true. Returned: __null");
	// A key object that holds no key cannot sign.
	capture.clear();
	EXPECT_TRUE(crypto->generate_self_signed_certificate(Ref<CryptoKey>(CryptoKey::create()), "CN=a", "20140101000000", "20340101000000").is_null());
	EXPECT_EQ(capture.last(), "Condition \"ret != 0\" is true. Returned: nullptr");
	// A validity the library does not take is left unset: the certificate
	// written does not parse back, and an empty one is returned after the
	// parser's report.
	for (const char *from : { "2014010100000", "201401010000000" }) {
		capture.clear();
		Ref<X509Certificate> cert = crypto->generate_self_signed_certificate(key, "CN=a", from, "20340101000000");
		ASSERT_TRUE(cert.is_valid()) << from;
		EXPECT_EQ(chain_count(cert), 0) << from;
		EXPECT_EQ(capture.last(), "Condition \"ret\" is true. Returned: FAILED") << from;
	}
}

TEST_F(CryptoMbedTLSTest, CertificateChainsLoadAppendAndSaveInOrder) {
	TlsFixtures &fx = TlsFixtures::get();
	ASSERT_TRUE(fx.ok());
	TempDir dir;
	ASSERT_EQ(system(("openssl x509 -in " + fx.path("server.crt") + " -outform DER -out " + dir.path("server.der")).c_str()), 0);
	struct Case {
		std::vector<std::string> files;
		int count;
	};
	const Case cases[] = {
		{ { fx.path("server.crt") }, 1 },
		{ { dir.path("server.der") }, 1 },
		{ { fx.path("server_chain.crt") }, 2 },
		{ { fx.path("server.crt"), fx.path("ca.crt"), fx.path("other_ca.crt") }, 3 },
	};
	for (const Case &c : cases) {
		Ref<X509Certificate> cert = Ref<X509Certificate>(X509Certificate::create());
		for (const std::string &f : c.files) {
			ASSERT_EQ(cert->load(String(f.c_str())), OK) << f;
		}
		EXPECT_EQ(chain_count(cert), c.count);
		ASSERT_EQ(cert->save(dir.str("out.crt")), OK);
		// openssl finds the same subjects, in order, in what was saved.
		std::string subjects = openssl_says("crl2pkcs7 -nocrl -certfile " + dir.path("out.crt") + " | openssl pkcs7 -print_certs -noout");
		size_t server_at = subjects.find("CN = localhost");
		EXPECT_NE(server_at, std::string::npos);
		if (c.count == 3) {
			EXPECT_LT(server_at, subjects.find("CN = Quoven Test CA"));
			EXPECT_LT(subjects.find("CN = Quoven Test CA"), subjects.find("CN = Other CA"));
		}
	}
	ErrorCapture capture;
	Ref<X509Certificate> bad = Ref<X509Certificate>(X509Certificate::create());
	dir.write("junk.crt", "not a certificate");
	EXPECT_EQ(bad->load(dir.str("junk.crt")), FAILED);
	EXPECT_EQ(bad->load(dir.str("missing.crt")), ERR_INVALID_PARAMETER);
	// From memory, an empty buffer is the library's to refuse; a negative
	// length never reaches it.
	const uint8_t one[1] = { 0 };
	for (const uint8_t *buffer : { one, (const uint8_t *)nullptr }) {
		capture.clear();
		EXPECT_EQ(bad->load_from_memory(buffer, 0), FAILED);
		EXPECT_EQ(capture.last(), "Condition \"ret\" is true. Returned: FAILED");
	}
	EXPECT_EQ(bad->load_from_memory(one, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(chain_count(bad), 0);
	Ref<CryptoKey> empty = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_EQ(empty->load(dir.str("junk.crt")), FAILED);
	EXPECT_EQ(empty->save(dir.str("empty.key")), FAILED);
	EXPECT_EQ(dir.read("empty.key"), "");
}

// A key or certificate file is read whole, however long, a good text padded
// with zeros loading as the text alone; one too long for an int-sized buffer
// (its length would wrap) is refused before it is read.
TEST_F(CryptoMbedTLSTest, LongFilesLoadAndFilesPastTheBufferRangeAreRefusedUnread) {
	TlsFixtures &fx = TlsFixtures::get();
	ASSERT_TRUE(fx.ok());
	TempDir dir;
	struct Case {
		const char *fixture;
		off_t length;
		Error result;
	};
	const off_t past = off_t(1) << 32; // cut to an int, a length of 0
	const Case cases[] = {
		{ "server.key", 16 * 1024 * 1024 + 1, OK },
		{ "server.key", past, ERR_INVALID_PARAMETER },
		{ "ca.crt", 16 * 1024 * 1024 + 1, OK },
		{ "ca.crt", past, ERR_INVALID_PARAMETER },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.length));
		const std::string padded = dir.path(std::string("padded_") + c.fixture);
		ASSERT_EQ(system(("cp '" + fx.path(c.fixture) + "' '" + padded + "'").c_str()), 0);
		ASSERT_EQ(truncate(padded.c_str(), c.length), 0); // the padding takes no disk
		ErrorCapture capture;
		if (std::string(c.fixture) == "ca.crt") {
			Ref<X509Certificate> cert = Ref<X509Certificate>(X509Certificate::create());
			EXPECT_EQ(cert->load(String(padded.c_str())), c.result);
		} else {
			Ref<CryptoKey> key = Ref<CryptoKey>(CryptoKey::create());
			EXPECT_EQ(key->load(String(padded.c_str())), c.result);
		}
		EXPECT_EQ(capture.count(), c.result == OK ? 0u : 1u) << capture.last();
	}
}

TEST_F(CryptoMbedTLSTest, LoaderAndSaverOfKeyAndCertificateFiles) {
	TlsFixtures &fx = TlsFixtures::get();
	ASSERT_TRUE(fx.ok());
	TempDir dir;
	ASSERT_EQ(system(("cp " + fx.path("ca.crt") + " " + dir.path("upper.CRT") + " && cp " + fx.path("ca.crt") + " " + dir.path("ca.pem")).c_str()), 0);

	ResourceFormatLoaderCrypto loader;
	// A file that loads answers OK, so the resource loader's callers do not
	// report a load that worked.
	Error err = FAILED;
	RES upper = loader.load(dir.str("upper.CRT"), "", &err);
	EXPECT_EQ(chain_count(upper), 1);
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(loader.load(dir.str("ca.pem"), "", &err).is_null());
	err = FAILED;
	RES key = loader.load(fx.str("server.key"), "", &err);
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(Object::cast_to<CryptoKey>(key.ptr()));
	EXPECT_TRUE(loader.get_resource_type("a/b.key") == "CryptoKey");
	EXPECT_TRUE(loader.get_resource_type("a/b.CRT") == "X509Certificate");
	EXPECT_TRUE(loader.get_resource_type("a/b.txt") == "");
	EXPECT_TRUE(loader.handles_type("CryptoKey") && loader.handles_type("X509Certificate") && !loader.handles_type("Crypto"));

	// A file that cannot be read or parsed still gives an empty object, its
	// back end having reported why; the error out-parameter is left as the
	// caller set it.
	ErrorCapture capture;
	dir.write("junk.key", "nothing");
	dir.write("junk.crt", "nothing");
	for (const char *name : { "missing.key", "junk.key", "missing.crt", "junk.crt" }) {
		capture.clear();
		err = ERR_BUG;
		RES empty = loader.load(dir.str(name), "", &err);
		ASSERT_TRUE(empty.is_valid()) << name;
		EXPECT_EQ(err, ERR_BUG) << name;
		EXPECT_TRUE(capture.has(name[0] == 'm' ? "Condition \"!f\" is true. Returned: ERR_INVALID_PARAMETER" : "Condition \"ret\" is true. Returned: FAILED")) << name << ": " << capture.last();
		if (Object::cast_to<X509Certificate>(empty.ptr())) {
			EXPECT_EQ(chain_count(empty), 0) << name;
		} else {
			EXPECT_TRUE(Object::cast_to<CryptoKey>(empty.ptr())) << name;
		}
	}

	ResourceFormatSaverCrypto saver;
	EXPECT_TRUE(saver.recognize(upper) && saver.recognize(key));
	List<String> exts;
	saver.get_recognized_extensions(key, &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_TRUE(exts.front()->get() == "key");
	EXPECT_EQ(saver.save(dir.str("copy.key"), key), OK);
	EXPECT_NE(dir.read("copy.key").find("PRIVATE KEY-----"), std::string::npos);
	EXPECT_EQ(saver.save(dir.str("x.key"), RES()), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(saver.recognize(RES()));
}

TEST_F(CryptoMbedTLSTest, ContextsLockWhatTheyUse) {
	TlsFixtures &fx = TlsFixtures::get();
	ASSERT_TRUE(fx.ok());
	Ref<CryptoKeyMbedTLS> key = Ref<CryptoKey>(CryptoKey::create());
	Ref<X509CertificateMbedTLS> cert = Ref<X509Certificate>(X509Certificate::create());
	ASSERT_EQ(key->load(fx.str("server.key")), OK);
	ASSERT_EQ(cert->load(fx.str("server_chain.crt")), OK);

	Ref<SSLContextMbedTLS> ctx;
	ctx.instance();
	ErrorCapture capture;
	EXPECT_EQ(ctx->get_context(), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!inited\" is true. Returned: __null");
	EXPECT_EQ(ctx->init_server(MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_VERIFY_NONE, Ref<CryptoKeyMbedTLS>(), cert), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ctx->init_server(MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_VERIFY_NONE, key, Ref<X509CertificateMbedTLS>()), ERR_INVALID_PARAMETER);
	// A DTLS server needs a set-up cookie context; the locks are undone.
	Ref<CookieContextMbedTLS> cookies;
	cookies.instance();
	EXPECT_EQ(ctx->init_server(MBEDTLS_SSL_TRANSPORT_DATAGRAM, MBEDTLS_SSL_VERIFY_NONE, key, cert, cookies), ERR_BUG);
	EXPECT_EQ(key->locks + cert->locks, 0);

	ASSERT_EQ(ctx->init_server(MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_VERIFY_NONE, key, cert), OK);
	EXPECT_EQ(key->locks, 1);
	EXPECT_EQ(cert->locks, 1);
	EXPECT_EQ(key->load(fx.str("server.key")), ERR_ALREADY_IN_USE);
	EXPECT_EQ(cert->load(fx.str("ca.crt")), ERR_ALREADY_IN_USE);
	EXPECT_EQ(ctx->init_client(MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_VERIFY_REQUIRED, cert), ERR_ALREADY_IN_USE);
	EXPECT_NE(ctx->get_context(), nullptr);
	ctx->clear();
	ctx->clear();
	EXPECT_EQ(key->locks + cert->locks, 0);
	EXPECT_EQ(key->load(fx.str("server.key")), OK);

	// A client trusts the default chain only when one is loaded, verifying or not.
	EXPECT_EQ(ctx->init_client(MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_VERIFY_NONE, Ref<X509CertificateMbedTLS>()), ERR_UNCONFIGURED);
	ASSERT_EQ(cookies->setup(), OK);
	EXPECT_EQ(cookies->setup(), ERR_ALREADY_IN_USE);
	cookies->clear();
	EXPECT_EQ(cookies->setup(), OK);
}

TEST_F(CryptoMbedTLSTest, DefaultChainFromTheBundleOrAFile) {
	ErrorCapture capture;
	// The bundle is parsed at once, and it alone is trusted: what else the
	// machine lists is not the game's to trust.
	std::string bundle(_certs_uncompressed_size, '\0');
	ASSERT_EQ(Compression::decompress((uint8_t *)&bundle[0], _certs_uncompressed_size, _certs_compressed, _certs_compressed_size, Compression::MODE_DEFLATE), _certs_uncompressed_size);
	int bundled = 0;
	for (size_t at = bundle.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos; at = bundle.find("-----BEGIN CERTIFICATE-----", at + 1)) {
		bundled++;
	}
	ASSERT_GT(bundled, 100);
	Crypto::load_default_certificates("");
	X509CertificateMbedTLS *first = CryptoMbedTLS::default_certs;
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->get_count(), bundled);
	// Certificate for certificate what the library's own parse of the
	// bundle's text gives, in the same order.
	mbedtls_x509_crt library;
	mbedtls_x509_crt_init(&library);
	ASSERT_EQ(mbedtls_x509_crt_parse(&library, (const unsigned char *)bundle.c_str(), bundle.size() + 1), 0);
	const mbedtls_x509_crt *ours = first->get_chain(), *theirs = &library;
	for (; ours && theirs; ours = ours->next, theirs = theirs->next) {
		ASSERT_EQ(std::string((const char *)ours->raw.p, ours->raw.len), std::string((const char *)theirs->raw.p, theirs->raw.len));
	}
	EXPECT_TRUE(!ours && !theirs) << "chains of different lengths";
	mbedtls_x509_crt_free(&library);
	EXPECT_EQ(CryptoMbedTLS::get_default_certs(), first);
	// A second call reports and changes nothing.
	Crypto::load_default_certificates("");
	EXPECT_EQ(CryptoMbedTLS::get_default_certs(), first);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"default_certs != __null\" is true.");
	unregister_mbedtls_types();
	EXPECT_EQ(CryptoMbedTLS::get_default_certs(), nullptr);
	register_mbedtls_types();

	// A project's own file, here one that is missing: the chain stays empty.
	Crypto::load_default_certificates("/nonexistent/ca.crt");
	ASSERT_NE(CryptoMbedTLS::default_certs, nullptr);
	EXPECT_EQ(CryptoMbedTLS::default_certs->get_count(), 0);
	EXPECT_EQ(capture.count(), 2u);
}

// The bundle's quick parse: a block decodes to the certificate the
// library's own parse gives; a block that is not Base64, has a digit past
// its padding, lacks its footer or holds no certificate stops it, and so
// does a text without a block (the caller then lets the library parse).
// A block whose decoding the allocator refuses room for is refused; it was
// decoded into the empty buffer the refused resize left. A million digits
// fit the cap; the 750,003 bytes they decode to take a block of 1 MiB and
// its header, past it.
TEST_F(CryptoMbedTLSTest, ABlockWithoutRoomToDecodeIsRefused) {
	if (!in_allocation_capped_child("CryptoMbedTLSTest.ABlockWithoutRoomToDecodeIsRefused")) {
		return;
	}
	ErrorCapture capture;
	std::string text;
	text.reserve(1000100); // one block under the cap
	text += "-----BEGIN CERTIFICATE-----\n";
	text.append(1000000, 'A');
	text += "\n-----END CERTIFICATE-----\n";
	mbedtls_x509_crt chain;
	mbedtls_x509_crt_init(&chain);
	EXPECT_FALSE(CryptoMbedTLS::parse_public_pem_certificates(&chain, (const uint8_t *)text.c_str(), int(text.size())));
	EXPECT_TRUE(capture.has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY"));
	mbedtls_x509_crt_free(&chain);
	end_allocation_capped_body();
}

TEST_F(CryptoMbedTLSTest, PublicCertificatesParseAsTheLibraryParsesThem) {
	std::string bundle(_certs_uncompressed_size, '\0');
	ASSERT_EQ(Compression::decompress((uint8_t *)&bundle[0], _certs_uncompressed_size, _certs_compressed, _certs_compressed_size, Compression::MODE_DEFLATE), _certs_uncompressed_size);
	const std::string footer = "-----END CERTIFICATE-----\n";
	// The first block of each padding: "==", "=" and none.
	std::string padded[3];
	for (size_t begin = bundle.find("-----BEGIN CERTIFICATE-----"); begin != std::string::npos; begin = bundle.find("-----BEGIN CERTIFICATE-----", begin + 1)) {
		const size_t end = bundle.find(footer, begin);
		const std::string one = bundle.substr(begin, end + footer.size() - begin);
		const size_t pads = bundle[end - 2] == '=' ? (bundle[end - 3] == '=' ? 2 : 1) : 0;
		if (padded[pads].empty()) {
			padded[pads] = one;
		}
	}
	ASSERT_FALSE(padded[0].empty() || padded[1].empty() || padded[2].empty());
	const std::string &block = padded[0];
	const size_t body = block.find('\n') + 1;
	std::string bad_digit = block, past_padding = block, no_footer = block.substr(0, block.size() - footer.size());
	bad_digit[body + 10] = '*';
	past_padding.replace(body, 4, "AA=A");
	const struct {
		std::string text;
		bool parsed;
	} cases[] = {
		{ "# a comment line\n" + padded[2] + "\n" + padded[1] + padded[0], true },
		{ bad_digit, false },
		{ past_padding, false },
		{ no_footer, false },
		{ "-----BEGIN CERTIFICATE-----\nAAAA\n" + footer, false },
		{ "# no block\n", false },
	};
	for (const auto &c : cases) {
		mbedtls_x509_crt ours, library;
		mbedtls_x509_crt_init(&ours);
		mbedtls_x509_crt_init(&library);
		EXPECT_EQ(CryptoMbedTLS::parse_public_pem_certificates(&ours, (const uint8_t *)c.text.c_str(), int(c.text.size() + 1)), c.parsed) << c.text.substr(0, 80);
		if (c.parsed) {
			ASSERT_EQ(mbedtls_x509_crt_parse(&library, (const unsigned char *)c.text.c_str(), c.text.size() + 1), 0);
			int count = 0;
			const mbedtls_x509_crt *a = &ours, *b = &library;
			for (; a && b; a = a->next, b = b->next, count++) {
				EXPECT_EQ(std::string((const char *)a->raw.p, a->raw.len), std::string((const char *)b->raw.p, b->raw.len));
			}
			EXPECT_TRUE(!a && !b);
			EXPECT_EQ(count, 3);
		}
		mbedtls_x509_crt_free(&ours);
		mbedtls_x509_crt_free(&library);
	}
}

TEST_F(CryptoMbedTLSTest, ConnectionsOnTwoThreadsShareTheOneParsedBundle) {
	Crypto::load_default_certificates("");
	X509CertificateMbedTLS *seen[2] = {};
	std::thread other([&seen]() { seen[0] = CryptoMbedTLS::get_default_certs(); });
	seen[1] = CryptoMbedTLS::get_default_certs();
	other.join();
	ASSERT_NE(seen[1], nullptr);
	EXPECT_EQ(seen[0], seen[1]);
}

} // namespace QV_TEST_UNIT
