/*
 * Records each file it is asked to play and counts stop calls; while fails is set, play returns an
 * error and records nothing.
 */
#pragma once

#include <vector>

#include "platform/audio_player.h"

namespace kinetta::testing {

class FakeAudioPlayer final : public AudioPlayer {
  public:
    Status play(const std::filesystem::path& wav_file) override {
        if (fails) return make_error("device busy");
        played.push_back(wav_file);
        return ok_status();
    }

    void stop() override { ++stops; }

    bool fails = false;
    std::vector<std::filesystem::path> played;
    int stops = 0;
};

}  // namespace kinetta::testing
