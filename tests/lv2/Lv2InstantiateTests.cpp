// Loads the built LV2 the way LV2 hosts do, through the plain LV2 C interface (dlopen of the
// bundle's module), with the block-length options hosts actually send: 4-byte atom:Int, the
// 8-byte atom:Int Audacity sends, atom:Long, and none at all. Each load that succeeds plays one
// block of its maximum length.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Hands each new URI the next id, counting from 1, and gives a URI it has seen before its old id,
// so 0 is never handed out; the option list's terminator relies on that.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        // The new id is worked out before the insert: "a" gets 1, "b" gets 2, and "a" again finds
        // its entry already there and gets 1.
        const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }

    // The handle is this object, so the feature is only good while this UridMap lives at this
    // address.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
};

// A file that can't be opened gives an empty string, so readPorts then finds no ports and the
// test's port-count assertion fails.
std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The index stays -1 when the description gives the port none.
struct Port
{
    int index;
    bool output;
    std::string kind; // AudioPort, AtomPort or ControlPort
    std::string symbol;
};

// The ports as the bundle's description lists them.
std::vector<Port> readPorts (const std::string& bundle)
{
    // Only the first line of each port's description is matched, so the port's direction and kind
    // must be written together as one text.
    const auto ttl = readFile (bundle + "/dsp.ttl");
    const std::regex head ("a lv2:(Input|Output)Port , (?:lv2|atom):(AudioPort|AtomPort|ControlPort)");
    const std::regex index ("lv2:index ([0-9]+)");
    const std::regex symbol ("lv2:symbol \"([A-Za-z0-9_]+)\"");
    std::vector<std::pair<size_t, Port>> found;

    // Only where each port's description starts is kept here; its index and symbol are looked up
    // in the next loop.
    for (auto it = std::sregex_iterator (ttl.begin(), ttl.end(), head); it != std::sregex_iterator(); ++it)
        found.push_back ({ (size_t) it->position(), Port { -1, (*it)[1] == "Output", (*it)[2], {} } });

    std::vector<Port> ports;
    for (size_t i = 0; i < found.size(); ++i)
    {
        // A port's text runs from its header to the next header, or to the end of the file for the
        // last one. This keeps one port from taking the next port's index or symbol.
        const auto end = i + 1 < found.size() ? found[i + 1].first : ttl.size();
        const auto block = ttl.substr (found[i].first, end - found[i].first);
        std::smatch m;
        auto port = found[i].second;
        if (std::regex_search (block, m, index))
            port.index = std::stoi (m[1]);
        if (std::regex_search (block, m, symbol))
            port.symbol = m[1];
        ports.push_back (port);
    }

    return ports;
}

// The built bundle, or the one DUNMO_LV2_BUNDLE names (an installed or an older copy).
std::string bundlePath()
{
    // An unset or empty variable falls back to the built bundle.
    const auto* other = std::getenv ("DUNMO_LV2_BUNDLE");
    return other != nullptr && *other != 0 ? other : DUNMO_LV2_BUNDLE;
}

// int64TypedInt sends 8-byte values but labels them atom:Int; int64TypedLong labels them
// atom:Long; noMaximum sends no block lengths at all.
enum class BlockLengths
{
    int32,
    int64TypedInt,
    int64TypedLong,
    noMaximum
};

struct Case
{
    const char* name;
    BlockLengths lengths;
    int64_t maximum;
};

class Lv2Instantiate : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        // The module is opened once for the whole suite, and every case uses the same descriptor.
        module = dlopen ((bundlePath() + "/" DUNMO_LV2_MODULE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (module, "lv2_descriptor"));
        ASSERT_NE (entry, nullptr);
        descriptor = entry (0);
        ASSERT_NE (descriptor, nullptr);
        // The bundle holds exactly one plug-in, so descriptor 1 must be null.
        EXPECT_EQ (entry (1), nullptr);
    }

    // The module stays loaded: the framework's message thread and statics outlive the instances.

    LV2_Handle instantiate (const std::vector<LV2_Options_Option>& options, bool withMap = true)
    {
        // The feature list is null-terminated. Bounded block length and the options are always
        // sent; only the URID map can be left out.
        const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options.data()) };
        std::vector<const LV2_Feature*> features { &bounded, &optionsFeature };
        if (withMap)
            features.push_back (&mapFeature);
        features.push_back (nullptr);
        return descriptor->instantiate (descriptor, 48000.0, bundlePath().c_str(), features.data());
    }

    // Audacity's three options, each in the given form.
    std::vector<LV2_Options_Option> blockLengthOptions (BlockLengths lengths, const int32_t* narrow, const int64_t* wide)
    {
        std::vector<LV2_Options_Option> options;
        // Only int64TypedLong is typed as Long. The 8-byte int64TypedInt case still carries the
        // Int type.
        const auto type = map.map (lengths == BlockLengths::int64TypedLong ? LV2_ATOM__Long : LV2_ATOM__Int);

        if (lengths != BlockLengths::noMaximum)
        {
            for (int i = 0; i < 3; ++i)
            {
                // The keys are in the same order as narrow and wide: minimum 1, then the maximum
                // twice.
                const char* keys[] = { LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength };
                const auto key = map.map (keys[i]);

                if (lengths == BlockLengths::int32)
                    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int32_t), type, narrow + i });
                else
                    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int64_t), type, wide + i });
            }
        }

        // Another option the plug-in has no use for, as hosts send the sample rate.
        static const float rate = 48000.0f;
        // The rate is static, so the pointer stays valid after the options are returned.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map.map (LV2_PARAMETERS__sampleRate), sizeof (float), map.map (LV2_ATOM__Float), &rate });
        // A zero key ends the list. No mapped URI is ever 0, so it can't be mistaken for a real
        // option.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        return options;
    }

    static inline void* module = nullptr;
    static inline const LV2_Descriptor* descriptor = nullptr;
    UridMap map;
};

