// The LV2 entry point hosts look up. It hands out the framework's own descriptor with one change:
// before the framework's instantiate reads the host's options, a block length typed atom:Int but
// sent as an 8-byte value (as Audacity sends its three) is retyped atom:Long, which the framework
// reads, and a host that sends no maximum block length gets a sound one. The framework reads a
// 4-byte atom:Int only, and without a maximum it refuses to load at all.
//
// The build renames the framework's entry point to dunmo_juce_lv2_descriptor (a definition on the
// LV2 target), so the name lv2_descriptor is free for this one.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#undef lv2_descriptor

#include <cstdint>
#include <cstring>
#include <vector>

// Declared by lv2.h under the build's rename.

namespace
{
// What the framework prepares for when the host names no maximum: Audacity's block, and more
// than most hosts send. A larger block still plays; it costs the framework a reallocation.
constexpr int64_t fallbackMaxBlockLength = 8192;

const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return *f;

    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    const auto* juceDescriptor = dunmo_juce_lv2_descriptor (0);
    const auto* mapFeature = findFeature (features, LV2_URID__map);
    const auto* optionsFeature = findFeature (features, LV2_OPTIONS__options);

    // Without a map there are no types to read or write; the framework's own refusal stands.
    if (juceDescriptor == nullptr || mapFeature == nullptr || mapFeature->data == nullptr)
        return juceDescriptor != nullptr ? juceDescriptor->instantiate (descriptor, sampleRate, bundlePath, features) : nullptr;

    const auto* map = static_cast<const LV2_URID_Map*> (mapFeature->data);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto longType = map->map (map->handle, LV2_ATOM__Long);
    const auto maxBlockLength = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);

    std::vector<LV2_Options_Option> options;
    auto hasMaximum = false;

    if (optionsFeature != nullptr && optionsFeature->data != nullptr)
    {
        for (auto* o = static_cast<const LV2_Options_Option*> (optionsFeature->data); o->key != 0 && o->value != nullptr; ++o)
        {
            auto option = *o;

            if (option.type == intType && option.size == sizeof (int64_t))
                option.type = longType;

            hasMaximum = hasMaximum || (option.key == maxBlockLength && option.value != nullptr);
            options.push_back (option);
        }
    }

    if (! hasMaximum)
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockLength, sizeof (int64_t), longType, &fallbackMaxBlockLength });

    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    // The same features, the options replaced (or added, for a host that sends none).
    const LV2_Feature ownOptions { LV2_OPTIONS__options, options.data() };
    std::vector<const LV2_Feature*> ownFeatures;

    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (*f != optionsFeature)
            ownFeatures.push_back (*f);

    ownFeatures.push_back (&ownOptions);
    ownFeatures.push_back (nullptr);

    // The framework reads the options here and keeps none of them.
    return juceDescriptor->instantiate (descriptor, sampleRate, bundlePath, ownFeatures.data());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index);

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const auto descriptor = []
    {
        const auto* juce = dunmo_juce_lv2_descriptor (0);
        LV2_Descriptor d {};

        if (juce != nullptr)
        {
            d = *juce;
            d.instantiate = instantiate;
        }

        return d;
    }();

    return index == 0 && descriptor.URI != nullptr ? &descriptor : nullptr;
}
