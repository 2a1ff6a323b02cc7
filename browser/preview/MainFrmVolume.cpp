// The Volume menu: the master output line of the system's mixer, stepped by 256 of 65536.
#include "browser/MainFrm.h"

#include <QAction>
#include <algorithm>

namespace {

constexpr int VolumeStep = 256;

} // namespace

void TMoviscope_Main::UpdateVolumeMenu()
{
    // The read is all or nothing: a missing device, destination or source line counts as a
    // failed read, and so does one that cannot be done.
    TMixerLine line;
    const bool read = Mixer && Mixer->MixerCount() > 0 && Mixer->DestinationCount() > 0
                      && Mixer->ConnectionCount(0) > 0 && Mixer->GetVolume(0, line);

    FVolume = read ? line.Volume : -1;
    Action(QStringLiteral("Volume1"))->setEnabled(read && line.Volume >= 0);
    Action(QStringLiteral("Up1"))->setEnabled(read && !line.VolumeDisabled);
    Action(QStringLiteral("Down1"))->setEnabled(read && !line.VolumeDisabled);
    QAction* mute = Action(QStringLiteral("Mute1"));
    mute->setEnabled(read && !line.MuteDisabled);
    if (mute->isEnabled()) {
        FMuted = line.Mute != 0;
        mute->setText(FMuted ? QStringLiteral("UnMute") : QStringLiteral("Mute"));
    }
}

void TMoviscope_Main::Up1Click()
{
    // The top is 65536, not 65535.
    FVolume = std::min(FVolume + VolumeStep, TAudioMixer::MaxLevel);
    if (Mixer)
        Mixer->SetVolume(0, FVolume, FVolume, false);   // unmutes the line; FMuted stays
}

void TMoviscope_Main::Down1Click()
{
    FVolume = std::max(FVolume - VolumeStep, 0);
    if (Mixer)
        Mixer->SetVolume(0, FVolume, FVolume, false);
}

void TMoviscope_Main::Mute1Click()
{
    if (Mixer)
        Mixer->SetVolume(0, FVolume, FVolume, !FMuted);
    FMuted = !FMuted;
    Action(QStringLiteral("Mute1"))->setText(FMuted ? QStringLiteral("UnMute") : QStringLiteral("Mute"));
}
