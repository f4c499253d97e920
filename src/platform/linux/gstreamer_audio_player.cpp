#include "platform/linux/gstreamer_audio_player.h"

#include <gst/gst.h>

#include <mutex>

namespace kinetta {
namespace {

constexpr GstClockTime start_timeout = 5 * GST_SECOND;
constexpr guint play_audio_only = 0x2;  // playbin's "audio" flag
constexpr const char* cannot_play = "audio playback could not start";

bool gstreamer_ready() {
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    return ready;
}

class GstreamerAudioPlayer final : public AudioPlayer {
  public:
    explicit GstreamerAudioPlayer(std::string audio_sink) : audio_sink_(std::move(audio_sink)) {}

    ~GstreamerAudioPlayer() override { stop(); }

    Status play(const std::filesystem::path& wav_file) override {
        std::lock_guard<std::mutex> lock(mutex_);
        release_locked();
        if (!gstreamer_ready()) return make_error(cannot_play);

        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        if (!playbin) return make_error(cannot_play);
        g_object_set(playbin, "flags", play_audio_only, nullptr);
        if (!audio_sink_.empty()) {
            GstElement* sink = gst_element_factory_make(audio_sink_.c_str(), nullptr);
            if (!sink) {
                gst_object_unref(playbin);
                return make_error(cannot_play);
            }
            // Play in real time, as a sound device would (fakesink does not by default).
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync")) {
                g_object_set(sink, "sync", TRUE, nullptr);
            }
            g_object_set(playbin, "audio-sink", sink, nullptr);
        }
        gchar* uri = gst_filename_to_uri(wav_file.c_str(), nullptr);
        if (!uri) {
            gst_object_unref(playbin);
            return make_error(cannot_play);
        }
        g_object_set(playbin, "uri", uri, nullptr);
        g_free(uri);

        playbin_ = playbin;
        watch_ended_playback();
        if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
            gst_element_get_state(playbin, nullptr, nullptr, start_timeout) ==
                GST_STATE_CHANGE_FAILURE) {
            release_locked();
            return make_error(cannot_play);
        }
        return ok_status();
    }

    void stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        release_locked();
    }

  private:
    // Frees the output device once a sound has played to its end; runs on the
    // default main context, which the program's UI loop iterates.
    void watch_ended_playback() {
        GstBus* bus = gst_element_get_bus(playbin_);
        watch_ = gst_bus_create_watch(bus);
        gst_object_unref(bus);
        g_source_set_callback(watch_, G_SOURCE_FUNC(on_bus_message), this, nullptr);
        g_source_attach(watch_, nullptr);
    }

    static gboolean on_bus_message(GstBus* bus, GstMessage* message, gpointer data) {
        const auto type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
        auto* self = static_cast<GstreamerAudioPlayer*>(data);
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (!self->playbin_) return G_SOURCE_REMOVE;
        GstBus* current_bus = gst_element_get_bus(self->playbin_);
        const bool current = current_bus == bus;
        gst_object_unref(current_bus);
        if (!current) return G_SOURCE_REMOVE;
        self->release_locked();
        return G_SOURCE_REMOVE;
    }

    void release_locked() {
        if (watch_) {
            g_source_destroy(watch_);
            g_source_unref(watch_);
            watch_ = nullptr;
        }
        if (playbin_) {
            gst_element_set_state(playbin_, GST_STATE_NULL);
            gst_object_unref(playbin_);
            playbin_ = nullptr;
        }
    }

    std::string audio_sink_;
    std::mutex mutex_;
    GstElement* playbin_ = nullptr;  // guarded by mutex_
    GSource* watch_ = nullptr;       // guarded by mutex_
};

}  // namespace

std::unique_ptr<AudioPlayer> create_gstreamer_audio_player(std::string audio_sink) {
    return std::make_unique<GstreamerAudioPlayer>(std::move(audio_sink));
}

}  // namespace kinetta
