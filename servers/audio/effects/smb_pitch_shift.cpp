/*
 * Shifts pitch by moving sound between frequency bins. PitchShift passes samples through in_fifo
 * and out_fifo one at a time; whenever a hop of new input is complete it calls _process_frame,
 * which analyses the newest frame, remaps its bins and leaves the next hop in out_fifo. Phases,
 * accumulator and fifo position carry over between calls, so one object must serve one continuous
 * stream.
 */
#include "servers/audio/effects/smb_pitch_shift.h"

#include "core/math/math_defs.h"

#include <cmath>
#include <cstring>

void smbFft(float *p_buffer, int64_t p_frame_size, int64_t p_sign) {
	const int64_t n2 = 2 * p_frame_size;
	// Bit-reversal reordering: with 8 values, offset 2 (value 1) swaps with offset 8 (value 4).
	// The first and last values map to themselves, and i < j keeps a pair from being swapped back.
	for (int64_t i = 2; i < n2 - 2; i += 2) {
		int64_t j = 0;
		for (int64_t bitm = 2; bitm < n2; bitm <<= 1) {
			if (i & bitm) {
				j++;
			}
			j <<= 1;
		}
		if (i < j) {
			float t = p_buffer[i];
			p_buffer[i] = p_buffer[j];
			p_buffer[j] = t;
			t = p_buffer[i + 1];
			p_buffer[i + 1] = p_buffer[j + 1];
			p_buffer[j + 1] = t;
		}
	}
	int64_t le = 2;
	// One pass per doubling of the block; the 0.5 absorbs a quotient just under a whole number, so
	// 1024 gives 10 passes.
	for (int64_t k = 0; k < (int64_t)(std::log((double)p_frame_size) / std::log(2.0) + 0.5); k++) {
		le <<= 1;
		const int64_t le2 = le >> 1;
		float ur = 1.0f, ui = 0.0f;
		const float arg = (float)(Math_PI / (double)(le2 >> 1));
		const float wr = std::cos(arg);
		const float wi = (float)p_sign * std::sin(arg);
		for (int64_t j = 0; j < le2; j += 2) {
			for (int64_t p = j; p < n2; p += le) {
				float *a = p_buffer + p;
				float *b = a + le2;
				const float tr = b[0] * ur - b[1] * ui;
				const float ti = b[0] * ui + b[1] * ur;
				b[0] = a[0] - tr;
				b[1] = a[1] - ti;
				a[0] += tr;
				a[1] += ti;
			}
			const float t = ur * wr - ui * wi;
			ui = ur * wi + ui * wr;
			ur = t;
		}
	}
}

SMBPitchShift::SMBPitchShift() {
	memset(in_fifo, 0, sizeof(in_fifo));
	memset(out_fifo, 0, sizeof(out_fifo));
	memset(fft_workspace, 0, sizeof(fft_workspace));
	memset(last_phase, 0, sizeof(last_phase));
	memset(sum_phase, 0, sizeof(sum_phase));
	memset(output_accumulator, 0, sizeof(output_accumulator));
	memset(analysis_frequency, 0, sizeof(analysis_frequency));
	memset(analysis_magnitude, 0, sizeof(analysis_magnitude));
	memset(synthesis_frequency, 0, sizeof(synthesis_frequency));
	memset(synthesis_magnitude, 0, sizeof(synthesis_magnitude));
}

void SMBPitchShift::PitchShift(float p_pitch_shift, int64_t p_samples, int64_t p_fft_frame_size, int64_t p_oversampling, float p_sample_rate, float *p_in, float *p_out, int p_stride) {
	const int64_t step = p_fft_frame_size / p_oversampling;
	const int64_t latency = p_fft_frame_size - step;
	const double bin_width = (double)p_sample_rate / (double)p_fft_frame_size;
	if (fifo_position == 0) {
		fifo_position = latency;
	}
	for (int64_t i = 0; i < p_samples; i++) {
		// Input is read before output is written, so p_in and p_out may be the same buffer. With a
		// frame of 2048 and oversampling 4, the position runs from 1536 to 2047 and out_fifo is
		// read from 0 to 511.
		in_fifo[fifo_position] = p_in[i * p_stride];
		p_out[i * p_stride] = out_fifo[fifo_position - latency];
		fifo_position++;
		if (fifo_position >= p_fft_frame_size) {
			fifo_position = latency;
			_process_frame(p_pitch_shift, p_fft_frame_size, p_oversampling, bin_width);
		}
	}
}

