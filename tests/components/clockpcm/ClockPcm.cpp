// A playback PCM for the sound tests whose clock the test turns: ALSA loads it as the PCM type
// "zundra_clock" of a test configuration, it takes what is written into a ring of its own, and it
// plays only the frames the test lets it play (ZundraClockPlay). A test thus sees what a sound card
// does while its ring holds frames that have not been heard yet, without hardware and without
// waiting for a real clock.

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

std::atomic<int64_t> Written{0};  // frames taken since the PCM opened
std::atomic<int64_t> Played{0};   // frames the clock has let it play since then
std::atomic<int64_t> PreparedAt{0};  // Played when the PCM was last prepared: its pointer starts there

struct TClockPcm {
  snd_pcm_ioplug_t Io{};
  int Fd = -1;
};

int Start(snd_pcm_ioplug_t*) { return 0; }
int Stop(snd_pcm_ioplug_t*) { return 0; }

// The pointer counts up to the boundary (SND_PCM_IOPLUG_FLAG_BOUNDARY_WA), so any number of frames
// played between two looks is counted.
snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t*) { return static_cast<snd_pcm_sframes_t>(Played - PreparedAt); }

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t*, const snd_pcm_channel_area_t*, snd_pcm_uframes_t, snd_pcm_uframes_t Size) {
  Written += static_cast<int64_t>(Size);
  return static_cast<snd_pcm_sframes_t>(Size);
}

int Prepare(snd_pcm_ioplug_t*) {
  PreparedAt = Played.load();
  return 0;
}

int Close(snd_pcm_ioplug_t* Io) {
  auto* pcm = static_cast<TClockPcm*>(Io->private_data);
  ::close(pcm->Fd);
  delete pcm;
  return 0;
}

const snd_pcm_ioplug_callback_t Callbacks = [] {
  snd_pcm_ioplug_callback_t c{};
  c.start = Start;
  c.stop = Stop;
  c.pointer = Pointer;
  c.transfer = Transfer;
  c.prepare = Prepare;
  c.close = Close;
  return c;
}();

int SetConstraints(snd_pcm_ioplug_t* Io) {
  static const unsigned accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  static const unsigned formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE};
  int err = snd_pcm_ioplug_set_param_list(Io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses);
  if (err >= 0) err = snd_pcm_ioplug_set_param_list(Io, SND_PCM_IOPLUG_HW_FORMAT, 3, formats);
  if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
  if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
  if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
  if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
  if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 1 << 22);
  return err;
}

}  // namespace

extern "C" {

// Frames the PCM has taken since it opened.
int64_t ZundraClockWritten() { return Written; }
// Frames it has played since it opened.
int64_t ZundraClockPlayed() { return Played; }
// Lets the PCM play Frames more (never more than it has taken).
void ZundraClockPlay(int64_t Frames) { Played += Frames; }

SND_PCM_PLUGIN_DEFINE_FUNC(zundra_clock) {
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    const char* id = nullptr;
    if (snd_config_get_id(snd_config_iterator_entry(i), &id) < 0) continue;
    if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0) continue;
    return -EINVAL;
  }
  (void)root;
  if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;
  auto* pcm = new TClockPcm;
  pcm->Fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);  // never signalled: the player looks again after its wait
  pcm->Io.version = SND_PCM_IOPLUG_VERSION;
  pcm->Io.name = "Sound test clock";
  pcm->Io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
  pcm->Io.poll_fd = pcm->Fd;
  pcm->Io.poll_events = POLLIN;
  pcm->Io.callback = &Callbacks;
  pcm->Io.private_data = pcm;
  Written = 0;
  Played = 0;
  PreparedAt = 0;
  int err = snd_pcm_ioplug_create(&pcm->Io, name, stream, mode);
  if (err < 0) {
    ::close(pcm->Fd);
    delete pcm;
    return err;
  }
  err = SetConstraints(&pcm->Io);
  if (err < 0) {
    snd_pcm_ioplug_delete(&pcm->Io);
    return err;
  }
  *pcmp = pcm->Io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(zundra_clock)

}  // extern "C"
