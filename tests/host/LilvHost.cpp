/*
 * Hosts an LV2 plug-in through lilv, one fixed-length block per call. The constructor loads the
 * bundle, instantiates the plug-in with a URID map and block-length options, connects every port
 * to buffers held in Ports and activates it. run forges patch:Set messages into the atom input,
 * runs one block and returns the patch:Set messages the plug-in wrote to its atom output. save,
 * restore and applyPreset move whole states through lilv. All of them share one URID map, so a URI
 * keeps its number for the life of the host.
 */
#include "host/LilvHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <mutex>

namespace qeltest
{
struct LilvHost::UridMap
{
    // URIDs are handed out from 1 upward in order of first use, so 0 is never returned.
    LV2_URID map (const char* uri)
    {
        // Locked because the map is given to the plug-in as a feature, so calls may come through
        // it as well as from this host.
        const std::lock_guard<std::mutex> lock (mutex);
        // emplace inserts only a URI not yet seen: the first URI gets 1, the second 2, and mapping
        // the first again returns 1 without growing uris.
        const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // uris[id - 1] is the URI that was given id; 0 and any id not yet handed out return null.
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;

    // The handle is the UridMap itself, so these structs must stay at this address while the
    // plug-in can call them; they live inside the heap-allocated UridMap.
    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle self, const char* uri)
                                  { return static_cast<UridMap*> (self)->map (uri); } };
    LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle self, LV2_URID id)
                                      { return static_cast<UridMap*> (self)->unmap (id); } };
};

// Every port's buffer. Atom buffers are 64-bit words, as atoms must be aligned.
struct LilvHost::Ports
{
    // 8192 words of 8 bytes each give 65536 bytes per atom buffer, the room given both to the
    // forge and to the output sequence.
    static constexpr size_t atomCapacityWords = 8192;
    using AtomBuffer = std::array<uint64_t, atomCapacityWords>;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    AtomBuffer controlInput {};
    AtomBuffer notifyOutput {};
    bool hasControlInput = false;
    bool hasNotifyOutput = false;
};

namespace
{
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

std::runtime_error failure (const std::string& what)
{
    // Every error this host throws carries this prefix.
    return std::runtime_error ("lilv host: " + what);
}
} // namespace

LilvHost::LilvHost (const std::string& bundlePath, const std::string& uri)
    : urids (std::make_unique<UridMap>()), world (lilv_world_new()), ports (std::make_unique<Ports>())
{
    // A trailing slash is added so the file URI names the bundle as a directory, which lilv
    // expects for a bundle.
    const auto bundleDirectory = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
    const Node bundleUri { lilv_new_file_uri (world, nullptr, bundleDirectory.c_str()) };
    lilv_world_load_bundle (world, bundleUri.get());

    const Node pluginUri { lilv_new_uri (world, uri.c_str()) };
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.get());
    if (plugin == nullptr)
    {
        // Freed here because the destructor does not run when the constructor throws.
        lilv_world_free (world);
        throw failure ("no plug-in " + uri + " in " + bundlePath);
    }

    // What JUCE's LV2 wrapper refuses to start without: a URID map, bounded
    // blocks and their greatest length.
    static const int32_t maxBlockLength = (int32_t) blockSize;
    // The option list ends with an all-zero entry. maxBlockLength is static, so the address it
    // gives stays valid after the constructor returns.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids->map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          urids->map (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids->mapFeatureData };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids->unmapFeatureData };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* const features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
    {
        lilv_world_free (world);
        throw failure ("cannot instantiate " + uri);
    }

    const Node audioPort { lilv_new_uri (world, LV2_CORE__AudioPort) };
    const Node controlPort { lilv_new_uri (world, LV2_CORE__ControlPort) };
    const Node atomPort { lilv_new_uri (world, LV2_ATOM__AtomPort) };
    const Node inputPort { lilv_new_uri (world, LV2_CORE__InputPort) };

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Both vectors are indexed by port number and sized before any port is connected; they are
    // never resized afterwards, so the buffer addresses handed to the plug-in stay put.
    ports->audio.resize (numPorts);
    ports->controls.resize (numPorts);
    // The third array receives each port's default, so control inputs start at their declared
    // defaults.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, ports->controls.data());

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, port, inputPort.get());
        void* buffer = nullptr;

        if (lilv_port_is_a (plugin, port, audioPort.get()))
        {
            ports->audio[index].assign (blockSize, 0.0f);
            buffer = ports->audio[index].data();
        }
        else if (lilv_port_is_a (plugin, port, controlPort.get()))
        {
            buffer = &ports->controls[index];
        }
        else if (lilv_port_is_a (plugin, port, atomPort.get()))
        {
            (isInput ? ports->hasControlInput : ports->hasNotifyOutput) = true;
            buffer = isInput ? ports->controlInput.data() : ports->notifyOutput.data();
        }

        // Ports of any other kind are connected to a null buffer.
        lilv_instance_connect_port (instance, index, buffer);
    }

    // run needs both atom buffers, so a plug-in without either is refused; the instance is freed
    // before the world it came from.
    if (! ports->hasControlInput || ! ports->hasNotifyOutput)
    {
        lilv_instance_free (instance);
        lilv_world_free (world);
        throw failure (uri + " lacks an atom input or output");
    }

    lilv_instance_activate (instance);
}

