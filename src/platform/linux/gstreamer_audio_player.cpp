#include "platform/linux/gstreamer_audio_player.h"

#include <gst/gst.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace kinetta {
namespace {

constexpr guint play_audio_only = 0x2;  // playbin's "audio" flag
constexpr const char* cannot_play = "audio playback could not start";

// What the latest call asked for: a sound, or silence.
struct Request {
    std::optional<std::filesystem::path> file;
};

class GstreamerAudioPlayer final : public AudioPlayer {
  public:
    explicit GstreamerAudioPlayer(AudioSinkFactory make_sink) : make_sink_(std::move(make_sink)) {}

    ~GstreamerAudioPlayer() override {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
            wake_locked();
        }
        if (worker_.joinable()) worker_.join();
    }

    Status play(const std::filesystem::path& wav_file) override {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return make_error(cannot_play);
            }
        }
        next_ = Request{wav_file};
        wake_locked();
        return ok_status();
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) return;  // nothing ever played
        next_ = Request{std::nullopt};
        wake_locked();
    }

  private:
    // The worker waits either for a request or, while a sound plays, on that
    // sound's bus; a message on the bus wakes it there.
    void wake_locked() {
        changed_.notify_one();
        if (bus_) {
            gst_bus_post(bus_, gst_message_new_application(
                                   nullptr, gst_structure_new_empty("kinetta-player-wake")));
        }
    }

    // The player's thread: everything that may wait on the sound device
    // happens here, with mutex_ released.
    void run() {
        GstElement* playing = nullptr;
        for (;;) {
            std::optional<Request> request;
            {
                std::unique_lock lock(mutex_);
                if (!playing) changed_.wait(lock, [this] { return quitting_ || next_; });
                if (quitting_) break;
                request = std::exchange(next_, std::nullopt);
            }
            if (request) {
                // A new request ends the sound that plays, whatever it asks.
                release(playing);
                // Calls made while the old sound was let go replace this one.
                {
                    std::lock_guard lock(mutex_);
                    if (quitting_) break;
                    if (next_) request = std::exchange(next_, std::nullopt);
                }
                if (request->file) playing = start(*request->file);
            } else if (played_to_the_end(playing)) {
                release(playing);  // frees the sound device
            }
        }
        release(playing);
    }

    // A failure here is dropped: the caller was answered long ago.
    GstElement* start(const std::filesystem::path& wav_file) {
        static const bool gstreamer_ready = gst_init_check(nullptr, nullptr, nullptr);
        if (!gstreamer_ready) return nullptr;
        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        if (!playbin) return nullptr;
        g_object_set(playbin, "flags", play_audio_only, nullptr);
        if (make_sink_) {
            GstElement* sink = make_sink_();
            if (!sink) {
                gst_object_unref(playbin);
                return nullptr;
            }
            g_object_set(playbin, "audio-sink", sink, nullptr);
        }
        gchar* uri = gst_filename_to_uri(wav_file.c_str(), nullptr);
        if (!uri) {
            gst_object_unref(playbin);
            return nullptr;
        }
        g_object_set(playbin, "uri", uri, nullptr);
        g_free(uri);

        {
            std::lock_guard lock(mutex_);
            bus_ = gst_element_get_bus(playbin);
        }
        if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            release(playbin);
        }
        return playbin;
    }

    // Waits on the sound's bus: true when it ended (played out or failed),
    // false when a request or the end of the player woke the wait.
    bool played_to_the_end(GstElement* playbin) {
        GstBus* bus = gst_element_get_bus(playbin);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GST_CLOCK_TIME_NONE,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR |
                                        GST_MESSAGE_APPLICATION));
        gst_object_unref(bus);
        if (!message) return false;
        const bool ended = GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION;
        gst_message_unref(message);
        return ended;
    }

    void release(GstElement*& playbin) {
        if (!playbin) return;
        {
            std::lock_guard lock(mutex_);
            if (bus_) gst_object_unref(bus_);
            bus_ = nullptr;
        }
        // May wait for a sound server that does not answer.
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
        playbin = nullptr;
    }

    const AudioSinkFactory make_sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;           // guarded by mutex_
    std::optional<Request> next_;  // guarded by mutex_
    GstBus* bus_ = nullptr;        // the playing sound's bus; guarded by mutex_
    bool quitting_ = false;        // guarded by mutex_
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

std::unique_ptr<AudioPlayer> create_gstreamer_audio_player(AudioSinkFactory make_sink) {
    return std::make_unique<GstreamerAudioPlayer>(std::move(make_sink));
}

}  // namespace kinetta
