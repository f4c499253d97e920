#pragma once
// Sinks for the real GStreamer player that report what reaches them: each
// sound's sink counts the buffers it plays and says when it is released
// (the sound device freed). The first sound's sink can hold its first buffer
// while a test's calls run, as a sound server that stopped answering does, or
// hold its opening, as a device whose sound server never answers.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/gstreamer_audio_player.h"
#include "voice/wav_file.h"

namespace kinetta::testing {

// For players whose sound is expected to fail: the failure is answered as soon
// as it shows, and a loaded machine must not turn it into "taken as started".
inline constexpr std::chrono::milliseconds start_bound_for_failures{std::chrono::minutes(1)};

// A WAV tone of the given length at the voice files' format.
inline void write_tone(const std::filesystem::path& path, double seconds) {
    std::vector<std::int16_t> tone(static_cast<std::size_t>(22050 * seconds));
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 25 % 2) ? 8000 : -8000;
    std::ofstream(path, std::ios::binary) << encode_wav(tone);
}

class SinkProbe {
  public:
    struct Sink {
        int buffers = 0;
        bool released = false;
    };

    SinkProbe() = default;
    SinkProbe(const SinkProbe&) = delete;
    SinkProbe& operator=(const SinkProbe&) = delete;

    // GStreamer may drop its last hold on a sound's elements on a thread of
    // its own, just after the player has let go of them; that release still
    // reports here, so the probe stays until every sink it made is gone.
    ~SinkProbe() {
        const bool all_released = wait_until([](const std::vector<Sink>& sinks, bool) {
            return std::all_of(sinks.begin(), sinks.end(),
                               [](const Sink& sink) { return sink.released; });
        });
        if (!all_released) ADD_FAILURE() << "a sink was never released";
    }

    // Sounds that start from now on get sinks of this probe.
    AudioSinkFactory factory() {
        return [this]() -> GstElement* {
            auto* sink = GST_ELEMENT(g_object_new(sink_with_holdable_opening(), nullptr));
            g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
            Context* context;
            {
                std::lock_guard lock(mutex_);
                contexts_.push_back(std::make_unique<Context>(Context{this, sinks_.size()}));
                sinks_.push_back({});
                context = contexts_.back().get();
            }
            g_object_set_data(G_OBJECT(sink), "kinetta-probe", context);
            g_signal_connect(sink, "preroll-handoff", G_CALLBACK(on_preroll), context);
            g_signal_connect(sink, "handoff", G_CALLBACK(on_buffer), context);
            g_object_weak_ref(G_OBJECT(sink), on_released, context);
            changed_.notify_all();
            return sink;
        };
    }

    // Runs `calls` on a thread of their own while the first sound's sink holds
    // its first buffer; true when they all return while it still holds.
    // `while_held` runs after that, before the sink lets go.
    bool calls_return_while_held(
        const std::function<void()>& calls, const std::function<void()>& while_held = [] {}) {
        {
            std::lock_guard lock(mutex_);
            hold_ = true;
        }
        bool calls_done = false;
        std::thread caller([&] {
            calls();
            std::lock_guard lock(mutex_);
            calls_done = true;
            changed_.notify_all();
        });
        const bool returned_while_held = wait_until(
            [&](const std::vector<Sink>&, bool holding) { return calls_done && holding; });
        while_held();
        {
            std::lock_guard lock(mutex_);
            hold_ = false;
            changed_.notify_all();
        }
        caller.join();
        return returned_while_held;
    }

    // From now on the first sound's sink holds its opening (its change from
    // NULL to READY) until let_opening_go(); `holding` is true while it does.
    void hold_first_opening() {
        std::lock_guard lock(mutex_);
        hold_opening_ = true;
    }

    void let_opening_go() {
        std::lock_guard lock(mutex_);
        hold_opening_ = false;
        changed_.notify_all();
    }

    // Waits until the condition on the sinks holds; false when it does not
    // come about within a generous limit (a safety net, not a measurement).
    bool wait_until(const std::function<bool(const std::vector<Sink>&, bool holding)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return done(sinks_, holding_); });
    }

    std::vector<Sink> sinks() {
        std::lock_guard lock(mutex_);
        return sinks_;
    }

  private:
    struct Context {
        SinkProbe* probe;
        std::size_t index;
    };

    // A fakesink whose opening the probe can hold.
    static GType sink_with_holdable_opening() {
        static const GType type = [] {
            GstElement* plain = gst_element_factory_make("fakesink", nullptr);
            const GType fakesink = G_OBJECT_TYPE(plain);
            gst_object_unref(plain);
            GTypeQuery query;
            g_type_query(fakesink, &query);
            GTypeInfo info{};
            info.class_size = static_cast<guint16>(query.class_size);
            info.instance_size = static_cast<guint16>(query.instance_size);
            info.class_init = [](gpointer sink_class, gpointer) {
                GST_ELEMENT_CLASS(sink_class)->change_state = change_state;
            };
            return g_type_register_static(fakesink, "KinettaProbeSink", &info, GTypeFlags{});
        }();
        return type;
    }

    static GstStateChangeReturn change_state(GstElement* sink, GstStateChange change) {
        auto* context = static_cast<Context*>(g_object_get_data(G_OBJECT(sink), "kinetta-probe"));
        if (change == GST_STATE_CHANGE_NULL_TO_READY && context->index == 0) {
            SinkProbe& probe = *context->probe;
            std::unique_lock lock(probe.mutex_);
            if (probe.hold_opening_) {
                probe.holding_ = true;
                probe.changed_.notify_all();
                probe.changed_.wait(lock, [&] { return !probe.hold_opening_; });
                probe.holding_ = false;
            }
        }
        const auto* fakesink =
            GST_ELEMENT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(sink)));
        return fakesink->change_state(sink, change);
    }

    static void on_preroll(GstElement*, GstBuffer*, GstPad*, gpointer data) {
        auto* context = static_cast<Context*>(data);
        SinkProbe& probe = *context->probe;
        std::unique_lock lock(probe.mutex_);
        if (context->index != 0 || !probe.hold_) return;
        probe.holding_ = true;
        probe.changed_.notify_all();
        probe.changed_.wait(lock, [&] { return !probe.hold_; });
        probe.holding_ = false;
    }

    static void on_buffer(GstElement*, GstBuffer*, GstPad*, gpointer data) {
        auto* context = static_cast<Context*>(data);
        std::lock_guard lock(context->probe->mutex_);
        ++context->probe->sinks_[context->index].buffers;
        context->probe->changed_.notify_all();
    }

    static void on_released(gpointer data, GObject*) {
        auto* context = static_cast<Context*>(data);
        std::lock_guard lock(context->probe->mutex_);
        context->probe->sinks_[context->index].released = true;
        context->probe->changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Sink> sinks_;
    std::vector<std::unique_ptr<Context>> contexts_;
    bool hold_ = false;
    bool hold_opening_ = false;
    bool holding_ = false;
};

}  // namespace kinetta::testing
