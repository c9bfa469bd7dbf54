/*
 * Recognises the host from the name it reports. The name is copied into a lower-case buffer and
 * searched, in table order, for each key as a substring; the first key found decides the EHost
 * value. A null name, or one that contains no key, gives kHostUnknown.
 */
#include "IPlugHost.h"

#include <cstring>

namespace iplug
{

namespace
{

// Pairs a lower-case key with the host value it stands for.
struct HostKey
{
  const char* text;
  EHost host;
};

// First match wins, so a key that contains another key comes before it
// ("wavelab elements" before "wavelab").
constexpr HostKey kHostKeys[] = {
  {"reaper", kHostReaper},
  {"protools", kHostProTools},
  {"cubase", kHostCubase},
  {"nuendo", kHostNuendo},
  {"cakewalk", kHostSonar},
  {"vegas", kHostVegas},
  {"fruity", kHostFL},
  {"samplitude", kHostSamplitude},
  {"live", kHostAbletonLive},
  {"tracktion", kHostTracktion},
  {"ntracks", kHostNTracks},
  {"melodyne", kHostMelodyneStudio},
  {"vstmanlib", kHostVSTScanner},
  {"aulab", kHostAULab},
  {"forte", kHostForte},
  {"chainer", kHostChainer},
  {"audition", kHostAudition},
  {"orion", kHostOrion},
  {"bias", kHostBias},
  {"sawstudio", kHostSAWStudio},
  {"logic", kHostLogic},
  {"garageband", kHostGarageBand},
  {"digital", kHostDigitalPerformer},
  {"audiomulch", kHostAudioMulch},
  {"presonus", kHostStudioOne},
  {"vst3plugintesthost", kHostVST3TestHost},
  {"ardour", kHostArdour},
  {"renoise", kHostRenoise},
  {"openmpt", kHostOpenMPT},
  {"wavelab elements", kHostWaveLabElements},
  {"wavelab", kHostWaveLab},
  {"twistedwave", kHostTwistedWave},
  {"bitwig studio", kHostBitwig},
  {"reason", kHostReason},
  {"gwvst", kHostGoldWave5x},
  {"waveform", kHostWaveform},
  {"audacity", kHostAudacity},
  {"acoustica", kHostAcoustica},
  {"plugindoctor", kHostPluginDoctor},
  {"izotope rx", kHostiZotopeRX},
  {"savihost", kHostSAVIHost},
  {"blue cat's vst host", kHostBlueCat},
  {"mixbus", kHostMixbus},
  {"standalone", kHostStandalone},
  {"www", kHostWWW},
};

} // namespace

EHost LookUpHost(const char* name)
{
  if (!name)
    return kHostUnknown;

  // Names longer than 255 characters are cut there; only ASCII A to Z are lowered, and other bytes
  // pass unchanged.
  char lower[256];
  size_t n = 0;
  for (; n < sizeof(lower) - 1 && name[n]; ++n)
  {
    const char c = name[n];
    lower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[n] = '\0';

  // A name such as "WaveLab Elements" lowers to "wavelab elements", which matches that key before
  // the shorter "wavelab" entry is tried.
  for (const HostKey& key : kHostKeys)
  {
    if (std::strstr(lower, key.text))
      return key.host;
  }
  return kHostUnknown;
}

} // namespace iplug
