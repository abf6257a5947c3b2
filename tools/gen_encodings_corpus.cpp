// Writes the seed corpora of the encoding fuzz targets with the engine's own
// encoders: binary values, JSON, XML, configuration text, compressed and
// encrypted containers and compressed blocks. Run from the test build:
//   build/test/fuzz/gen_encodings_corpus fuzz/corpus

#include "core/io/compression.h"
#include "core/io/config_file.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/register_core_types.h"
#include "core/variant/variant_types.h"
#include "tests/support/test_os.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The corpus folder, set once in main before the generators run. Each seed goes to a subfolder of
// it named after the target, and mkdir makes one level only, so this folder has to exist
// beforehand.
std::string root;
String scratch; // a private folder for the files the savers write on the way

void put(const std::string &p_target, const std::string &p_name, const std::vector<uint8_t> &p_bytes) {
	std::string dir = root + "/" + p_target;
	// Later calls for the same target find the folder already there, so a failing mkdir is not
	// treated as an error.
	mkdir(dir.c_str(), 0755);
	FILE *f = fopen((dir + "/" + p_name).c_str(), "wb");
	if (f) {
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
	}
}

void put_text(const std::string &p_target, const std::string &p_name, const String &p_text) {
	CharString utf8 = p_text.utf8();
	// length() leaves out the closing zero, so a text seed ends with the last byte of the text
	// itself.
	put(p_target, p_name, std::vector<uint8_t>(utf8.get_data(), utf8.get_data() + utf8.length()));
}

// Encodes in two passes: with a null buffer the encoder only reports the size in len, then the
// second call fills a buffer of that size. Both calls must get the same value and flag, or the
// size would not match the bytes.
std::vector<uint8_t> encoded(const Variant &p_value, bool p_full_objects) {
	int len = 0;
	encode_variant(p_value, nullptr, len, p_full_objects);
	std::vector<uint8_t> buf(len);
	encode_variant(p_value, buf.data(), len, p_full_objects);
	return buf;
}

std::vector<uint8_t> file_bytes(const String &p_path) {
	Vector<uint8_t> v = FileAccess::get_file_as_array(p_path);
	return std::vector<uint8_t>(v.ptr(), v.ptr() + v.size());
}

// A tree with every kind of value the encodings carry.
Dictionary sample_tree() {
	Dictionary d;
	d["int"] = 7;
	// 2^40 does not fit in 32 bits, so this entry needs the wide integer form.
	d["wide"] = int64_t(1) << 40;
	d["real"] = 0.1;
	d["text"] = "line\n\"quoted\" \\ tab\t";
	d["vec"] = Vector3(1, 2, 3);
	d["xform"] = Transform2D(0.5, Vector2(3, 4));
	d["color"] = Color(1, 0.5, 0.25);
	d["path"] = NodePath("a/b:c");
	Array a;
	a.push_back(true);
	a.push_back(Variant());
	a.push_back(-2.5);
	PoolStringArray strings;
	strings.push_back("x");
	strings.push_back("");
	a.push_back(strings);
	PoolIntArray ints;
	ints.push_back(-1);
	a.push_back(ints);
	PoolByteArray bytes;
	bytes.push_back(1);
	a.push_back(bytes);
	d["list"] = a;
	return d;
}

void binary_values() {
	const char *t = "marshalls_fuzzer";
	Dictionary tree = sample_tree();
	put(t, "tree", encoded(tree, false));
	put(t, "string", encoded("hello", false));
	// 0.1 changes when narrowed to a 32-bit float, so it has to be kept as a 64-bit one.
	put(t, "wide_float", encoded(0.1, false));
	put(t, "rect_aabb", encoded(Variant(varray(Rect2(1, 2, 3, 4), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)))), false));
	PoolVector3Array v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolColorArray colors;
	colors.push_back(Color(1, 0, 0));
	put(t, "pools", encoded(Variant(varray(v3, colors)), false));
	Ref<EncodedObjectAsID> obj;
	obj.instance();
	obj->set_object_id(12);
	// The same object is encoded twice; only the flag differs, choosing between the object itself
	// and just its id.
	put(t, "object_whole", encoded(obj, true));
	put(t, "object_id", encoded(obj, false));
	std::vector<uint8_t> deep_bytes;
	// Put together by hand, without the encoder: 520 records of eight bytes and four closing zero
	// bytes make 4164 bytes.
	for (int i = 0; i < 520; i++) {
		std::vector<uint8_t> level = { 19, 0, 0, 0, 1, 0, 0, 0 };
		deep_bytes.insert(deep_bytes.end(), level.begin(), level.end());
	}
	deep_bytes.insert(deep_bytes.end(), { 0, 0, 0, 0 });
	put(t, "deep", deep_bytes);
}

void json_texts() {
	const char *t = "json_fuzzer";
	put_text(t, "tree", JSON::_print_var(sample_tree(), "\t", 0, true));
	put_text(t, "compact", JSON::_print_var(sample_tree(), "", 0, false));
	// Mixes valid JSON with an unknown escape, a number without a leading digit, one too large for
	// a double, leading zeros and a trailing comma.
	put_text(t, "escapes", "[\"\\u0041\\n\\q\", -.5, 1e400, 007, true, null,]");
	String deep;
	for (int i = 0; i < 600; i++) {
		// Each round opens an array and an object and closes neither, so the text is 3600
		// characters with 1200 open brackets.
		deep += "[{\"k\":";
	}
	put_text(t, "deep", deep);
}

