#include "platform/linux/gstreamer_audio_player.h"

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/linux/streaming_thread_pool.h"
#include "platform/linux/thread_start_check.h"

namespace kinetta {
namespace {

constexpr guint play_audio_only = 0x2;  // playbin's "audio" flag
constexpr const char* cannot_play = "audio playback could not start";

// What a call asked for: a sound, or silence. Calls are numbered in order.
struct Request {
    std::optional<std::filesystem::path> file;
    std::uint64_t number = 0;
};

// One sound's pipeline and what is still to be told about it.
struct Sound {
    GstElement* playbin = nullptr;
    GstElement* sink = nullptr;  // ours to check once it plays
    std::uint64_t request = 0;
    bool answered = false;
};

// The automatic sink puts a fake one in place of a device when it finds none.
bool is_stand_in_for_a_device(GstElement* sink) {
    if (!GST_IS_BIN(sink)) return false;
    bool fake = false;
    GstIterator* children = gst_bin_iterate_recurse(GST_BIN(sink));
    GValue child = G_VALUE_INIT;
    while (!fake && gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
        GstElementFactory* factory =
            gst_element_get_factory(GST_ELEMENT(g_value_get_object(&child)));
        fake = factory && g_strcmp0(GST_OBJECT_NAME(factory), "fakesink") == 0;
        g_value_reset(&child);
    }
    g_value_unset(&child);
    gst_iterator_free(children);
    return fake;
}

class GstreamerAudioPlayer final : public AudioPlayer {
  public:
    GstreamerAudioPlayer(AudioSinkFactory make_sink, std::chrono::milliseconds start_bound)
        : make_sink_(std::move(make_sink)), start_bound_(start_bound) {}

    ~GstreamerAudioPlayer() override {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
            wake_locked();
        }
        if (worker_.joinable()) worker_.join();
    }

