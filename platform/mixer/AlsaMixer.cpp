/*
 * Implements TAudioMixer on ALSA's simple mixer interface. The constructor opens and loads a mixer
 * for one device and keeps its handle. Every query and write looks up the named master element
 * again through Master(). A device that cannot be opened leaves FHandle null, so the counts are 0
 * and reads and writes return false. Levels pass through MixerLevelFromRaw and MixerRawFromLevel
 * between the element's own raw range and 0..65536.
 */
#include "platform/mixer/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>

namespace {

// ALSA prints its own complaints to standard error; a machine without sound is normal here.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// An element counts as a playback line when it has a playback volume or a playback switch, so
// capture-only elements are left out.
bool IsPlaybackElement(snd_mixer_elem_t* e)
{
    return snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e);
}

} // namespace

// Rounds to the nearest level by adding half the span before dividing. For a range of 0..100, raw
// 50 gives (50*65536+50)/100 = 32768. An empty or inverted range gives 0, and a raw value outside
// the range is clamped first.
int MixerLevelFromRaw(long raw, long minimum, long maximum)
{
    if (maximum <= minimum)
        return 0;
    raw = std::clamp(raw, minimum, maximum);
    const long long span = (long long)maximum - minimum;
    return int(((long long)(raw - minimum) * TAudioMixer::MaxLevel + span / 2) / span);
}

// The inverse mapping: level 32768 over 0..100 gives 0 + (32768*100+32768)/65536 = 50, the raw
// value it came from. The products are done in long long so that span times 65536 fits.
long MixerRawFromLevel(int level, long minimum, long maximum)
{
    if (maximum <= minimum)
        return minimum;
    level = std::clamp(level, 0, TAudioMixer::MaxLevel);
    const long long span = (long long)maximum - minimum;
    return long(minimum + ((long long)level * span + TAudioMixer::MaxLevel / 2) / TAudioMixer::MaxLevel);
}

TAlsaMixer::TAlsaMixer(const std::string& device, const std::string& master) : FMaster(master)
{
    // The silent handler is installed only while the device is opened, so a machine without sound
    // prints nothing; the null handler set afterwards restores ALSA's default one.
    snd_lib_error_set_handler(&Quiet);
    snd_mixer_t* handle = nullptr;
    // Attach, register and load must all succeed. On any failure the half-opened handle is closed
    // and FHandle stays null, which every other method treats as no device.
    if (snd_mixer_open(&handle, 0) == 0) {
        if (snd_mixer_attach(handle, device.c_str()) == 0
            && snd_mixer_selem_register(handle, nullptr, nullptr) == 0
            && snd_mixer_load(handle) == 0) {
            FHandle = handle;
        } else {
            snd_mixer_close(handle);
        }
    }
    snd_lib_error_set_handler(nullptr);
}

TAlsaMixer::~TAlsaMixer()
{
    if (FHandle)
        snd_mixer_close(FHandle);
}

// Looked up by name at index 0 on every call. Returns null when there is no handle, no element of
// that name, or an element without playback controls.
snd_mixer_elem_t* TAlsaMixer::Master() const
{
    if (!FHandle)
        return nullptr;
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, FMaster.c_str());
    snd_mixer_elem_t* e = snd_mixer_find_selem(FHandle, id);
    return e && IsPlaybackElement(e) ? e : nullptr;
}

int TAlsaMixer::MixerCount() const
{
    // 0 when the device could not be opened; CreateAudioMixer then falls back to TOutputMixer.
    return FHandle ? 1 : 0;
}

int TAlsaMixer::DestinationCount() const
{
    return Master() ? 1 : 0;
}

int TAlsaMixer::ConnectionCount(int destination) const
{
    if (destination != 0 || !Master())
        return 0;
    int count = 0;
    // Counts every simple element with a playback control, so a device with only its master
    // element reports 1.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(FHandle); e; e = snd_mixer_elem_next(e))
        if (snd_mixer_elem_get_type(e) == SND_MIXER_ELEM_SIMPLE && IsPlaybackElement(e))
            ++count;   // the master element counts too: some devices have nothing else
    return count;
}

bool TAlsaMixer::GetVolume(int destination, TMixerLine& line)
{
    if (destination != 0 || !FHandle)
        return false;
    snd_mixer_handle_events(FHandle);   // take changes made by other programs
    snd_mixer_elem_t* e = Master();
    if (!e)
        return false;
    // read starts from TMixerLine's defaults, so a control the element lacks stays -1 and
    // disabled. line is overwritten only when every read succeeded.
    TMixerLine read;
    const bool active = snd_mixer_selem_is_active(e) != 0;
    if (snd_mixer_selem_has_playback_volume(e)) {
        long minimum = 0, maximum = 0, raw = 0;
        if (snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum) < 0
            || snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &raw) < 0)
            return false;
        read.Volume = MixerLevelFromRaw(raw, minimum, maximum);
        read.VolumeDisabled = !active;
    }
    if (snd_mixer_selem_has_playback_switch(e)) {
        int on = 0;
        if (snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
            return false;
        read.Mute = on ? 0 : 1;   // the switch is "sound on"
        read.MuteDisabled = !active;
    }
    line = read;
    return true;
}

bool TAlsaMixer::SetVolume(int destination, int left, int right, bool mute)
{
    if (destination != 0)
        return false;
    snd_mixer_elem_t* e = Master();
    if (!e)
        return false;
    bool done = false;
    if (snd_mixer_selem_has_playback_volume(e)) {
        long minimum = 0, maximum = 0;
        if (snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum) == 0) {
            // A mono element takes the louder of the two levels: left 30000 and right 40000 set
            // 40000.
            if (snd_mixer_selem_is_playback_mono(e)) {
                done = snd_mixer_selem_set_playback_volume_all(
                           e, MixerRawFromLevel(std::max(left, right), minimum, maximum)) == 0;
            } else {
                done = snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT,
                                                           MixerRawFromLevel(left, minimum, maximum)) == 0;
                // done stays true if either channel was set.
                done = snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT,
                                                           MixerRawFromLevel(right, minimum, maximum)) == 0
                       || done;
            }
        }
    }
    // Mute turns the switch off. done is true when any one of the writes succeeded, so a partial
    // change still returns true.
    if (snd_mixer_selem_has_playback_switch(e))
        done = snd_mixer_selem_set_playback_switch_all(e, mute ? 0 : 1) == 0 || done;
    return done;
}
