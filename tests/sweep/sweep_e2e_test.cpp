// A representative dozen of the fault sweep's cases (scripts/sweep runs
// them all): the headless front end against the simulated R/W with one
// injected fault ends in the right NG, never OK with a wrong CRC, and the
// R/W then recovers in re-write mode.
#include <gtest/gtest.h>

#include "resources/Resources.h"
#include "sweep/FaultSweep.h"

namespace {

TEST(FaultSweep, RepresentativeCasesEndInTheRightNgAndRecover) {
    const QByteArray image = LoadResource(kHexData1);
    const std::vector<sweep::SweepCase> cases = sweep::CiCases(sweep::DataUnitsOf(image));
    ASSERT_GE(cases.size(), 12u);
    for (const sweep::SweepCase& c : cases) {
        const sweep::SweepOutcome o = sweep::RunCase(c, NVQ_CLI, image);
        EXPECT_TRUE(o.problem.isEmpty()) << c.name.toStdString() << ": " << o.problem.toStdString();
        EXPECT_NE(o.exitStatus, 0) << c.name.toStdString();
        EXPECT_TRUE(o.recovered) << c.name.toStdString();
        // Before the program-mode command nothing on the R/W changed.
        if (c.beforeProgramMode) {
            EXPECT_EQ(o.exitStatus, 3) << c.name.toStdString();
            EXPECT_TRUE(o.flashUnchanged) << c.name.toStdString();
        }
    }
}

}  // namespace
