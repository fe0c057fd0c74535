// Every argument the game manager console hands the day-end server keeps the rules of its table:
// anything else is answered with the member's own code, or refused, and nothing is written.
#include "PurgewellFixture.h"

#include <Purgewell/PurgewellCodes.h>

namespace {

// The length is given because a plain literal would end at the NUL and leave "A1", a valid
// location.
const std::string kNul("A1\0", 3);

// Runs every bad argument against one prepared database and compares a snapshot from before the
// call with one from after it. The cases share that database, so a case that wrote something could
// also disturb those after it.
TEST_F(PurgewellTest, ArgumentsOutsideTheirRulesChangeNothing)
{
    // A day the close-outs could close, so that only the arguments stand in the way.
    setClock(2007, 3, 15, 23, 30, 0);
    logRow("2007-03-15", "09:00:00", "CG", 2);
    logRow("2007-03-15", "09:01:00", "VG", 2, 0, 4410);
    // Writer 8 exists at A1 but is inactive, so the cases naming it fail on the Active flag and
    // not on a missing row.
    m_db.exec("insert into keno_writer (LogId, SecurityLevel, Active, GameLocation) values (8, 400, 'I', 'A1')");
    // Terminal 40 is real but belongs to B2, so a lookup by number alone would wrongly accept it
    // for A1.
    m_db.exec("insert into keno_terminal_config (TerminalNum, GameLocation, Active, TerminalType) values "
              "(40, 'B2', 'A', 'W')");
    // The values sit close to the limits: 21 letters is one over the longest location, and
    // 2147483647 is the largest number wholeNumber accepts, so that log id has to be refused
    // because no writer has it.
    const struct {
        const char *name;
        const char *member;
        platform::VariantList arguments;
        const char *code; // the answer, or null when the call is refused with 3021
    } cases[] = {
        {"close-out by a terminal that does not exist", "CleanTrans", {"9999", "5", "", "A1"}, "-1"},
        {"close-out by terminal 0", "CleanTrans", {"0", "5", "", "A1"}, "-1"},
        {"close-out by another location's terminal", "CleanTrans", {"40", "5", "", "A1"}, "-1"},
        {"close-out by log id 0", "CleanTrans", {"2", "0", "", "A1"}, "-1"},
        {"close-out by an inactive writer", "CleanTrans", {"2", "8", "", "A1"}, "-1"},
        {"close-out by the largest log id", "CleanTrans", {"2", "2147483647", "", "A1"}, "-1"},
        {"close-out of a location with a NUL", "CleanTrans", {"2", "5", "", kNul}, nullptr},
        {"close-out of an empty location", "CleanTrans", {"2", "5", "", ""}, nullptr},
        {"close-out of an over-long location", "CleanTrans", {"2", "5", "", std::string(21, 'A')}, nullptr},
        {"wagering switched by a terminal that does not exist", "Game_On_Off", {"A1", "Y", "9999", "5", "N"}, "-2"},
        {"wagering switched by an inactive writer", "Game_On_Off", {"A1", "N", "2", "8", "N"}, "-2"},
        {"wagering switched at a location that does not exist", "Game_On_Off", {"Z9", "Y", "2", "5", "N"}, "-1"},
        {"wagering switched at a location with a NUL", "Game_On_Off", {kNul, "Y", "2", "5", "N"}, "-1"},
        {"wagering switched with a NUL in the value", "Game_On_Off", {"A1", std::string("Y\0", 2), "2", "5", "N"}, "-1"},
        {"day ended by a terminal that does not exist", "EndOfDay", {"9999", "5", "", "N", "A1"}, "-3"},
        {"day ended by log id 0", "EndOfDay", {"2", "0", "", "N", "A1"}, "-3"},
        {"day ended with a NUL in the log-printing flag", "EndOfDay", {"2", "5", "", std::string("N\0", 2), "A1"},
         nullptr},
        {"shift ended by a terminal that does not exist", "EndOfShift", {"9999", "5", "", "N", "A1"}, "-1"},
        {"shift ended by another location's terminal", "EndOfShift", {"40", "5", "", "N", "A1"}, "-1"},
        {"shift ended by an inactive writer", "EndOfShift", {"2", "8", "", "N", "A1"}, "-1"},
        {"shift ended by a log id with a NUL", "EndOfShift", {"2", std::string("5\0", 2), "", "N", "A1"}, "-1"},
        {"shift ended by a log id of a line break", "EndOfShift", {"2", "\r\n", "", "N", "A1"}, "-1"},
        {"shift ended by a 300-character log id", "EndOfShift", {"2", std::string(300, '5'), "", "N", "A1"}, "-1"},
        {"shift ended by an empty terminal", "EndOfShift", {"", "5", "", "N", "A1"}, "-1"},
        {"archive step of a location with a NUL", "DeleteKenoChild", {kNul}, nullptr},
        {"archive step of an empty location", "V2_CleanTickets", {""}, nullptr},
    };
    // Stands in for the converter and records the arguments it is started with, so that a start by
    // mistake can be seen.
    writeStub(m_home / "bat" / "ConvertToPDF.bat");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a difference is laid to the case that made it.
        const std::string before = snapshot();
        if (c.code) {
            // Turned into text first, so that one table can hold the expected answers whatever
            // type a member returns.
            EXPECT_EQ(vb::CStr(call(c.member, c.arguments)), c.code);
        } else {
            const platform::ComError error = raised(c.member, c.arguments);
            // The log-printing flag is refused under another number than a bad location, so for
            // that case only the source below is checked.
            if (std::string(c.name).find("log-printing") == std::string::npos) {
                EXPECT_EQ(error.number(), purgewell::codes::kNoCurrentRecord) << error.description();
            }
            // guarded puts the called member's own name in the source, even when the error arose
            // deeper down.
            EXPECT_EQ(error.source(), std::string("clsPurgewell.") + c.member);
        }
        EXPECT_EQ(snapshot(), before);
        // The snapshot alone would not tell of a converter that was started, so the stub is asked
        // as well.
        EXPECT_TRUE(argumentsOf(m_home / "bat" / "ConvertToPDF.bat", 100).empty());
    }
}

} // namespace
