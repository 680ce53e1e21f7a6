// The sound manager's share of the player's settings.
#include "engine/audio/Audio.h"
#include "game/data/Profile.h"
#include "game/effects/SoundManager.h"

namespace game {

// Runs once from Start and again through the reader set in ListenToSettings; without a settings
// record or a lobby source it changes nothing.
void SoundManager::ApplySettings() {
    const Settings* settings = Profile::SettingsOf(*this);
    engine::SoundSource* source = lobbyAudioSource.get();
    if (settings == nullptr || source == nullptr) {
        return;
    }
    if (!settings->musicActive) {
        source->Stop();
        return;
    }
    // Music already playing is left alone, so a settings refresh doesn't restart the track.
    if (!source->isPlaying()) {
        source->clip = lobbyMusic;
        source->loop = true;
        source->Play();
    }
}

void SoundManager::ListenToSettings(bool on) {
    if (on) {
        // The cast holds because the component registered here is this manager.
        Settings::SetReader(SettingsReader::SoundManager, *this, [](engine::Component& c) {
            static_cast<SoundManager&>(c).ApplySettings();
        });
    } else {
        Settings::ClearReader(SettingsReader::SoundManager, *this);
    }
}

}  // namespace game
