// Loading a full 256 KiB image from an S-record file and its checksum,
// against the plain costs beneath them: reading the file, and touching each
// byte once.
//
//   image_bench [--benchmark_repetitions=N ...]
//
// At the end it prints the ratios of one run, from CPU time (the process's
// own time, so that other work on a shared machine does not skew them):
//   LoadMotFile / ReadImageFile   the whole load against reading the file
//   LoadMotFile / ReadFileAsLines the whole load against reading it as lines
//   ParseMotLines / ReadImageFile the record pass alone against reading
//   CalcImageCrc / PlainByteLoop  the checksum against a plain byte sum
//   CheckAndLoad / LoadMotFile    the headless front end's load against
//                                 the window's: the same record pass, check,
//                                 checksum and version, so about 1
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <string>

#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "image/ImageCrc.h"
#include "image/ImageFileReader.h"
#include "image/RomImage.h"
#include "image/RomImageFiles.h"
#include "image/TextLines.h"

namespace {

constexpr int32_t kRomSize256K = 11;
constexpr uint32_t kImageSize = 0x40000;
constexpr uint32_t kCrcRangeSize = 0x3C000;
constexpr uint32_t kBlankTopSize = 0x4000;

// A code-like image with some blank units and the top 16 KiB blank, written
// as S3 records by srec_cat into a folder that lives for the whole run.
class Fixture {
  public:
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }

    const QString& motPath() const { return motPath_; }
    qint64 fileSize() const { return QFile(motPath_).size(); }

  private:
    Fixture() {
        QByteArray raw(kImageSize, char(0xFF));
        for (uint32_t i = 0; i < kImageSize - kBlankTopSize; ++i) {
            if ((i / 256) % 7 != 3) raw[i] = char((i * 7 + (i >> 8) * 13 + 3) & 0xFF);
        }
        const QString rawPath = dir_.filePath("image.bin");
        motPath_ = dir_.filePath("image.mot");
        QFile file(rawPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size()) std::abort();
        file.close();
        const int status =
            QProcess::execute(NVQ_SREC_CAT, {rawPath, "-binary", "-offset", "0xFFFC0000", "-o",
                                             motPath_, "-Motorola", "-address-length=4"});
        if (status != 0) {
            std::fprintf(stderr, "srec_cat (Debian srecord) is needed to write the fixture\n");
            std::abort();
        }
    }

    QTemporaryDir dir_;
    QString motPath_;
};

struct Loader {
    Loader() { image.InitImageBuffer(kImageSize); }
    RomImage image;
    CpuInfo cpu = CpuInfoFor(kCpuRX231, kRomSize256K);
    Log log;  // no memo: nothing is shown, as with the debug display off
    RomImageFiles files{image, [this] { return cpu; }, log, [](const QString&) {}};
};

void ReadImageFile(benchmark::State& state) {
    const QString& path = Fixture::Get().motPath();
    for (auto _ : state) benchmark::DoNotOptimize(ReadImageFile(path));
    state.SetBytesProcessed(state.iterations() * Fixture::Get().fileSize());
}

// Reading the file the way a text file is usually read: line by line into a
// list of strings (the firmware file's "list of text lines").
void ReadFileAsLines(benchmark::State& state) {
    const QString& path = Fixture::Get().motPath();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) state.SkipWithError("cannot open");
        QTextStream stream(&file);
        QStringList lines;
        while (!stream.atEnd()) lines << stream.readLine();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * Fixture::Get().fileSize());
}

void LoadMotFile(benchmark::State& state) {
    const QString& path = Fixture::Get().motPath();
    Loader loader;
    for (auto _ : state) {
        if (loader.files.LoadMotFile(path) != 1) state.SkipWithError("the load failed");
    }
    state.SetBytesProcessed(state.iterations() * Fixture::Get().fileSize());
}

void CheckAndLoad(benchmark::State& state) {
    const QString& path = Fixture::Get().motPath();
    Loader loader;
    for (auto _ : state) {
        if (!loader.files.CheckAndLoad(path).accepted) state.SkipWithError("the load was refused");
    }
    state.SetBytesProcessed(state.iterations() * Fixture::Get().fileSize());
}

void ParseMotLines(benchmark::State& state) {
    const TextLines text(ReadImageFile(Fixture::Get().motPath()));
    Loader loader;
    for (auto _ : state) {
        if (loader.files.ParseMotLines(text.lines()) != 1) state.SkipWithError("the parse failed");
    }
    state.SetBytesProcessed(state.iterations() * Fixture::Get().fileSize());
}

void CalcImageCrc(benchmark::State& state) {
    Loader loader;
    loader.files.LoadMotFile(Fixture::Get().motPath());
    for (auto _ : state) benchmark::DoNotOptimize(CalcImageCrc(loader.image, loader.cpu));
    state.SetBytesProcessed(state.iterations() * kCrcRangeSize);
}

// The same bytes, each added once: the floor any pass over the image has.
void PlainByteLoop(benchmark::State& state) {
    Loader loader;
    loader.files.LoadMotFile(Fixture::Get().motPath());
    const uint8_t* bytes = loader.image.RomData().data();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kCrcRangeSize; ++i) {
            sum += bytes[i];
            benchmark::DoNotOptimize(sum);  // keeps it one byte at a time, not vectorised
        }
    }
    state.SetBytesProcessed(state.iterations() * kCrcRangeSize);
}

BENCHMARK(ReadImageFile);
BENCHMARK(ReadFileAsLines);
BENCHMARK(LoadMotFile);
BENCHMARK(CheckAndLoad);
BENCHMARK(ParseMotLines);
BENCHMARK(CalcImageCrc);
BENCHMARK(PlainByteLoop);

// Prints the usual table, then the ratios between the figures of this run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("LoadMotFile", "ReadImageFile");
        Ratio("LoadMotFile", "ReadFileAsLines");
        Ratio("ParseMotLines", "ReadImageFile");
        Ratio("CalcImageCrc", "PlainByteLoop");
        Ratio("CheckAndLoad", "LoadMotFile");
    }

  private:
    void Ratio(const std::string& a, const std::string& b) {
        if (seconds_.count(a) == 0 || seconds_.count(b) == 0 || seconds_[b] <= 0) return;
        std::printf("ratio %s / %s = %.2f\n", a.c_str(), b.c_str(), seconds_[a] / seconds_[b]);
    }

    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
