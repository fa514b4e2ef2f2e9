// nvq_sweep: the fault sweep over every step of an update and every fault
// the simulated R/W can play, in both flavours, each case followed by the
// recovery in re-write mode. Prints one table; exit status 1 when a case did
// not end in the right NG or did not recover. Run by scripts/sweep.
#include <QCoreApplication>
#include <cstdio>

#include "resources/Resources.h"
#include "sweep/FaultSweep.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: nvq_sweep PATH-OF-nvq-hx08-update [NAME-FILTER]\n");
        return 2;
    }
    const QString cli = args[1];
    const QString filter = args.size() > 2 ? args[2] : QString();
    const QByteArray image = LoadResource(kHexData1);
    const int units = sweep::DataUnitsOf(image);

    std::printf("%-44s %4s %-17s %-8s %7s %-10s %s\n", "case", "exit", "verdict", "stage", "wall s",
                "device CRC", "recovered");
    int bad = 0;
    int run = 0;
    for (const sweep::SweepCase& c : sweep::AllCases(units)) {
        if (!filter.isEmpty() && !c.name.contains(filter)) continue;
        ++run;
        const sweep::SweepOutcome o = sweep::RunCase(c, cli, image);
        std::printf("%-44s %4d %-17s %-8s %7.1f %-10s %s%s\n", c.name.toUtf8().constData(),
                    o.exitStatus, o.result.toUtf8().constData(), o.stage.toUtf8().constData(),
                    o.seconds, o.deviceCrcRight ? "right" : "wrong", o.recovered ? "yes" : "NO",
                    o.problem.isEmpty() ? "" : ("  <- " + o.problem).toUtf8().constData());
        std::fflush(stdout);
        if (!o.problem.isEmpty()) ++bad;
    }
    std::printf("\n%d cases, %d passed, %d did not\n", run, run - bad, bad);
    return bad == 0 ? 0 : 1;
}
