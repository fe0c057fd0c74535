#pragma once

#include "ADOUtility.h"
#include "Connection.h"

#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstdint>
#include <functional>
#include <string>

namespace core {

// Single-location data members over the game tables on one connection kept for the object's
// life. Failures are shown (number, blank, description) through the message sink and the member
// returns what it had so far; nothing is raised.
class clsDataAccess {
public:
    // Without a sink the messages go to stderr.
    explicit clsDataAccess(std::function<void(const std::string &)> showMessage = {});
    ~clsDataAccess();

    std::string getBallDrawString(std::int32_t absGameNumber, const std::string &gameLocation);
    // 0 no row, 2 the first row's draw string is empty, 1 otherwise.
    std::int16_t GameExists(std::int32_t gameNumber);
    // The highest GameNumber of all locations itself; 1 when that is not above 0 or is 999.
    std::int32_t getNextGameNumber();
    bool updateBallDrawString(const std::string &ballDrawString, std::int32_t gameNumber);
    bool updateT_Stamp_Finish(const std::string &finishStamp, std::int32_t gameNumber);
    bool updateGameStatus(const std::string &status, std::int32_t gameNumber);
    // The display boards (TerminalType 'V') of the location.
    platform::Recordset getIpList(const std::string &gameLocation);
    std::int16_t getIpCount(const std::string &gameLocation);
    // Copies every game row to the history, then keeps only the rows of the highest game number.
    bool archiveBallDraw();
    bool logSentData(const std::string &terminalLocation, const std::string &action, const std::string &data,
                     const std::string &actionTime);
    // SeqNumber is always 0.
    bool insertTransaction(std::int32_t gameNumber, const std::string &date, const std::string &time,
                           const std::string &transCode, const std::string &gameLocation,
                           const platform::Variant &terminalNum);
    std::int16_t getMinGameTime();

private:
    void OpenConnection();
    void show(long number, const std::string &description) const;
    void showError(const platform::ComError &error) const { show(error.number(), error.description()); }
    bool execute(const std::string &statement, const platform::VariantList &params);
    platform::Recordset &query(const std::string &statement, const platform::VariantList &params = {});

    std::function<void(const std::string &)> m_showMessage;
    Connection m_objConnection;
    platform::Recordset m_objRecordset;
    ADOUtility m_ado{Deliverable::drawhall};
};

} // namespace core
