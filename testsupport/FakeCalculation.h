#pragma once

// A stand-in for the pay calculation server "Winreckon.clsWinreckon" for the tests of its callers:
// it does what a verification does to the location's rows that the callers look at (tickets held
// by the close are open again, the engine state leaves the drawing phase) in the caller's
// transaction, records each call, and answers as the test asks: with a text, or with a numbered
// "GAME VERIFICATION FAILED." error raised after its work, which the caller must roll back.

#include <core/data/ADOUtility.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct FakeCalculation {
    static std::string &answer()
    {
        static std::string value = "0";
        return value;
    }
    // When set, every call raises this error number after its work.
    static std::optional<long> &failure()
    {
        static std::optional<long> number;
        return number;
    }
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }
    static void reset()
    {
        answer() = "0";
        failure().reset();
        calls().clear();
    }

    std::string CalculateTickets(std::string location, std::string, std::string, std::string, std::int16_t,
                                 std::string)
    {
        calls().push_back("CalculateTickets");
        return work(location, "clsWinreckon.CalculateTickets");
    }
    std::string ReCalculateTickets(std::string location, std::string, std::string, std::int32_t game, std::string,
                                   std::int16_t, std::string)
    {
        calls().push_back("ReCalculateTickets " + std::to_string(game));
        return work(location, "clsWinreckon.ReCalculateTickets");
    }

private:
    std::string work(const std::string &location, const char *source)
    {
        core::ADOUtility ado(core::Deliverable::Winreckon);
        ado.ExecuteSQL("UPDATE keno_parent SET status = NULL WHERE GameLocation = ? AND status = 'G'", {location});
        ado.ExecuteSQL("UPDATE KENO_BDRAWPARAM2 SET gamestatus = 0 WHERE gamelocation = ?", {location});
        // A host started for a test that kills it in the middle of a verification: the marker
        // file says the work is under way, and the call then holds its transaction open.
        if (const char *marker = std::getenv("KENO_TEST_CALCULATION_HOLD")) {
            std::ofstream(marker) << "calculating\n";
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
        if (failure()) {
            ado.ExecuteSQL("INSERT INTO keno_trans_log (GameLocation, trans_type, notes) VALUES (?, 'GP', ?)",
                           {location, std::string("calculation that failed")});
            throw platform::ComError(*failure(), source,
                                     "GAME VERIFICATION FAILED.  There are two games open.  Calculate tickets failed.");
        }
        return answer();
    }
};

// Registers the stand-in under the pay calculation's ProgID; it joins its caller's transaction,
// as the real one does.
inline void registerFakeCalculation()
{
    platform::registerClass<FakeCalculation>("Winreckon.clsWinreckon", platform::TransactionAttribute::Required)
        .member("CalculateTickets", &FakeCalculation::CalculateTickets)
        .member("ReCalculateTickets", &FakeCalculation::ReCalculateTickets);
}

} // namespace testsupport
