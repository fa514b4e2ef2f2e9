#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The command line of the headless front end.
struct CliOptions {
    QString port;  // COM name or device path; empty with --auto-check
    bool autoCheck = false;
    bool rewrite = false;
    QString image;       // .HEX/.MOT loaded before the run
    bool debug = false;  // fDispDebugInfo
    bool tx = false;     // fDispTxInfo
    bool rx = false;     // fDispRecInfo
    bool help = false;
    bool version = false;  // print "nvq-hx08-update <version>" and stop
    int32_t cpuType = 5;   // fCPUType: kCpuRX231, kCpuRX630 or kCpuRX63T

    // nullopt with *error set on a usage error.
    static std::optional<CliOptions> Parse(const QStringList& arguments, QString* error);
    static QString Usage();
};