    Status play(const std::filesystem::path& wav_file) override {
        std::unique_lock lock(mutex_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return make_error(cannot_play);
            }
        }
        const std::uint64_t number = ++requests_;
        next_ = Request{wav_file, number};
        wake_locked();
        // A device still silent at the bound is taken as started; a later
        // call answers for this one too, as it ends this sound.
        answered_.wait_for(lock, start_bound_,
                           [&] { return answered_request_ >= number || requests_ != number; });
        if (failed_request_ == number) return make_error(cannot_play);
        // The device is still busy with an earlier sound (a start or a
        // release that does not return, as with a stalled sound server):
        // this sound cannot begin. It still ends the earlier one, but never
        // plays, even should the device answer after all.
        if (next_ && next_->number == number && on_device_) {
            next_->file.reset();
            return make_error(cannot_play);
        }
        return ok_status();
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) return;  // nothing ever played
        next_ = Request{std::nullopt, ++requests_};
        wake_locked();
        answered_.notify_all();
    }

  private:
    // The worker waits either for a request or, while a sound plays, on that
    // sound's bus; a message on the bus wakes it there.
    void wake_locked() {
        requested_.notify_one();
        if (bus_) {
            gst_bus_post(bus_, gst_message_new_application(
                                   nullptr, gst_structure_new_empty("kinetta-player-wake")));
        }
    }

    void answer(Sound& sound, bool started) {
        if (sound.answered) return;
        sound.answered = true;
        std::lock_guard lock(mutex_);
        answered_request_ = sound.request;
        if (!started) failed_request_ = sound.request;
        answered_.notify_all();
    }

    // The player's thread: everything that may wait on the sound device
    // happens here, with mutex_ released.
    void run() {
        std::optional<Sound> playing;
        for (;;) {
            bool requested = false;
            {
                std::unique_lock lock(mutex_);
                if (!playing) requested_.wait(lock, [this] { return quitting_ || next_; });
                if (quitting_) break;
                requested = next_.has_value();
            }
            if (requested) {
                // A new request ends the sound that plays, whatever it asks.
                // It is taken only once the old sound is let go: until then
                // play() can still call it off, and later calls replace it.
                release(playing);
                std::optional<Request> request;
                {
                    std::lock_guard lock(mutex_);
                    if (quitting_) break;
                    request = std::exchange(next_, std::nullopt);
                    if (request->file) on_device_ = true;
                }
                if (request->file) {
                    playing = start(*request->file, request->number);
                    std::lock_guard lock(mutex_);
                    on_device_ = false;
                }
            } else if (played_to_the_end(*playing)) {
                release(playing);  // frees the sound device
            }
        }
        release(playing);
    }

    // The sound, on its way to the device; nothing when it failed at once.
    std::optional<Sound> start(const std::filesystem::path& wav_file, std::uint64_t request) {
        std::optional<Sound> sound{build(wav_file, request)};
        if (sound->playbin) {
            {
                std::lock_guard lock(mutex_);
                bus_ = gst_element_get_bus(sound->playbin);
            }
            // Opening the device starts the sound server's client thread; one
            // that cannot start leaves PulseAudio's client waiting for it for
            // ever. No other such start may take its place meanwhile, so the
            // order is held for as long as the device takes to open.
            bool started = false;
            run_with_free_threads(1, [&] {
                started = gst_element_set_state(sound->playbin, GST_STATE_PLAYING) !=
                          GST_STATE_CHANGE_FAILURE;
            });
            if (started) return sound;
        }
        answer(*sound, false);
        release(sound);
        return std::nullopt;
    }

    // A playbin for the file and its sink; no playbin when one is missing.
    Sound build(const std::filesystem::path& wav_file, std::uint64_t request) {
        Sound sound{nullptr, nullptr, request, false};
        static const bool gstreamer_ready = gst_init_check(nullptr, nullptr, nullptr);
        if (!gstreamer_ready) return sound;
        sound.sink = make_sink_ ? make_sink_() : gst_element_factory_make("autoaudiosink", nullptr);
        if (!sound.sink) return sound;
        gst_object_ref_sink(sound.sink);
        gchar* uri = gst_filename_to_uri(wav_file.c_str(), nullptr);
        GstElement* playbin = uri ? gst_element_factory_make("playbin", nullptr) : nullptr;
        if (playbin) {
            use_streaming_thread_pool(playbin);
            g_object_set(playbin, "flags", play_audio_only, "audio-sink", sound.sink, "uri", uri,
                         nullptr);
            sound.playbin = playbin;
        }
        g_free(uri);
        return sound;
    }

    // Waits on the sound's bus: true when it ended (played out or failed),
    // false when it started or a request or the end of the player woke the
    // wait. The first of these answers the call that asked for the sound.
    bool played_to_the_end(Sound& sound) {
        GstBus* bus = gst_element_get_bus(sound.playbin);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GST_CLOCK_TIME_NONE,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_APPLICATION | GST_MESSAGE_STATE_CHANGED));
        gst_object_unref(bus);
        if (!message) return false;
        bool ended = false;
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_STATE_CHANGED:
                if (GST_MESSAGE_SRC(message) == GST_OBJECT(sound.playbin) && !sound.answered) {
                    GstState old_state, new_state;
                    gst_message_parse_state_changed(message, &old_state, &new_state, nullptr);
                    if (new_state == GST_STATE_PLAYING) {
                        ended = is_stand_in_for_a_device(sound.sink);
                        answer(sound, !ended);
                    }
                }
                break;
            case GST_MESSAGE_APPLICATION:
                break;
            default:  // the end, or a failure
                answer(sound, GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS);
                ended = true;
        }
        gst_message_unref(message);
        return ended;
    }

    void set_on_device(bool waiting) {
        std::lock_guard lock(mutex_);
        on_device_ = waiting;
    }

    void release(std::optional<Sound>& sound) {
        if (!sound) return;
        {
            std::lock_guard lock(mutex_);
            if (bus_) gst_object_unref(bus_);
            bus_ = nullptr;
        }
        if (sound->playbin) {
            // May wait for a sound server that does not answer.
            set_on_device(true);
            gst_element_set_state(sound->playbin, GST_STATE_NULL);
            set_on_device(false);
            gst_object_unref(sound->playbin);
        }
        if (sound->sink) gst_object_unref(sound->sink);
        sound.reset();
    }

    const AudioSinkFactory make_sink_;
    const std::chrono::milliseconds start_bound_;
    std::mutex mutex_;
    std::condition_variable requested_;   // wakes the worker
    std::condition_variable answered_;    // wakes a caller waiting for its sound to start
    std::thread worker_;                  // guarded by mutex_
    std::optional<Request> next_;         // guarded by mutex_
    std::uint64_t requests_ = 0;          // calls so far; guarded by mutex_
    std::uint64_t answered_request_ = 0;  // the latest request answered; guarded by mutex_
    std::uint64_t failed_request_ = 0;    // the latest that could not start; guarded by mutex_
    bool on_device_ = false;  // the worker waits on a sound's start or release; guarded by mutex_
    GstBus* bus_ = nullptr;   // the playing sound's bus; guarded by mutex_
    bool quitting_ = false;   // guarded by mutex_
};

}  // namespace

AudioSinkFactory gstreamer_sink_named(std::string factory_name) {
    return [factory_name = std::move(factory_name)]() -> GstElement* {
        GstElement* sink = gst_element_factory_make(factory_name.c_str(), nullptr);
        // Play in real time, as a sound device would (fakesink does not by default).
        if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync")) {
            g_object_set(sink, "sync", TRUE, nullptr);
        }
        return sink;
    };
}

std::unique_ptr<AudioPlayer> create_gstreamer_audio_player(AudioSinkFactory make_sink,
                                                           std::chrono::milliseconds start_bound) {
    return std::make_unique<GstreamerAudioPlayer>(std::move(make_sink), start_bound);
}

}  // namespace kinetta
