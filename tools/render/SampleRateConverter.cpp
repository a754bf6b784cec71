#include "SampleRateConverter.h"

#include "RenderError.h"

#include <samplerate.h>

#include <cmath>

juce::AudioBuffer<float> SampleRateConverter::convert (const juce::AudioBuffer<float>& source, double fromRate, double toRate)
{
    const auto ratio = toRate / fromRate;
    const auto length = (int) std::llround ((double) source.getNumSamples() * ratio);
    juce::AudioBuffer<float> result (source.getNumChannels(), length);
    result.clear();

    // The sinc filter needs to see past each sample. Given the whole signal and its end in one
    // call, the converter pads both ends itself and its output starts at the input's time zero:
    // there is no latency left to remove (an impulse comes out within a tenth of a sample of
    // where the ratio puts it), so the converted sidechain lines up with the main input.
    for (int c = 0; c < source.getNumChannels(); ++c)
    {
        SRC_DATA data {};
        data.data_in = source.getReadPointer (c);
        data.input_frames = source.getNumSamples();
        data.data_out = result.getWritePointer (c);
        data.output_frames = length;
        data.src_ratio = ratio;
        data.end_of_input = 1;

        if (const auto error = src_simple (&data, SRC_SINC_BEST_QUALITY, 1))
            throw RenderError ("converting the sidechain's sample rate failed: " + std::string (src_strerror (error)));
    }

    return result;
}