void xml_texts() {
	const char *t = "xml_parser_fuzzer";
	put_text(t, "document", "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ELEMENT a ANY>]>\n<root a=\"1\" b='2'>\n"
							"<c/> <d x=\"&lt;&amp;&quot;\">text &gt; more</d>\n<!-- note --><![CDATA[<raw>]]></root >");
	// This seed and the next end inside an open construct: an attribute value here, a CDATA
	// section there.
	put_text(t, "cut", "<a b=\"unterminated");
	put_text(t, "cdata_open", "<![CDATA[ never closed");
}

void config_texts() {
	const char *t = "config_file_fuzzer";
	Ref<ConfigFile> cf;
	cf.instance();
	Dictionary tree = sample_tree();
	// next() without a key gives the first key and returns null after the last, so the tree must
	// not change during the walk.
	for (const Variant *k = tree.next(); k; k = tree.next(k)) {
		cf->set_value("tree", *k, tree[*k]);
	}
	cf->set_value("", "top", 1);
	String path = scratch + "/config.cfg";
	cf->save(path);
	put(t, "saved", file_bytes(path));
	put_text(t, "quirks", "a=1 b\n\"my key\"=2\r\n; comment\n[ s ]\nk=null\n[]\nx=Resource(\"res://a.gd\")\n");
	put_text(t, "unclosed", "[section");
}

void containers() {
	String path = scratch + "/container.bin";
	std::vector<uint8_t> data;
	for (int i = 0; i < 9000; i++) {
		// In each run of 251 bytes the first 200 are letters from a to g, which pack well, and the
		// other 51 are the low byte of i. For example, i = 9 gives 'c' and i = 451 gives 195.
		data.push_back((uint8_t)(i % 251 < 200 ? 'a' + i % 7 : i));
	}
	const char *modes[] = { "fastlz", "deflate", "zstd", "gzip" };
	// m is both the index of the name and the value of the mode, so the names must stay in the
	// order of the enum. No size may exceed the 9000 bytes in data.
	for (int m = 0; m < 4; m++) {
		for (int size : { 0, 5, 4096, 9000 }) {
			FileAccessCompressed *fac = memnew(FileAccessCompressed);
			fac->configure("QCMP", Compression::Mode(m));
			fac->_open(path, FileAccess::WRITE);
			fac->store_buffer(data.data(), size);
			// Deleting the writer finishes the file, so this has to come before the file is read
			// back.
			memdelete(fac);
			std::vector<uint8_t> bytes = file_bytes(path);
			bytes.erase(bytes.begin(), bytes.begin() + 4); // the target starts after the magic
			put("file_access_compressed_fuzzer", std::string(modes[m]) + "_" + std::to_string(size), bytes);

			std::vector<uint8_t> block(Compression::get_max_compressed_buffer_size(size, Compression::Mode(m)));
			int n = Compression::compress(block.data(), data.data(), size, Compression::Mode(m));
			// The buffer was sized for the worst case and is cut to what was written; a result of
			// zero or less leaves an empty block.
			block.resize(n > 0 ? n : 0);
			// The uncompressed size goes in front of the block, low byte first: 9000 is 0x2328 and
			// becomes 0x28, 0x23. A size above 65535 would not fit.
			uint16_t room = size;
			block.insert(block.begin(), { (uint8_t)room, (uint8_t)(room >> 8) });
			put("compression_fuzzer", std::string(modes[m]) + "_" + std::to_string(size), block);
		}
	}
	// AES works on blocks of 16 bytes, so these sizes cover no data, one exact block, one byte
	// more, and a longer run with a partial last block.
	for (int size : { 0, 16, 17, 300 }) {
		FileAccess *base = FileAccess::open(path, FileAccess::WRITE);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		fae->open_and_parse_password(base, "fuzz", FileAccessEncrypted::MODE_ENCRYPT_AES256);
		fae->store_buffer(data.data(), size);
		memdelete(fae);
		put("file_access_encrypted_fuzzer", "plain_" + std::to_string(size), file_bytes(path));
	}
	// Removes the file config_texts left as well, so containers must run after it; rmdir in main
	// works only on an empty folder.
	unlink(path.utf8().get_data());
	unlink((scratch + "/config.cfg").utf8().get_data());
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
		return 1;
	}
	root = argv[1];
	// The files the savers write on the way go to a folder of our own: fixed
	// names under /tmp could be links another user planted there.
	std::string dir = (getenv("TMPDIR") && *getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) + "/qv_corpus_XXXXXX";
	// mkdtemp replaces the six X characters inside dir itself, so scratch may be filled from dir
	// only after this call.
	if (!mkdtemp(&dir[0])) {
		perror("mkdtemp");
		return 1;
	}
	scratch.parse_utf8(dir.c_str());
	TestOS os;
	os.initialize_core();
	register_core_types();
	binary_values();
	json_texts();
	xml_texts();
	config_texts();
	containers();
	// scratch is a global that would otherwise be destroyed after main returns; emptying it here
	// releases its text while the core is still up.
	scratch = String();
	unregister_core_types();
	os.finalize_core();
	rmdir(dir.c_str());
	return 0;
}
