#pragma once

// Which input the kick detector hears, block by block: the "Trigger Source" choice and what the
// host gives. Audio thread only; no allocation, no lock.
//
// "Auto" listens to the sidechain where the host feeds one and to the plug-in's own input
// otherwise. A host that switches the sidechain bus on only where it routes one (VST3, the
// standalone, the renderer) says so by the bus itself. An LV2 host cannot: the sidechain is two
// more input ports, which it feeds silence when nothing is connected. There "Auto" hears the main
// input until the sidechain has carried a signal since the last prepare, and the sidechain from
// that block on, through its silences too, so that a breakdown without kicks does not pump on the
// track's own bass.
class DunmoTriggerSource
{
public:
    enum Choice
    {
        automatic = 0,
        mainInput = 1,
        sidechainInput = 2
    };

    enum class Heard
    {
        main,
        sidechain,
        silence
    };

    // A sidechain sample above this magnitude (-100 dBFS) is a signal. Far below the lowest
    // threshold (-60 dB), so a sidechain quieter than this could never fire the detector anyway,
    // and above the stray low-level noise a host might leave on an unconnected port.
    static constexpr float signalFloor = 1.0e-5f;

    // A new prepare: an LV2 sidechain has to show its signal again.
    void reset() noexcept
    {
        sidechainCarried = false;
    }

    // `left` is null where the host gives no sidechain channels; `right` may equal `left`.
    // `hostSwitchesSidechain`: the host enables the sidechain bus only where it routes one.
    Heard choose (int choice, bool hostSwitchesSidechain, const float* left, const float* right, int numSamples) noexcept;

    bool hasSidechainCarried() const noexcept
    {
        return sidechainCarried;
    }

private:
    bool sidechainCarried = false;
};
