/*
 * Renders one fill slip as a print job in either of two label languages, from the fields the
 * struct already holds; both methods only build and return the job text, so sending it to a
 * printer is the caller's part.
 */
#include "FillSlip.h"

#include <printing/LabelJob.h>
#include <vb/Conversions.h>

namespace gamemanager {

std::string FillSlip::epl2() const
{
    printing::Epl2Writer job;
    job.text("A100,50,0,4,1,1,N,", fillIn ? "Fill In" : "Fill Out");
    job.text("A100,100,0,4,1,1,N,", "Location = " + location);
    job.text("A100,150,0,4,1,1,N,", "Log Id = " + logId);
    job.text("A100,200,0,4,1,1,N,", "Date = " + date);
    job.text("A100,250,0,4,1,1,N,", "Time = " + time);
    // The sign is printed as stored, so a fill out of 50 reads "Amount = -50" under its "Fill Out"
    // title.
    job.text("A100,350,0,4,1,1,N,", "Amount = " + vb::CStr(amount));
    return job.finish();
}

std::string FillSlip::dpl() const
{
    constexpr const char *kText = "1111000";
    constexpr int kColumn = 80;
    printing::DplWriter job;
    job.system("d");
    job.system("c0900");
    job.system("L");
    job.line("R-0001");
    job.line("PH");
    // Positions here count up from the bottom of the label, the reverse of epl2(), so the title
    // takes the highest, 600, and the amount the lowest, 100.
    job.record(kText, 600, kColumn, fillIn ? "Fill In" : "Fill Out ");
    job.record(kText, 500, kColumn, "Location = " + location);
    job.record(kText, 400, kColumn, "Log Id = " + logId);
    job.record(kText, 300, kColumn, "Date = " + date);
    job.record(kText, 200, kColumn, "Time = " + time);
    job.record(kText, 100, kColumn, "Amount = " + vb::CStr(amount));
    job.line("X");
    job.system("G");
    return job.job();
}

} // namespace gamemanager
