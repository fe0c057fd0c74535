/*
 * Runs the statements behind the register of named locations, one statement per call, on a
 * database utility opened for that call alone. The caller's values travel as bound parameters in
 * the order of the question marks. The writing methods pass back a flag that is true for failure,
 * and the reading methods hand on the client recordset. A ComError from any step goes through the
 * error member, which raises it again under the name of the method that trapped it.
 */
#include "clsLocation.h"

#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <vb/Conversions.h>


namespace masterdata {

bool clsLocation::delete_location(const std::string &pstrLocationName, const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.ExecuteSQL("DELETE FROM keno_terminal_location WHERE LocationName = ? AND GameLocation = ?",
                              {vb::Trim(pstrLocationName), pstrGameLocation});
    } catch (const platform::ComError &error) {
        // This call has to leave by throwing. Nothing is returned after the handler, so a raise
        // that came back would run off the end of a function that owes a value, which is undefined
        // behaviour. The other methods here rely on the same rule.
        m_error.raise(error, "clsLocation.delete_location");
    }
}

bool clsLocation::Update_location(const std::string &pstrLocationName, const std::string &pstrAddress,
                                  const std::string &pstrCity, const std::string &pstrState,
                                  const std::string &pstrZipCode, const std::string &pstrPhone,
                                  const std::string &pstrContactName, const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        long changed = 0;
        // Nine values for nine marks: seven for the columns, then the name again and the game
        // location to pick the row. A new column needs its value at the matching position, or the
        // later values land in the wrong columns.
        if (ado.ExecuteSQL("UPDATE keno_terminal_location SET LocationName = ?, LocationAddress = ?, City = ?, "
                           "State = ?, ZipCode = ?, Phone = ?, ContactName = ? "
                           "WHERE LocationName = ? AND GameLocation = ?",
                           {pstrLocationName, pstrAddress, pstrCity, pstrState, pstrZipCode, pstrPhone,
                            pstrContactName, pstrLocationName, pstrGameLocation},
                           nullptr, changed))
            return true;
        // The statement ran but may have matched nothing: one changed row gives false, none gives
        // true.
        return changed == 0;
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsLocation.Update_location");
    }
}

bool clsLocation::create_location(const std::string &pstrLocationName, const std::string &pstrAddress,
                                  const std::string &pstrCity, const std::string &pstrState,
                                  const std::string &pstrZipCode, const std::string &pstrPhone,
                                  const std::string &pstrContactName, const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        // No look-up for an existing name comes first; a duplicate shows itself only as the
        // refusal of this insert.
        return ado.ExecuteSQL("INSERT INTO keno_terminal_location (LocationName, LocationAddress, City, State, "
                              "ZipCode, Phone, ContactName, GameLocation) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                              {pstrLocationName, pstrAddress, pstrCity, pstrState, pstrZipCode, pstrPhone,
                               pstrContactName, pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsLocation.create_location");
    }
}

platform::Recordset clsLocation::load_location_Name(const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.OpenClientRecordSet(
            "SELECT LocationName FROM keno_terminal_location WHERE GameLocation = ? ORDER BY LocationName",
            {pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsLocation.load_location_Name");
    }
}

platform::Recordset clsLocation::find_location(const std::string &pstrLocationName,
                                               const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.OpenClientRecordSet(
            "SELECT * FROM keno_terminal_location WHERE LocationName = ? AND GameLocation = ?",
            {vb::Trim(pstrLocationName), pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsLocation.find_location");
    }
}

} // namespace masterdata
