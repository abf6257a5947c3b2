#ifndef QV_SMB_PITCH_SHIFT_H
#define QV_SMB_PITCH_SHIFT_H

// SMBPitchShift: a phase-vocoder pitch shifter for one channel. Input is
// cut into Hann-windowed frames overlapping by the oversampling factor;
// each bin's true frequency comes from its phase advance since the last
// frame, the bins move to frequency times the factor, and the output is
// resynthesised by inverse transform and overlap-add. Output lags input by
// frame - frame / oversampling samples. All state sits in fixed arrays
// sized for 8192-sample frames, so processing never allocates.
//
// smbFft: the in-place radix-2 complex transform it uses (interleaved
// re/im floats; sign -1 forward, +1 inverse; unscaled).

#include <cstdint>

void smbFft(float *p_buffer, int64_t p_frame_size, int64_t p_sign);

class SMBPitchShift {
public:
	enum {
		MAX_FRAME_LENGTH = 8192
	};

private:
	float in_fifo[MAX_FRAME_LENGTH];
	float out_fifo[MAX_FRAME_LENGTH];
	float fft_workspace[2 * MAX_FRAME_LENGTH];
	float last_phase[MAX_FRAME_LENGTH / 2 + 1];
	float sum_phase[MAX_FRAME_LENGTH / 2 + 1];
	float output_accumulator[2 * MAX_FRAME_LENGTH];
	float analysis_frequency[MAX_FRAME_LENGTH];
	float analysis_magnitude[MAX_FRAME_LENGTH];
	float synthesis_frequency[MAX_FRAME_LENGTH];
	float synthesis_magnitude[MAX_FRAME_LENGTH];
	int64_t fifo_position = 0; // next slot; 0 until the first call
	double window[MAX_FRAME_LENGTH]; // the Hann window of window_size samples, in double
	int64_t window_size = 0; // the frame the window was computed for; 0: none yet

	void _process_frame(float p_pitch, int64_t p_frame, int64_t p_oversampling, double p_bin_width);

public:
	// The frame a power of two up to MAX_FRAME_LENGTH, oversampling 1 to
	// the frame, pitch and rate above 0: the callers hold these.
	void PitchShift(float p_pitch_shift, int64_t p_samples, int64_t p_fft_frame_size, int64_t p_oversampling, float p_sample_rate, float *p_in, float *p_out, int p_stride);
	static void smbFft(float *p_buffer, int64_t p_frame_size, int64_t p_sign) { ::smbFft(p_buffer, p_frame_size, p_sign); }

	SMBPitchShift();
};

#endif // QV_SMB_PITCH_SHIFT_H