void SMBPitchShift::_process_frame(float p_pitch, int64_t p_frame, int64_t p_oversampling, double p_bin_width) {
	const int64_t half = p_frame / 2;
	const int64_t step = p_frame / p_oversampling;
	const int64_t latency = p_frame - step;
	const double expct = Math_TAU * (double)step / (double)p_frame;

	// The same doubles as computing the window inline, once per frame size
	// instead of twice per hop.
	if (window_size != p_frame) {
		for (int64_t k = 0; k < p_frame; k++) {
			window[k] = -0.5 * std::cos(Math_TAU * (double)k / (double)p_frame) + 0.5;
		}
		window_size = p_frame;
	}
	for (int64_t k = 0; k < p_frame; k++) {
		fft_workspace[2 * k] = (float)((double)in_fifo[k] * window[k]);
		fft_workspace[2 * k + 1] = 0.0f;
	}
	::smbFft(fft_workspace, p_frame, -1);

	for (int64_t k = 0; k <= half; k++) {
		const double re = fft_workspace[2 * k];
		const double im = fft_workspace[2 * k + 1];
		const double magn = 2.0 * std::sqrt(re * re + im * im);
		const double phase = std::atan2(im, re);
		double tmp = phase - (double)last_phase[k];
		last_phase[k] = (float)phase;
		tmp -= (double)k * expct;
		// Takes off the nearest even multiple of pi, leaving the difference within plus or minus
		// pi: 4.0 gives qpd 1, raised to 2, and leaves about -2.28.
		int64_t qpd = (int64_t)(tmp / Math_PI);
		if (qpd >= 0) {
			qpd += qpd & 1;
		} else {
			qpd -= qpd & 1;
		}
		tmp -= Math_PI * (double)qpd;
		tmp = (double)p_oversampling * tmp / Math_TAU;
		analysis_magnitude[k] = (float)magn;
		analysis_frequency[k] = (float)((double)k * p_bin_width + tmp * p_bin_width);
	}

	memset(synthesis_magnitude, 0, p_frame * sizeof(float));
	memset(synthesis_frequency, 0, p_frame * sizeof(float));
	for (int64_t k = 0; k <= half; k++) {
		// At pitch 0.5, bins 2 and 3 both land on 1: their magnitudes add up and the later
		// frequency wins. Bins pushed past half are dropped.
		const int64_t index = (int64_t)((float)k * p_pitch);
		if (index <= half) {
			synthesis_magnitude[index] += analysis_magnitude[k];
			synthesis_frequency[index] = analysis_frequency[k] * p_pitch;
		}
	}

	for (int64_t k = 0; k <= half; k++) {
		const double magn = synthesis_magnitude[k];
		double tmp = (double)synthesis_frequency[k];
		// Undoes the analysis, turning a frequency back into a phase advance per hop. For a bin
		// that received nothing the two k terms cancel, so its phase stands still.
		tmp -= (double)k * p_bin_width;
		tmp /= p_bin_width;
		tmp = Math_TAU * tmp / (double)p_oversampling;
		tmp += (double)k * expct;
		sum_phase[k] = (float)((double)sum_phase[k] + tmp);
		const double phase = sum_phase[k];
		fft_workspace[2 * k] = (float)(magn * std::cos(phase));
		fft_workspace[2 * k + 1] = (float)(magn * std::sin(phase));
	}
	// Clears the negative-frequency half; only the real part is used afterwards, and the factor
	// 2.0 in magn makes up for the missing half.
	for (int64_t k = p_frame + 2; k < 2 * p_frame; k++) {
		fft_workspace[k] = 0.0f;
	}
	::smbFft(fft_workspace, p_frame, 1);

	for (int64_t k = 0; k < p_frame; k++) {
		output_accumulator[k] = (float)((double)output_accumulator[k] + 2.0 * window[k] * (double)fft_workspace[2 * k] / (double)(half * p_oversampling));
	}
	for (int64_t k = 0; k < step; k++) {
		out_fifo[k] = output_accumulator[k];
	}
	// The move reads one hop past the frame, where the accumulator stays zero, so the next frame
	// adds its tail onto silence.
	memmove(output_accumulator, output_accumulator + step, p_frame * sizeof(float));
	for (int64_t k = 0; k < latency; k++) {
		in_fifo[k] = in_fifo[k + step];
	}
}
