#pragma once

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <core/data/ADOUtility.h>

#include <chrono>
#include <string>
#include <thread>

// A test component that writes three rows of KENO_SENT_DATA per call in the caller's transaction,
// so a test can see whether a call's rows were kept whole, dropped whole, or split.
class RowWriter {
public:
    // ending: "complete", "abort", "raise", or "inner abort" (a joined component aborts).
    long WriteThree(const std::string &tag, const std::string &ending, long pauseMs)
    {
        core::ADOUtility data(core::Deliverable::Winreckon);
        for (int row = 1; row <= 3; ++row) {
            data.ExecuteSQL("insert into KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) "
                            "values (?, ?, ?, ?)",
                            {tag, "row", std::to_string(row), "12:00:00"});
            // Room for a kill to land between the rows.
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        if (ending == "abort")
            platform::ObjectContext::current()->SetAbort();
        if (ending == "raise")
            throw platform::ComError(platform::vbObjectError + 1, "RowWriter.WriteThree", "raised after the rows");
        if (ending == "inner abort")
            platform::CreateObject("Test.RowWriter")->call("WriteThree", {tag + "/inner", "abort", 0});
        return 3;
    }

    static void registerClass()
    {
        platform::registerClass<RowWriter>("Test.RowWriter", platform::TransactionAttribute::Required)
            .member("WriteThree", &RowWriter::WriteThree);
    }
};
