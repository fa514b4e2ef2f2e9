// Writes the two alert sounds as 8-bit mono PCM WAVE files:
//   ring5   "Sound_ring5"  22,050 Hz, 29,356 bytes: a rising three-note bell chime (success)
//   alarm1  "Sound_alarm1" 11,025 Hz,  6,412 bytes: four two-tone beeps (failure)
// The sizes are those of the sounds the tool has always played.
//
// usage: GenerateSound <ring5|alarm1> <output file>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kHeaderSize = 44;  // RIFF, fmt and data chunk headers of a plain PCM file
constexpr int kSilence = 128;            // 8-bit PCM is unsigned around this value
constexpr double kPeak = 100.0;          // loudest sample distance from silence (127 at most)

struct SoundShape {
    uint32_t sampleRate;
    std::size_t fileSize;
};
constexpr SoundShape kRing5{22050, 29356};
constexpr SoundShape kAlarm1{11025, 6412};

std::vector<double> RingChime(uint32_t rate, std::size_t samples) {
    // C6, E6, G6: a major triad, each note a struck bell that rings on.
    constexpr double kNotes[] = {1046.50, 1318.51, 1567.98};
    constexpr double kNoteGap = 0.14;  // s between the strikes
    constexpr double kDecay = 0.32;    // s for a note to fall to 1/e
    constexpr double kAttack = 0.004;  // s of rise, against clicks
    constexpr double kPartial = 2.76;  // the bell's inharmonic overtone
    std::vector<double> wave(samples, 0.0);
    for (std::size_t n = 0; n < std::size(kNotes); ++n) {
        const double start = kNoteGap * static_cast<double>(n);
        for (std::size_t i = 0; i < samples; ++i) {
            const double t = static_cast<double>(i) / rate - start;
            if (t < 0) continue;
            const double envelope = std::min(1.0, t / kAttack) * std::exp(-t / kDecay);
            const double f = kNotes[n];
            wave[i] +=
                envelope * (std::sin(2 * kPi * f * t) +
                            0.25 * std::exp(-t / 0.08) * std::sin(2 * kPi * f * kPartial * t));
        }
    }
    // The last notes still ring when the sound ends: let them out softly.
    constexpr double kTail = 0.05;  // s
    const auto tail = static_cast<std::size_t>(kTail * rate);
    for (std::size_t i = 0; i < tail && i < samples; ++i)
        wave[samples - 1 - i] *= static_cast<double>(i) / tail;
    return wave;
}

std::vector<double> AlarmBeeps(uint32_t rate, std::size_t samples) {
    constexpr double kTones[] = {880.0, 1174.66};  // A5 and D6, alternating
    constexpr double kBeep = 0.110;                // s of tone
    constexpr double kPeriod = 0.145;              // s from one beep to the next
    constexpr double kRamp = 0.003;                // s of fade at each edge
    const double nyquist = rate / 2.0;
    std::vector<double> wave(samples, 0.0);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto beep = static_cast<std::size_t>(t / kPeriod);
        const double inBeep = t - kPeriod * static_cast<double>(beep);
        if (inBeep >= kBeep) continue;
        const double f = kTones[beep % 2];
        // A square-ish tone from its odd harmonics below the Nyquist limit.
        double v = 0;
        for (int h = 1; h * f < nyquist; h += 2) v += std::sin(2 * kPi * h * f * t) / h;
        const double ramp = std::min({1.0, inBeep / kRamp, (kBeep - inBeep) / kRamp});
        wave[i] = ramp * v;
    }
    return wave;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::vector<uint8_t> WaveFile(const SoundShape& shape, const std::vector<double>& wave) {
    double loudest = 0;
    for (double v : wave) loudest = std::max(loudest, std::fabs(v));
    const double gain = loudest > 0 ? kPeak / loudest : 0;
    const auto dataSize = static_cast<uint32_t>(wave.size());
    std::vector<uint8_t> out;
    out.reserve(shape.fileSize);
    PutTag(out, "RIFF");
    PutLe(out, static_cast<uint32_t>(shape.fileSize - 8), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, 16, 4);  // fmt chunk size
    PutLe(out, 1, 2);   // PCM
    PutLe(out, 1, 2);   // mono
    PutLe(out, shape.sampleRate, 4);
    PutLe(out, shape.sampleRate, 4);  // bytes per second: one byte per sample
    PutLe(out, 1, 2);                 // block align
    PutLe(out, 8, 2);                 // bits per sample
    PutTag(out, "data");
    PutLe(out, dataSize, 4);
    for (double v : wave)
        out.push_back(
            static_cast<uint8_t>(std::clamp<long>(std::lround(kSilence + gain * v), 0, 255)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <ring5|alarm1> <output file>\n", argv[0]);
        return 2;
    }
    const std::string which = argv[1];
    SoundShape shape{};
    std::vector<double> wave;
    if (which == "ring5") {
        shape = kRing5;
        wave = RingChime(shape.sampleRate, shape.fileSize - kHeaderSize);
    } else if (which == "alarm1") {
        shape = kAlarm1;
        wave = AlarmBeeps(shape.sampleRate, shape.fileSize - kHeaderSize);
    } else {
        std::fprintf(stderr, "%s: unknown sound %s\n", argv[0], argv[1]);
        return 2;
    }
    const std::vector<uint8_t> file = WaveFile(shape, wave);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out || file.size() != shape.fileSize) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
