#include "cli/CliOptions.h"

#include "core/OptionData.h"

std::optional<CliOptions> CliOptions::Parse(const QStringList& arguments, QString* error) {
    CliOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--auto-check")) {
            options.autoCheck = true;
        } else if (arg == QLatin1String("--rewrite")) {
            options.rewrite = true;
        } else if (arg == QLatin1String("--debug")) {
            options.debug = true;
        } else if (arg == QLatin1String("--tx")) {
            options.tx = true;
        } else if (arg == QLatin1String("--rx")) {
            options.rx = true;
        } else if (arg == QLatin1String("--cpu") || arg.startsWith(QLatin1String("--cpu="))) {
            const QString value = arg.contains(QLatin1Char('=')) ? arg.section(QLatin1Char('='), 1)
                                  : i + 1 < arguments.size()     ? arguments[++i]
                                                                 : QString();
            const QString cpu = value.toLower();
            if (cpu == QLatin1String("rx231")) {
                options.cpuType = kCpuRX231;
            } else if (cpu == QLatin1String("rx630")) {
                options.cpuType = kCpuRX630;
            } else if (cpu == QLatin1String("rx63t")) {
                options.cpuType = kCpuRX63T;
            } else {
                *error = QStringLiteral("--cpu takes rx231, rx630 or rx63t");
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--image")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("--image needs a file");
                return std::nullopt;
            }
            options.image = arguments[++i];
            if (options.image.isEmpty()) {
                *error = QStringLiteral("--image needs a file");
                return std::nullopt;
            }
        } else if (arg.startsWith(QLatin1String("--image="))) {
            options.image = arg.mid(8);
            if (options.image.isEmpty()) {
                *error = QStringLiteral("--image needs a file");
                return std::nullopt;
            }
        } else if (arg.startsWith(QLatin1Char('-'))) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else if (options.port.isEmpty()) {
            options.port = arg;
        } else {
            *error = QStringLiteral("only one port may be given");
            return std::nullopt;
        }
    }
    if (options.help || options.version) return options;
    if (options.port.isEmpty() && !options.autoCheck) {
        *error = QStringLiteral("name the port (COM7 or /dev/ttyUSB0), or give --auto-check");
        return std::nullopt;
    }
    if (options.rewrite && options.port.isEmpty()) {
        *error = QStringLiteral("--rewrite needs the port");
        return std::nullopt;
    }
    return options;
}

QString CliOptions::Usage() {
    return QStringLiteral(
        "Usage: nvq-hx08-update [options] [PORT]\n"
        "Updates the firmware of an NVQ-HX08 R/W over a serial port.\n"
        "\n"
        "PORT             COM name (COM7) or device path (/dev/ttyUSB0)\n"
        "  --auto-check   search every port at every bit rate for the R/W\n"
        "  --rewrite      re-write mode: the R/W's firmware does not answer after\n"
        "                 a failed update; go straight to its boot program\n"
        "  --cpu CPU      the R/W's microcontroller: rx231 (default), rx630, rx63t\n"
        "  --image FILE   write this Intel HEX (.HEX) or S-record (.MOT) file\n"
        "                 instead of the firmware the program carries\n"
        "  --debug        show diagnostic log lines\n"
        "  --tx           with --debug: show the bytes sent\n"
        "  --rx           with --debug: show the bytes received\n"
        "  --version      print the program's version\n"
        "  -h, --help     this text\n"
        "\n"
        "The log goes to stdout; a progress bar to stderr when it is a terminal.\n"
        "Exit status: 0 update OK, 1 update NG (or R/W not found), 2 usage error.\n"
        "Serial ports: ttyS<k> is COM<k+1>, ttyUSB<k> COM<k+33>, ttyACM<k> COM<k+65>;\n"
        "NVQ_PORTS=\"COM7=/dev/pts/3\" adds ports. Access codes: NVQ_PROG_MODE_CODE,\n"
        "NVQ_ID_CODE1, NVQ_ID_CODE2.\n");
}
