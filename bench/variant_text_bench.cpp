// Values of every kind through the paths that handle each type in turn:
// the text notation (writer and reader), the text form, hashing and copies
// of boxed math values, each beside the nearest standard way of doing the
// same work (std::to_chars, std::from_chars, std::hash, a heap copy).

#include "core/variant/variant_parser.h"
#include "core/variant/variant_types.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int COUNT = 64;

// COUNT values cycling through int, float, String, Vector2 and Color.
Array mixed_values() {
	Array a;
	for (int i = 0; i < COUNT; i++) {
		switch (i % 5) {
			case 0:
				a.push_back(i * 1000);
				break;
			case 1:
				a.push_back(i * 0.25);
				break;
			case 2:
				a.push_back("item " + itos(i));
				break;
			case 3:
				a.push_back(Vector2(i, i * 0.5));
				break;
			default:
				a.push_back(Color(0.5, i / 64.0, 1, 1));
		}
	}
	return a;
}

void append_number(std::string &r_text, double p_value) {
	char buf[32];
	std::to_chars_result res = std::to_chars(buf, buf + sizeof(buf), p_value, std::chars_format::general, 6);
	r_text.append(buf, res.ptr);
}

// The same values written the same way by hand.
std::string std_text() {
	std::string text = "[ ";
	for (int i = 0; i < COUNT; i++) {
		if (i > 0) {
			text += ", ";
		}
		switch (i % 5) {
			case 0:
				text += std::to_string(i * 1000);
				break;
			case 1:
				append_number(text, i * 0.25);
				break;
			case 2:
				text += "\"item " + std::to_string(i) + "\"";
				break;
			case 3:
				text += "Vector2( ";
				append_number(text, i);
				text += ", ";
				append_number(text, i * 0.5);
				text += " )";
				break;
			default:
				text += "Color( 0.5, ";
				append_number(text, i / 64.0);
				text += ", 1, 1 )";
		}
	}
	return text + " ]";
}

void BM_VariantWriter_Values(benchmark::State &state) {
	Variant values = mixed_values();
	for (auto _ : state) {
		String text;
		VariantWriter::write_to_string(values, text);
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_VariantWriter_Values);

void BM_StdToChars_Values(benchmark::State &state) {
	for (auto _ : state) {
		std::string text = std_text();
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_StdToChars_Values);

void BM_VariantParser_Values(benchmark::State &state) {
	String text;
	VariantWriter::write_to_string(mixed_values(), text);
	for (auto _ : state) {
		VariantParser::StreamString stream;
		stream.text = text;
		Variant value;
		String error;
		int line = 1;
		VariantParser::parse(&stream, value, error, line);
		benchmark::DoNotOptimize(value);
	}
}
BENCHMARK(BM_VariantParser_Values);

// Every number of the hand-written text read back, strings copied out.
void BM_StdFromChars_Values(benchmark::State &state) {
	const std::string text = std_text();
	for (auto _ : state) {
		std::vector<double> numbers;
		std::vector<std::string> strings;
		const char *p = text.data();
		const char *end = p + text.size();
		while (p < end) {
			if (*p == '"') {
				const char *close = static_cast<const char *>(memchr(p + 1, '"', end - p - 1));
				strings.emplace_back(p + 1, close);
				p = close + 1;
			} else if ((*p >= '0' && *p <= '9') || *p == '-') {
				double d;
				p = std::from_chars(p, end, d).ptr;
				numbers.push_back(d);
			} else {
				p++;
			}
		}
		benchmark::DoNotOptimize(numbers);
		benchmark::DoNotOptimize(strings);
	}
}
BENCHMARK(BM_StdFromChars_Values);

void BM_Variant_TextForm(benchmark::State &state) {
	Variant values = mixed_values();
	for (auto _ : state) {
		String text = values;
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_Variant_TextForm);

void BM_StdToString_TextForm(benchmark::State &state) {
	for (auto _ : state) {
		std::string text = std_text();
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_StdToString_TextForm);

// A hash of each math value type, as a dictionary key hashes it.
void BM_Variant_HashMath(benchmark::State &state) {
	const Variant values[] = { Vector2(1, 2), Rect2(1, 2, 3, 4), Vector3(1, 2, 3), Transform2D(), Plane(1, 2, 3, 4), Quat(), ::AABB(), Basis(), Transform(), Color() };
	for (auto _ : state) {
		uint32_t h = 0;
		for (const Variant &v : values) {
			h += v.hash();
		}
		benchmark::DoNotOptimize(h);
	}
}
BENCHMARK(BM_Variant_HashMath);

// std::hash of every component of the same values (75 floats).
void BM_StdHash_MathComponents(benchmark::State &state) {
	std::vector<float> components(75, 1.5f);
	for (auto _ : state) {
		size_t h = 0;
		for (float f : components) {
			h = h * 33 + std::hash<float>()(f);
		}
		benchmark::DoNotOptimize(h);
	}
}
BENCHMARK(BM_StdHash_MathComponents);

// A Transform is boxed: every copy allocates.
void BM_Variant_CopyTransform(benchmark::State &state) {
	Variant v = Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 2, 3));
	for (auto _ : state) {
		Variant copy = v;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_Variant_CopyTransform);

void BM_StdUniquePtr_CopyTransform(benchmark::State &state) {
	std::unique_ptr<Transform> v(new Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 2, 3)));
	for (auto _ : state) {
		std::unique_ptr<Transform> copy(new Transform(*v));
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_StdUniquePtr_CopyTransform);

} // namespace
