#pragma once
// The desktop's sound output (GStreamer's PulseAudio sink, a real sound
// server's client) inside a bin whose opening the test can hold: while it
// holds, the player has made its thread check, and the sink has not yet
// started its client thread. Only the first sink made holds. One per process.

#include <gst/gst.h>

#include <condition_variable>
#include <mutex>

#include "platform/linux/gstreamer_audio_player.h"

namespace kinetta::testing {

class HeldSoundOutput {
  public:
    HeldSoundOutput() { instance() = this; }
    ~HeldSoundOutput() { instance() = nullptr; }
    HeldSoundOutput(const HeldSoundOutput&) = delete;
    HeldSoundOutput& operator=(const HeldSoundOutput&) = delete;

    AudioSinkFactory factory() {
        return []() -> GstElement* {
            GstElement* output = GST_ELEMENT(g_object_new(bin_with_holdable_opening(), nullptr));
            GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
            if (!sink) return output;  // no input: the sound fails
            gst_bin_add(GST_BIN(output), sink);
            GstPad* input = gst_element_get_static_pad(sink, "sink");
            gst_element_add_pad(output, gst_ghost_pad_new("sink", input));
            gst_object_unref(input);
            return output;
        };
    }

    // Waits until the first opening holds; false when it does not within a
    // generous limit.
    bool wait_until_holding() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return holding_; });
    }

    void let_go() {
        std::lock_guard lock(mutex_);
        let_go_ = true;
        changed_.notify_all();
    }

  private:
    static HeldSoundOutput*& instance() {
        static HeldSoundOutput* output = nullptr;
        return output;
    }

    static GType bin_with_holdable_opening() {
        static const GType type = [] {
            GTypeQuery query;
            g_type_query(GST_TYPE_BIN, &query);
            GTypeInfo info{};
            info.class_size = static_cast<guint16>(query.class_size);
            info.instance_size = static_cast<guint16>(query.instance_size);
            info.class_init = [](gpointer bin_class, gpointer) {
                GST_ELEMENT_CLASS(bin_class)->change_state = change_state;
            };
            return g_type_register_static(GST_TYPE_BIN, "KinettaHeldSoundOutput", &info,
                                          GTypeFlags{});
        }();
        return type;
    }

    static GstStateChangeReturn change_state(GstElement* bin, GstStateChange change) {
        HeldSoundOutput* output = instance();
        if (change == GST_STATE_CHANGE_NULL_TO_READY && output) {
            std::unique_lock lock(output->mutex_);
            if (!output->held_once_) {
                output->held_once_ = true;
                output->holding_ = true;
                output->changed_.notify_all();
                output->changed_.wait(lock, [&] { return output->let_go_; });
                output->holding_ = false;
            }
        }
        const auto* parent = GST_ELEMENT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(bin)));
        return parent->change_state(bin, change);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_once_ = false;
    bool holding_ = false;
    bool let_go_ = false;
};

}  // namespace kinetta::testing