LilvHost::~LilvHost()
{
    // Deactivated before being freed, and the world goes last because the plugin and instance came
    // from it.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    lilv_world_free (world);
}

// Each call runs exactly one block of blockSize samples, with every requested set timed at frame
// 0.
std::vector<PropertyValue> LilvHost::run (const std::vector<PropertyValue>& toSet)
{
    auto& map = *urids;
    const auto patchSet = map.map (LV2_PATCH__Set);
    const auto patchProperty = map.map (LV2_PATCH__property);
    const auto patchValue = map.map (LV2_PATCH__value);

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map.mapFeatureData);
    // The forge writes into controlInput and is bounded by its 65536 bytes.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (ports->controlInput.data()),
                               sizeof (Ports::AtomBuffer));
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    for (const auto& [property, value] : toSet)
    {
        LV2_Atom_Forge_Frame object;
        // One object per pair: a patch:Set whose patch:property is the URID of the property string
        // and whose patch:value is a float.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, map.map (property.c_str()));
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);

    // An output sequence starts as an empty chunk the size of its buffer.
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*> (ports->notifyOutput.data());
    notify->atom.type = map.map (LV2_ATOM__Chunk);
    notify->atom.size = (uint32_t) (sizeof (Ports::AtomBuffer) - sizeof (LV2_Atom));

    lilv_instance_run (instance, blockSize);

    std::vector<PropertyValue> announced;
    const auto objectType = map.map (LV2_ATOM__Object);
    const auto uridType = map.map (LV2_ATOM__URID);
    const auto floatType = map.map (LV2_ATOM__Float);

    // Only object events with otype patch:Set are read; any other event is skipped.
    LV2_ATOM_SEQUENCE_FOREACH (notify, event)
    {
        if (event->body.type != objectType)
            continue;

        const auto* message = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (message->body.otype != patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (message, patchProperty, &property, patchValue, &value, 0);

        // A patch:Set with a missing or mistyped property or value throws rather than being
        // skipped.
        if (property == nullptr || value == nullptr || property->type != uridType || value->type != floatType)
            throw failure ("a patch:Set without a URID property and a float value");

        const auto* uri = map.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        // A URID this map never handed out is reported with an empty property name.
        announced.push_back ({ uri != nullptr ? uri : "", reinterpret_cast<const LV2_Atom_Float*> (value)->body });
    }

    return announced;
}

SavedState LilvHost::save()
{
    // Only the plugin, the instance and the URID map are passed; no directories, port-value
    // callback, flags or extra features are given.
    SavedState state { lilv_state_new_from_instance (plugin, instance, &urids->mapFeatureData, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, 0, nullptr) };
    if (state == nullptr)
        throw failure ("the plug-in saved no state");
    return state;
}

void LilvHost::restore (const LilvState& state)
{
    lilv_state_restore (&state, instance, nullptr, nullptr, 0, nullptr);
}

void LilvHost::applyPreset (const std::string& label)
{
    const Node presetClass { lilv_new_uri (world, LV2_PRESETS__Preset) };
    const Node labelProperty { lilv_new_uri (world, LILV_NS_RDFS "label") };
    // Takes the plug-in's related preset resources, loads each one and keeps the one whose
    // rdfs:label equals label exactly; if several match, the last one wins.
    auto* presets = lilv_plugin_get_related (plugin, presetClass.get());
    SavedState state;

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // The preset's own data is loaded before its label is queried, so the label can be read
        // from it.
        lilv_world_load_resource (world, preset);
        const Node presetLabel { lilv_world_get (world, preset, labelProperty.get(), nullptr) };

        // Node frees the label returned by lilv_world_get; a preset without a label is passed
        // over.
        if (presetLabel != nullptr && label == lilv_node_as_string (presetLabel.get()))
            state.reset (lilv_state_new_from_world (world, &urids->mapFeatureData, preset));
    }

    // The preset list is freed before a possible throw, so it does not leak on failure.
    lilv_nodes_free (presets);

    if (state == nullptr)
        throw failure ("no preset labelled " + label);

    // Restored through restore, the same path a state from save takes.
    restore (*state);
}
} // namespace qeltest
