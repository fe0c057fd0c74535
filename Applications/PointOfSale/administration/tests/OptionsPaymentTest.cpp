// The options an administrator saves are the ones the ticket server pays by.
#include "QuillmarkFixture.h"

#include <administration/clsConfigOptions.h>

#include <array>

namespace {

class SavedOptionsPay : public QuillmarkTest {
protected:
    // The options screen's save for A1 with the approval and satellite limits given.
    std::int16_t saveOptions(const std::string &approval, const std::string &satellite)
    {
        std::array<std::string, 39> v{approval, "2000", "5000", "60",  "10",  "4",    "8",   "20",  "30", "60",
                                      "2",      "90",   "25",   satellite, "100", "50000", "999", "1", "1", "1",
                                      "1",      "Site", "2",    "20",  "10:00", "02:00", "80",  "15",  "N", "N",
                                      "N",      "10",   "N",    kLocation, "2",   "40",  "",    "3",   "N"};
        return administration::clsConfigOptions().Update_ConfigOptions(
            v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15],
            v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26], v[27], v[28], v[29], v[30],
            v[31], v[32], v[33], v[34], v[35], v[36], v[37], v[38]);
    }
    std::string paidWinner(double won, const char *terminal)
    {
        openGame(10);
        const std::string number = "0012 " + sequenceOf(sell(kWaysGCA, 3, kWaysOG, kWaysEG, 2, 1, {"S"}));
        const long long seq = std::stoll(number.substr(5));
        m_db.exec("update keno_child set ValueOfTicket = ? where SeqNumber = ? and NumOfNums = 3", {won, seq});
        m_db.exec("update keno_parent set status = 'F' where SeqNumber = ?", {seq});
        openGame(11);
        logOn(5, std::stoll(terminal)); // writer 5 pays at the station it has logged on at
        return dec(call("paid_ticket", {enc(number), "5", 999, terminal, "N", "N", kLocation, 1e9, "M", "", 1e9, 1e9}));
    }
};

TEST_F(SavedOptionsPay, PaymentsFollowTheLimitsJustSaved)
{
    ASSERT_EQ(saveOptions("100", "40"), 0);
    EXPECT_EQ(paidWinner(90, "12").substr(0, 4), "-90+");
    EXPECT_EQ(paidWinner(150, "12").substr(0, 3), "-18");  // above the saved approval limit
    EXPECT_EQ(paidWinner(45, "7"), "-23");                 // above the saved satellite limit
    ASSERT_EQ(saveOptions("", "40"), -1);                   // never saved empty: payments keep working
    EXPECT_EQ(paidWinner(90, "12").substr(0, 4), "-90+");
}

} // namespace
