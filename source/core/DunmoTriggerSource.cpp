/*
 * Picks which signal the kick detector hears each block, from the choice and the sidechain
 * pointers; in automatic mode, where the host does not switch the bus, it stays on the main input
 * until the sidechain first exceeds signalFloor.
 */
#include "DunmoTriggerSource.h"

#include "PumpDsp.h"

DunmoTriggerSource::Heard DunmoTriggerSource::choose (int choice, bool hostSwitchesSidechain, const float* left, const float* right,
                                                      int numSamples) noexcept
{
    const auto hasSidechain = left != nullptr && right != nullptr;

    if (choice == mainInput)
        return Heard::main;

    // Asked for the sidechain alone, the detector hears nothing until the host gives one.
    if (choice == sidechainInput)
        return hasSidechain ? Heard::sidechain : Heard::silence;

    if (! hasSidechain)
        return Heard::main;

    if (hostSwitchesSidechain)
        return Heard::sidechain;

    // A latch scanned only while unset, so later silent sidechain blocks still return sidechain
    // until reset(); right is skipped when it aliases left.
    if (! sidechainCarried && numSamples > 0)
        sidechainCarried = PumpDsp::peakMagnitude (left, numSamples) > signalFloor || (right != left && PumpDsp::peakMagnitude (right, numSamples) > signalFloor);

    return sidechainCarried ? Heard::sidechain : Heard::main;
}
