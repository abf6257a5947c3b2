// The encodings beside standard libraries, each pair on the same input:
//  - JSON: parse and print a 20 MB document (numbers, escaped strings, depth
//    20) beside nlohmann::json and RapidJSON (not in situ), all building a
//    tree from the same UTF-8 buffer; the engine's row that decodes the
//    bytes to a String and then parses is the like-for-like one, and UTF-8
//    to String (into a warm buffer, beside a plain widening copy) and back
//    are timed apart too;
//  - Compression beside direct compress2/uncompress and ZSTD_compress/
//    ZSTD_decompress at equal levels, on 4 KiB and 16 MB;
//  - XMLParser beside libxml2's xmlTextReader on a 10 MB document;
//  - the binary value encoding of a mixed tree and a byte array beside
//    memcpy of the same bytes, at two sizes each to show the scaling.

#include "core/io/compression.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/io/xml_parser.h"
#include "core/variant/variant_types.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <libxml/xmlreader.h>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace {

// glibc gives the top of the heap back after each large free unless a large
// block was freed before, so per-call zlib streams cost page faults in one
// row and not in the next, by run order alone. Both rows run with it off.
const int heap_kept = (mallopt(M_TRIM_THRESHOLD, 256 << 20), mallopt(M_MMAP_THRESHOLD, 32 << 20), 0);

// The parse rows build and free millions of blocks; the free lists one row
// leaves slowed the next by up to 4x, by run order alone. Each parse row
// starts from a consolidated heap, then warms it in its own iterations.
void fresh_heap() {
	malloc_trim(0);
}

/* Inputs */

// Objects nested 20 deep, each with numbers, escaped strings and a small array.
void json_level(std::string &r_out, int p_depth, uint32_t &r_seed) {
	r_seed = r_seed * 1103515245 + 12345;
	r_out += "{\"id\":" + std::to_string(r_seed % 100000) + ",\"ratio\":" + std::to_string((r_seed % 1000) / 7.0) +
			 ",\"name\":\"line \\\"" + std::to_string(r_seed % 97) + "\\\"\\n\\ttab \\u00e9\",\"values\":[1.5,-2,3e5,4]";
	if (p_depth < 20) {
		r_out += ",\"child\":";
		json_level(r_out, p_depth + 1, r_seed);
	}
	r_out += "}";
}

const std::string &json_document() {
	static std::string doc;
	if (doc.empty()) {
		uint32_t seed = 1;
		doc = "[";
		while (doc.size() < 20 * 1024 * 1024) {
			if (doc.size() > 1) {
				doc += ",";
			}
			json_level(doc, 1, seed);
		}
		doc += "]";
	}
	return doc;
}

String utf8_to_string(const std::string &p_utf8) {
	String s;
	s.parse_utf8(p_utf8.data(), (int)p_utf8.size());
	return s;
}

const String &json_text() {
	static String text = utf8_to_string(json_document());
	return text;
}

const Variant &json_value() {
	static Variant value;
	if (value.get_type() == Variant::NIL) {
		String err;
		int line;
		JSON::parse(json_text(), value, err, line);
	}
	return value;
}

// Runs of text with repeats, and some noise: compressible as real files are.
std::vector<uint8_t> compressible(size_t p_size) {
	std::vector<uint8_t> v(p_size);
	uint32_t x = 7;
	const char *words = "position rotation scale visible modulate texture ";
	for (size_t i = 0; i < p_size; i++) {
		x = x * 1664525 + 1013904223;
		v[i] = (x >> 28) < 11 ? words[i % 49] : (uint8_t)(x >> 24);
	}
	return v;
}

const std::string &xml_document() {
	static std::string doc;
	if (doc.empty()) {
		doc = "<?xml version=\"1.0\"?>\n<scene>\n";
		for (int i = 0; doc.size() < 10 * 1024 * 1024; i++) {
			doc += "  <node name=\"n" + std::to_string(i) + "\" type='Sprite' visible=\"true\">\n"
											"    <property key=\"position\">(" + std::to_string(i % 640) + ", " + std::to_string(i % 480) +
				   ")</property>\n    <!-- generated -->\n    <text>a &lt; b &amp; c</text><empty/>\n  </node>\n";
		}
		doc += "</scene>\n";
	}
	return doc;
}