TEST_P (Lv2Instantiate, LoadsAndPlaysABlockOfItsMaximumLength)
{
    const auto& c = GetParam();
    // Every maximum in the cases fits in 32 bits, so the narrow values match the wide ones.
    const int32_t narrow[] = { 1, (int32_t) c.maximum, (int32_t) c.maximum };
    const int64_t wide[] = { 1, c.maximum, c.maximum };
    const auto options = blockLengthOptions (c.lengths, narrow, wide);

    auto* instance = instantiate (options);
    ASSERT_NE (instance, nullptr) << c.name;

    // Silent audio, an empty event sequence in, room for events out, and the plug-in enabled.
    const auto ports = readPorts (bundlePath());
    ASSERT_GE (ports.size(), 8u);
    std::vector<std::vector<float>> audio;
    std::vector<float> controls (ports.size(), 0.0f);
    std::vector<LV2_Atom_Sequence> input (1);
    // That is 8192 eight-byte words, 65536 bytes, and the 8-byte size keeps atoms aligned. The
    // header written below gives the capacity as 65536 - 8 = 65528 bytes.
    std::vector<uint64_t> output (8192);

    for (size_t i = 0; i < ports.size(); ++i)
    {
        const auto& port = ports[i];
        ASSERT_GE (port.index, 0) << port.symbol;
        // Control ports point at their own float, which is 0 unless set otherwise.
        void* data = &controls[i];

        if (port.kind == "AudioPort")
            data = audio.emplace_back ((size_t) c.maximum, 0.0f).data();
        else if (port.kind == "AtomPort" && ! port.output)
            data = input.data();
        else if (port.kind == "AtomPort")
            data = output.data();
        else if (port.symbol == "enabled")
            controls[i] = 1.0f;

        descriptor->connect_port (instance, (uint32_t) port.index, data);
    }

    // The sequence's size is just its 8-byte body, so it carries no events.
    input[0].atom = { sizeof (LV2_Atom_Sequence_Body), map.map (LV2_ATOM__Sequence) };
    input[0].body = { 0, 0 };
    auto* out = reinterpret_cast<LV2_Atom*> (output.data());
    *out = { (uint32_t) (output.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), map.map (LV2_ATOM__Chunk) };

    if (descriptor->activate != nullptr)
        descriptor->activate (instance);
    // The block is the longest the options allowed; with noMaximum that is 8192.
    descriptor->run (instance, (uint32_t) c.maximum);

    for (const auto& channel : audio)
        for (const auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
    if (descriptor->deactivate != nullptr)
        descriptor->deactivate (instance);
    descriptor->cleanup (instance);
}

INSTANTIATE_TEST_SUITE_P (BlockLengthOptions, Lv2Instantiate,
                          ::testing::Values (Case { "Int32", BlockLengths::int32, 512 },
                                             Case { "AudacityInt64TypedInt", BlockLengths::int64TypedInt, 8192 },
                                             Case { "Int64TypedLong", BlockLengths::int64TypedLong, 1024 },
                                             Case { "NoMaximum", BlockLengths::noMaximum, 8192 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Without the URID map there is nothing to read the options with: a refusal, not a crash.
TEST_F (Lv2Instantiate, RefusesAHostWithoutAUridMap)
{
    const int32_t narrow[] = { 1, 512, 512 };
    const auto options = blockLengthOptions (BlockLengths::int32, narrow, nullptr);
    // Only the narrow values are read on the int32 path, so passing no wide ones is enough here.
    EXPECT_EQ (instantiate (options, false), nullptr);
}
} // namespace