// About p_bytes of encoded mixed values: dictionaries of numbers, strings, vectors and pool arrays.
Variant mixed_tree(int p_bytes) {
	Array root;
	int approx = 0;
	for (int i = 0; approx < p_bytes; i++) {
		Dictionary d;
		d["id"] = i;
		d["name"] = "node_" + itos(i);
		d["position"] = Vector3(i, i * 0.5, -i);
		d["xform"] = Transform2D(0.1 * i, Vector2(i, 2));
		PoolRealArray weights;
		for (int j = 0; j < 8; j++) {
			weights.push_back(j * 0.25);
		}
		d["weights"] = weights;
		root.push_back(d);
		approx += 200;
	}
	return root;
}

Variant byte_array(int p_bytes) {
	PoolByteArray bytes;
	bytes.resize(p_bytes);
	PoolByteArray::Write w = bytes.write();
	for (int i = 0; i < p_bytes; i++) {
		w[i] = (uint8_t)i;
	}
	return bytes;
}

/* JSON */

// Decoding into a String that already has a buffer of the right size (the
// decoder reuses it): the decoder's speed, not the page faults of a fresh
// 80 MB buffer.
void BM_JSON_Utf8ToString(benchmark::State &state) {
	const std::string &doc = json_document();
	String text = utf8_to_string(doc);
	for (auto _ : state) {
		text.parse_utf8(doc.data(), (int)doc.size());
		benchmark::DoNotOptimize(text.ptr());
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

void BM_JSON_ParseEngine(benchmark::State &state) {
	fresh_heap();
	const String &text = json_text();
	for (auto _ : state) {
		Variant v;
		String err;
		int line;
		JSON::parse(text, v, err, line);
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(state.iterations() * json_document().size());
}

// The libraries parse bytes; the engine decodes them to text first (into a
// warm buffer, as a reader that keeps its String does), then parses.
void BM_JSON_DecodeAndParseEngine(benchmark::State &state) {
	fresh_heap();
	const std::string &doc = json_document();
	String text = utf8_to_string(doc);
	for (auto _ : state) {
		text.parse_utf8(doc.data(), (int)doc.size());
		Variant v;
		String err;
		int line;
		JSON::parse(text, v, err, line);
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

// The same bytes copied: the floor of any decoder writing 4-byte units.
void BM_JSON_Utf8Widen_Memcpy(benchmark::State &state) {
	const std::string &doc = json_document();
	std::vector<uint32_t> out(doc.size());
	for (auto _ : state) {
		for (size_t i = 0; i < doc.size(); i++) {
			out[i] = (uint8_t)doc[i];
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

void BM_JSON_ParseNlohmann(benchmark::State &state) {
	fresh_heap();
	const std::string &doc = json_document();
	for (auto _ : state) {
		nlohmann::json j = nlohmann::json::parse(doc);
		benchmark::DoNotOptimize(j);
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

void BM_JSON_ParseRapidJSON(benchmark::State &state) {
	fresh_heap();
	const std::string &doc = json_document();
	for (auto _ : state) {
		rapidjson::Document d;
		d.Parse(doc.c_str(), doc.size());
		benchmark::DoNotOptimize(d.IsArray());
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

void BM_JSON_PrintEngine(benchmark::State &state) {
	const Variant &value = json_value();
	String indent = state.range(0) ? "\t" : "";
	for (auto _ : state) {
		benchmark::DoNotOptimize(JSON::_print_var(value, indent, 0, false));
	}
}

void BM_JSON_StringToUtf8(benchmark::State &state) {
	String printed = JSON::_print_var(json_value(), "", 0, false);
	for (auto _ : state) {
		benchmark::DoNotOptimize(printed.utf8());
	}
}

void BM_JSON_PrintNlohmann(benchmark::State &state) {
	nlohmann::json j = nlohmann::json::parse(json_document());
	for (auto _ : state) {
		benchmark::DoNotOptimize(state.range(0) ? j.dump(1, '\t') : j.dump());
	}
}

void BM_JSON_PrintRapidJSON(benchmark::State &state) {
	rapidjson::Document d;
	d.Parse(json_document().c_str());
	for (auto _ : state) {
		rapidjson::StringBuffer sb;
		rapidjson::Writer<rapidjson::StringBuffer> writer(sb);
		d.Accept(writer);
		benchmark::DoNotOptimize(sb.GetString());
	}
}

/* Compression */

void BM_Compression_DeflateEngine(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> dst(Compression::get_max_compressed_buffer_size(src.size(), Compression::MODE_DEFLATE));
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::compress(dst.data(), src.data(), src.size(), Compression::MODE_DEFLATE));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_DeflateZlib(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> dst(compressBound(src.size()));
	for (auto _ : state) {
		uLongf len = dst.size();
		benchmark::DoNotOptimize(compress2(dst.data(), &len, src.data(), src.size(), Z_DEFAULT_COMPRESSION));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_InflateEngine(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> packed(compressBound(src.size()));
	uLongf plen = packed.size();
	compress2(packed.data(), &plen, src.data(), src.size(), Z_DEFAULT_COMPRESSION);
	std::vector<uint8_t> out(src.size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(out.data(), out.size(), packed.data(), plen, Compression::MODE_DEFLATE));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_InflateZlib(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> packed(compressBound(src.size()));
	uLongf plen = packed.size();
	compress2(packed.data(), &plen, src.data(), src.size(), Z_DEFAULT_COMPRESSION);
	std::vector<uint8_t> out(src.size());
	for (auto _ : state) {
		uLongf olen = out.size();
		benchmark::DoNotOptimize(uncompress(out.data(), &olen, packed.data(), plen));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_ZstdEngine(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> dst(Compression::get_max_compressed_buffer_size(src.size(), Compression::MODE_ZSTD));
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::compress(dst.data(), src.data(), src.size(), Compression::MODE_ZSTD));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_ZstdDirect(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> dst(ZSTD_compressBound(src.size()));
	for (auto _ : state) {
		benchmark::DoNotOptimize(ZSTD_compress(dst.data(), dst.size(), src.data(), src.size(), Compression::zstd_level));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_UnzstdEngine(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> packed(ZSTD_compressBound(src.size()));
	size_t plen = ZSTD_compress(packed.data(), packed.size(), src.data(), src.size(), Compression::zstd_level);
	std::vector<uint8_t> out(src.size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(out.data(), out.size(), packed.data(), plen, Compression::MODE_ZSTD));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

void BM_Compression_UnzstdDirect(benchmark::State &state) {
	std::vector<uint8_t> src = compressible(state.range(0));
	std::vector<uint8_t> packed(ZSTD_compressBound(src.size()));
	size_t plen = ZSTD_compress(packed.data(), packed.size(), src.data(), src.size(), Compression::zstd_level);
	std::vector<uint8_t> out(src.size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), packed.data(), plen));
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

/* XML */

void BM_XML_ReadEngine(benchmark::State &state) {
	const std::string &doc = xml_document();
	Vector<uint8_t> buf;
	buf.resize(doc.size());
	memcpy(buf.ptrw(), doc.data(), doc.size());
	for (auto _ : state) {
		Ref<XMLParser> p;
		p.instance();
		p->open_buffer(buf);
		int64_t nodes = 0;
		while (p->read() == OK) {
			nodes += p->get_attribute_count() + 1;
		}
		benchmark::DoNotOptimize(nodes);
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

void BM_XML_ReadLibxml2(benchmark::State &state) {
	const std::string &doc = xml_document();
	for (auto _ : state) {
		xmlTextReaderPtr reader = xmlReaderForMemory(doc.data(), doc.size(), nullptr, nullptr, 0);
		int64_t nodes = 0;
		while (xmlTextReaderRead(reader) == 1) {
			benchmark::DoNotOptimize(xmlTextReaderConstName(reader));
			benchmark::DoNotOptimize(xmlTextReaderConstValue(reader));
			nodes += xmlTextReaderAttributeCount(reader) + 1;
		}
		xmlFreeTextReader(reader);
		benchmark::DoNotOptimize(nodes);
	}
	state.SetBytesProcessed(state.iterations() * doc.size());
}

/* Binary encoding */

Variant encoding_input(const benchmark::State &state) {
	return state.range(0) == 0 ? mixed_tree(state.range(1)) : byte_array(state.range(1));
}

void BM_Binary_Encode(benchmark::State &state) {
	Variant v = encoding_input(state);
	int len;
	encode_variant(v, nullptr, len, false);
	std::vector<uint8_t> buf(len);
	for (auto _ : state) {
		encode_variant(v, nullptr, len, false);
		encode_variant(v, buf.data(), len, false);
	}
	state.SetBytesProcessed(state.iterations() * len);
}

void BM_Binary_Decode(benchmark::State &state) {
	Variant v = encoding_input(state);
	int len;
	encode_variant(v, nullptr, len, false);
	std::vector<uint8_t> buf(len);
	encode_variant(v, buf.data(), len, false);
	for (auto _ : state) {
		Variant back;
		decode_variant(back, buf.data(), len, nullptr, false);
		benchmark::DoNotOptimize(back);
	}
	state.SetBytesProcessed(state.iterations() * len);
}

void BM_Binary_Memcpy(benchmark::State &state) {
	std::vector<uint8_t> src(state.range(1)), dst(state.range(1));
	for (auto _ : state) {
		memcpy(dst.data(), src.data(), src.size());
		benchmark::DoNotOptimize(dst.data());
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}

} // namespace

// Each parse builds (and frees) a fresh tree: repetitions, with the median
// read, keep one slow first run from deciding the row.
BENCHMARK(BM_JSON_Utf8ToString)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JSON_Utf8Widen_Memcpy)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JSON_ParseEngine)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JSON_DecodeAndParseEngine)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JSON_ParseNlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JSON_ParseRapidJSON)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_JSON_PrintEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSON_StringToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSON_PrintNlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSON_PrintRapidJSON)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Compression_DeflateEngine)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_DeflateZlib)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_InflateEngine)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_InflateZlib)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_ZstdEngine)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_ZstdDirect)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_UnzstdEngine)->Arg(4096)->Arg(16 << 20);
BENCHMARK(BM_Compression_UnzstdDirect)->Arg(4096)->Arg(16 << 20);

BENCHMARK(BM_XML_ReadEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XML_ReadLibxml2)->Unit(benchmark::kMillisecond);

// {0: mixed tree, 1: byte array} x bytes: a 4x larger input should take about 4x the time.
BENCHMARK(BM_Binary_Encode)->Args({ 0, 256 << 10 })->Args({ 0, 1 << 20 })->Args({ 1, 2560 << 10 })->Args({ 1, 10 << 20 });
BENCHMARK(BM_Binary_Decode)->Args({ 0, 256 << 10 })->Args({ 0, 1 << 20 })->Args({ 1, 2560 << 10 })->Args({ 1, 10 << 20 });
BENCHMARK(BM_Binary_Memcpy)->Args({ 0, 1 << 20 })->Args({ 1, 10 << 20 });

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_JSON_ParseEngine", "BM_JSON_ParseNlohmann");
QV_BENCH_RATIO("BM_JSON_ParseEngine", "BM_JSON_ParseRapidJSON");
QV_BENCH_RATIO("BM_JSON_DecodeAndParseEngine", "BM_JSON_ParseNlohmann");
QV_BENCH_RATIO("BM_JSON_DecodeAndParseEngine", "BM_JSON_ParseRapidJSON");
QV_BENCH_RATIO("BM_JSON_Utf8ToString", "BM_JSON_Utf8Widen_Memcpy");
QV_BENCH_RATIO("BM_JSON_PrintEngine", "BM_JSON_PrintNlohmann");
QV_BENCH_RATIO("BM_JSON_PrintEngine", "BM_JSON_PrintRapidJSON");
QV_BENCH_RATIO("BM_Compression_DeflateEngine", "BM_Compression_DeflateZlib");
QV_BENCH_RATIO("BM_Compression_InflateEngine", "BM_Compression_InflateZlib");
QV_BENCH_RATIO("BM_Compression_ZstdEngine", "BM_Compression_ZstdDirect");
QV_BENCH_RATIO("BM_Compression_UnzstdEngine", "BM_Compression_UnzstdDirect");
QV_BENCH_RATIO("BM_XML_ReadEngine", "BM_XML_ReadLibxml2");
